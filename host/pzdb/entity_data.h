// The entity-data reader: the plain-C road by which the dynamic-block module
// reads an object's DXF items. It lives as a PzDbEntityDataReader under
// "PZDB_EntGetX" in a PzRxDictionary stored in the system registry under
// "PZDB_ENTX_DICT". Objects are named by entity names (pzds_name, declared
// in resbuf.h) made by pzdbGetVknName.
//
// The chain the reader answers, as plain buffers freed with pzutRelRb:
//   (-1 . entity name of the object)  name in resval.rlname
//   (0 . DXF record name)
//   the items the object's dxfOutFields writes, in order: each under its
//     group code; texts in rstring, 16-bit and smaller integers and bools
//     in rint, 32-bit in rlong, 64-bit in rint64, reals in rreal, points
//     and vectors as 3D points in rpoint, handles in rhandle, ids (any id
//     group code, 330-369 among them) as entity names in rlname (zeros for
//     a null id), binary chunks with a zeroed value;
//   then, when a listed application has xdata on the object: (-3 . none)
//     followed by each such application's xdata, in the object's order:
//     (1001 . application) and its items, valued as above (1005 handles in
//     rhandle, verbatim).
// The application list is a plain chain of text items (type 5005 or 1001),
// each naming an application; "*" lists all; a null list lists none.
#pragma once

#include "pzdb/object.h"

/// The system-registry key of the dictionary that holds the reader, and
/// the reader's key in that dictionary.
inline constexpr const wchar_t* kPzDbEntityDataDictionaryKey = L"PZDB_ENTX_DICT";
inline constexpr const wchar_t* kPzDbEntityDataReaderKey = L"PZDB_EntGetX";

using PzDbEntGetXFunction = int (*)(const pzds_name name, const resbuf* apps, resbuf** result);

/// The registry object that holds the reader's function.
class PZDB_API PzDbEntityDataReader : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzDbEntityDataReader)
  explicit PzDbEntityDataReader(PzDbEntGetXFunction entGetX) : m_function(entGetX) {}
  ~PzDbEntityDataReader() override;
  PzDbEntGetXFunction function() const { return m_function; }

private:
  PzDbEntGetXFunction m_function;
};

/// The entity name of `id` (zeros for a null id, with eNullObjectId).
PZDB_API Pzen::ErrorStatus pzdbGetVknName(pzds_name name, const PzDbObjectId& id);
/// The id an entity name stands for (the name of an object since gone gives
/// its stale id). eInvalidInput (a null id) for a name whose first half is
/// no id record, eNullObjectId for the name of a null id.
PZDB_API Pzen::ErrorStatus pzdbGetObjectId(PzDbObjectId& id, const pzds_name name);
/// The reader: answers eOk with `*result` set to the chain above (the caller
/// frees it with pzutRelRb). eInvalidInput for a null `result` or a bad
/// name, the open's status when the object does not open for read (erased
/// objects do not), or the filer's status when writing the items failed;
/// `*result` is then null.
PZDB_API int pzdbEntGetX(const pzds_name name, const resbuf* apps, resbuf** result);
