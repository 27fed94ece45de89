// Result buffers: typed values that chain. PzResBuf is the counted form the
// host and the module pass around (connection values, property values,
// instance data, xdata, xrecord data); `resbuf` is its plain C counterpart.
// A buffer's type is a DXF group code; PzDxfCode::_getType tells which kind
// of value a code carries. The type -9999 is an empty buffer.
#pragma once

#include "pzbase/geometry.h"
#include "pzbase/rxclass.h"
#include "pzbase/rxobject.h"
#include "pzbase/string.h"
#include "pzdb/object_id.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

class PzDbDatabase;

constexpr int kRbNone = -9999;

/// Kinds of value a DXF group code carries.
class PZDB_API PzDxfCode {
public:
  enum Type : int {
    kUnknown = 0,
    kName = 1,
    kString = 2,
    kBool = 3,
    kInteger8 = 4,
    kInteger16 = 5,
    kInteger32 = 6,
    kDouble = 7,
    kAngle = 8,
    kPoint = 9,
    kBinaryChunk = 10,
    kLayerName = 11,
    kHandle = 12,
    kObjectId = 13,
    kSoftPointerId = 14,
    kHardPointerId = 15,
    kSoftOwnershipId = 16,
    kHardOwnershipId = 17,
    kInteger64 = 18,
  };
  /// The kind of value that group code `code` carries; kUnknown for codes
  /// outside every range (and for -9999).
  static Type _getType(int code);
  static bool isText(Type t) { return t == kName || t == kString || t == kLayerName; }
  static bool isId(Type t) { return t >= kObjectId && t <= kHardOwnershipId; }
};

/// An entity name: the plain form of an object id that plain chains carry
/// (see pzdbGetVknName and pzdbGetObjectId in pzdb/entity_data.h).
using pzds_name = std::intptr_t[2];

/// The plain C result buffer. A text value (rstring) is owned by the buffer
/// and freed by pzutRelRb.
struct resbuf {
  resbuf* rbnext = nullptr;
  short restype = static_cast<short>(kRbNone);
  union {
    double rreal;
    double rpoint[3];
    short rint;
    std::int32_t rlong;
    std::int64_t rint64;
    wchar_t* rstring;
    std::uint64_t rhandle;
    pzds_name rlname;
  } resval = {};
};

/// A new plain buffer of `type` without a value, to be freed by pzutRelRb. A
/// type that does not fit a short makes the buffer empty (-9999).
PZDB_API resbuf* pzutNewRb(int type = kRbNone);
/// Frees a C chain made by pzutNewRb (every buffer along rbnext) and every
/// text it owns. Null does nothing.
PZDB_API void pzutRelRb(resbuf* chain);
/// Owns a plain chain and frees it with pzutRelRb.
struct PzPlainChainRelease {
  void operator()(resbuf* chain) const { pzutRelRb(chain); }
};
using PzPlainChain = std::unique_ptr<resbuf, PzPlainChainRelease>;
/// Frees the text one buffer owns (when its type is a text kind) and makes
/// the buffer empty (-9999, value zeroed); the buffer itself and its rbnext
/// are kept. For buffers that live by value.
PZDB_API void pzutRelRbValue(resbuf* buffer);
/// A copy of `text` in the allocation a buffer's rstring owns (freed by
/// pzutRelRb or pzutRelRbValue); null for null.
PZDB_API wchar_t* pzutNewString(const wchar_t* text);

