// What the main job's steps share: module objects made by class name and
// set up through their DXF data, dynamic block definitions and references
// added to a drawing's model space, and a reference's property set
// through the tools extension.
//
// The host sets what the module's classes expose only through their data
// (points, names, connections, tables) the way a drawing file would: it
// writes an object's fields, replaces items and reads the fields back.
#pragma once

#include "pzbase/geometry.h"
#include "pzbase/rxobject.h"
#include "pzdb/database.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/dyn_blocks_tools.h"

#include <string>
#include <vector>

class PzDbBlockMoveAction;
class PzDbEvalExpr;
class PzDbEvalGraph;

/// A new object of the module class registered for `typeName`, checked to be
/// of the module class `T` (whose declaration the host knows); null
/// otherwise. `holder` keeps it.
template <class T> T* createModuleObject(const wchar_t* typeName, PzSmartPtr<PzRxObject>& holder) {
  PzRxClass* cls = pzrxFindPzRxClass(typeName);
  holder = cls ? cls->create() : nullptr;
  PzRxClass* base = pzrxFindPzRxClass(T::className());
  if (!holder || !base || !holder->isKindOf(base))
    return nullptr;
  return static_cast<T*>(holder.get());
}

/// A reference of `recordId` at `position` appended to the drawing's model
/// space; its id in `id`. The first status that is not eOk, or eOk.
Pzen::ErrorStatus addReference(PzDbDatabase& db, const PzDbObjectId& recordId,
                               const PzGePoint3d& position, PzDbObjectId& id);

/// A new block definition `name` in the drawing's block table, carrying
/// `name` as its dynamic block's true name under its registered
/// application; its id in `id`. The first status that is not eOk, or eOk.
Pzen::ErrorStatus addDynamicBlock(PzDbDatabase& db, const wchar_t* name, PzDbObjectId& id);

/// `node` added to the drawing, then to `graph`; its node id in `id`.
Pzen::ErrorStatus addNode(PzDbDatabase& db, PzDbEvalGraph* graph, PzDbEvalExpr* node, unsigned& id);

// ---------------------------------------------------------------------------
// DXF data of one object, edited by group code

struct DxfItem {
  int code;
  std::string value;
};

/// The items `object` writes as its DXF fields.
std::vector<DxfItem> fieldsOf(const PzDbObject* object, PzDbDatabase* db);

/// `items` read back into `object` as its DXF fields; the reader's status.
Pzen::ErrorStatus readFields(PzDbObject* object, const std::vector<DxfItem>& items,
                             PzDbDatabase* db);

/// Replaces the values of the first items of `code` after the marker
/// `subclass`, in order.
void setItems(std::vector<DxfItem>& items, const char* subclass, int code,
              const std::vector<std::string>& values);

/// Replaces everything after the marker `subclass` with `section`.
void replaceSection(std::vector<DxfItem>& items, const char* subclass,
                    const std::vector<DxfItem>& section);

/// `value` as DXF text that reads back exactly.
std::string number(double value);

/// The DXF text of `id` (its handle in hexadecimal).
std::string handleText(const PzDbObjectId& id, PzDbDatabase* db);

/// Gives `object` the DXF data it writes with everything after its subclass
/// marker `marker` replaced by the items of `section`, read back through
/// its dxfInFields: how the host sets what a module class exposes only
/// through its data. The status of the write or the read; eBadDxfData when
/// the object writes no such marker.
Pzen::ErrorStatus readSection(PzDbObject* object, const wchar_t* marker,
                              const PzDbAsciiDxfFiler& section, PzDbDatabase& db);

/// Sets the property `name` of the reference `referenceId` to `value`
/// through `tools`, then drops the reference's cached context. The status
/// of the set; eKeyNotFound when the reference lists no such property.
Pzen::ErrorStatus setReferenceProperty(DynBlocksTools* tools, const PzDbObjectId& referenceId,
                                       const PzString& name, const PzDbEvalVariant& value);

/// Connects the two delta inputs of `move` to the end deltas ("EndXDelta",
/// "EndYDelta") of the parameter at node `parameterId`, so that the move
/// follows the parameter's end point.
void connectMoveToEnd(PzDbBlockMoveAction* move, unsigned parameterId);