/// Counted typed value and chain node.
class PZDB_API PzResBuf : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzResBuf)

  using Value = std::variant<std::monostate, PzString, bool, std::int8_t, std::int16_t,
                             std::int32_t, std::int64_t, double, PzGePoint3d, PzDbHandle,
                             PzDbObjectId, std::vector<std::uint8_t>>;

  PzResBuf();
  /// A buffer of `type` without a value yet (reads answer defaults).
  explicit PzResBuf(int type);
  ~PzResBuf() override;

  static PzSmartPtr<PzResBuf> newRb(int type = kRbNone);
  static PzSmartPtr<PzResBuf> newRb(int type, const PzString& value);
  static PzSmartPtr<PzResBuf> newRb(int type, const wchar_t* value);
  static PzSmartPtr<PzResBuf> newRb(int type, double value);
  static PzSmartPtr<PzResBuf> newRb(int type, bool value);
  static PzSmartPtr<PzResBuf> newRb(int type, std::int8_t value);
  static PzSmartPtr<PzResBuf> newRb(int type, std::int16_t value);
  /// An integer stored as the kind `type` carries (int16 for 70, int32 for
  /// 90 and 1071, bool for 290, int8 for 280, double for 40, ...). A value
  /// outside a narrower kind's range saturates at its nearest limit.
  static PzSmartPtr<PzResBuf> newRb(int type, std::int32_t value);
  static PzSmartPtr<PzResBuf> newRb(int type, std::int64_t value);
  static PzSmartPtr<PzResBuf> newRb(int type, const PzGePoint3d& value);
  static PzSmartPtr<PzResBuf> newRb(int type, const PzGePoint2d& value);
  static PzSmartPtr<PzResBuf> newRb(int type, PzDbHandle value);
  static PzSmartPtr<PzResBuf> newRb(int type, const PzDbObjectId& value);

  int restype() const { return m_type; }
  void setRestype(int type) { m_type = type; }
  bool hasValue() const { return !std::holds_alternative<std::monostate>(m_value); }
  const Value& value() const { return m_value; }
  void setValue(Value value) { m_value = std::move(value); }
  /// Drops the value and makes the buffer empty (type -9999).
  void clear();

  // Typed reads; each converts between the numeric kinds (bool, int8 to
  // int64, double) and answers a default (0, "", the origin, null) when the
  // value is of another kind. Narrowing saturates at the target's limits;
  // doubles truncate toward zero and NaN reads as 0.
  PzString getString() const;
  bool getBool() const;
  std::int8_t getInt8() const;
  std::int16_t getInt16() const;
  std::int32_t getInt32() const;
  std::int64_t getInt64() const;
  double getDouble() const;
  PzGePoint3d getPoint3d() const;
  PzGePoint2d getPoint2d() const;
  PzDbHandle getHandle() const;
  /// The object id; a handle value is resolved in `database` (without
  /// creating an id) when one is given.
  PzDbObjectId getObjectId(PzDbDatabase* database = nullptr) const;
  const std::vector<std::uint8_t>& getBinary() const;

  void setString(const PzString& v) { m_value = v; }
  void setBool(bool v) { m_value = v; }
  void setInt8(std::int8_t v) { m_value = v; }
  void setInt16(std::int16_t v) { m_value = v; }
  void setInt32(std::int32_t v) { m_value = v; }
  void setInt64(std::int64_t v) { m_value = v; }
  void setDouble(double v) { m_value = v; }
  void setPoint3d(const PzGePoint3d& v) { m_value = v; }
  void setPoint2d(const PzGePoint2d& v) { m_value = PzGePoint3d(v.x, v.y, 0.0); }
  void setHandle(PzDbHandle v) { m_value = v; }
  void setObjectId(const PzDbObjectId& v) { m_value = v; }
  void setBinary(std::vector<std::uint8_t> v) { m_value = std::move(v); }

  const PzSmartPtr<PzResBuf>& next() const { return m_next; }
  PzResBuf* nextRb() const { return m_next.get(); }
  /// Replaces what follows this buffer; answers `next`.
  PzResBuf* setNext(const PzSmartPtr<PzResBuf>& next);
  /// The last buffer of the chain that starts here.
  PzResBuf* last();
  /// Appends `tail` (a whole chain) after the last buffer; answers the new last.
  PzResBuf* append(const PzSmartPtr<PzResBuf>& tail);
  /// The number of buffers in the chain that starts here.
  int chainLength() const;

  /// Type and value of `other` (not its chain).
  void copyFrom(const PzRxObject* other) override;
  bool isEqualTo(const PzRxObject* other) const override;
  /// A copy of this one buffer (type and value, no chain).
  PzSmartPtr<PzResBuf> copyItem() const;
  /// A copy of the whole chain starting at `chain` (null for null).
  static PzSmartPtr<PzResBuf> copyChain(const PzResBuf* chain);

private:
  int m_type = kRbNone;
  Value m_value;
  PzSmartPtr<PzResBuf> m_next;
};

/// Builds a chain from items, in order; null items are skipped and an item
/// that is itself a chain joins whole. Null for none.
PZDB_API PzSmartPtr<PzResBuf> pzdbBuildChain(std::initializer_list<PzSmartPtr<PzResBuf>> items);

/// Copies the first buffer of `source` into the plain buffer `target` (type
/// and value; a text is duplicated and owned by `target`, which must hold no
/// text of its own yet; target's rbnext is left alone). Values are written
/// by the kind of the type: bools, int8 and int16 in rint, int32 in rlong,
/// int64 in rint64, reals in rreal, points in rpoint, handles and ids (as
/// their handles) in rhandle; a binary chunk keeps its type with a zeroed
/// value. A null source makes `target` empty (-9999) and answers
/// eInvalidInput; so does a type that does not fit a short. A null target
/// answers eInvalidInput.
PZDB_API Pzen::ErrorStatus pzdbCopyPzRb(const PzResBuf* source, resbuf* target,
                                        PzDbDatabase* database = nullptr);
/// The counted form of a plain buffer (its first item only, or the whole
/// chain with `wholeChain`); null for null. Values are read by the kind of
/// restype; handles of id kinds become ids of `database` when one is given
/// (a null id for a handle it does not know), else stay handles. Binary
/// chunks and unknown kinds come back with their type and no value.
PZDB_API PzSmartPtr<PzResBuf> pzdbResBufFromRb(const resbuf* source, bool wholeChain = false,
                                               PzDbDatabase* database = nullptr);
/// A new (1005 . handle of `id`).
PZDB_API PzSmartPtr<PzResBuf> newHandleRb(const PzDbObjectId& id);
