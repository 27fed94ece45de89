// The shared pieces of the main job's steps: references in model space,
// dynamic block definitions, graph nodes and DXF field edits.
#include "host/pzhost/drawing_steps.h"

#include "actions/move_action.h"
#include "framework/eval_graph.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/services.h"
#include "pzdb/symbol_table.h"

#include <cstdio>
#include <sstream>

// Builds the pieces a drawing step needs: references in model space, named dynamic blocks and
// graph nodes, with a failing status handed back to the caller. Objects whose classes are reached
// only through DXF are edited by a round trip: fieldsOf writes an object out as code and value
// pairs, setItems or replaceSection changes the pairs, and readFields feeds them back. The
// remaining helpers format values for those pairs, set a property of a reference and wire a move
// action to a parameter.
Pzen::ErrorStatus addReference(PzDbDatabase& db, const PzDbObjectId& recordId,
                               const PzGePoint3d& position, PzDbObjectId& id) {
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForRead);
  PzDbObjectId modelSpaceId;
  Pzen::ErrorStatus status = table->getIdAt(L"*Model_Space", modelSpaceId);
  if (status != Pzen::eOk)
    return status;
  PzSmartPtr<PzDbBlockTableRecord> modelSpace =
      pzdbOpen<PzDbBlockTableRecord>(modelSpaceId, PzDb::kForWrite);
  PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
  if ((status = reference->setBlockTableRecord(recordId)) != Pzen::eOk ||
      (status = reference->setPosition(position)) != Pzen::eOk)
    return status;
  return modelSpace->appendPzDbEntity(id, reference.get());
}

namespace {

Pzen::ErrorStatus registerApp(PzDbDatabase& db, const wchar_t* name) {
  PzSmartPtr<PzDbRegAppTable> table =
      pzdbOpen<PzDbRegAppTable>(db.regAppTableId(), PzDb::kForWrite);
  if (!table)
    return Pzen::eNoDatabase;
  // An application that is already registered counts as success, so a second dynamic block in the
  // same drawing passes through here unharmed.
  if (table->has(name))
    return Pzen::eOk;
  PzSmartPtr<PzDbRegAppTableRecord> app = pzMakeCounted<PzDbRegAppTableRecord>();
  (void)app->setName(name);
  PzDbObjectId id;
  return table->add(id, app.get());
}

} // namespace

Pzen::ErrorStatus addDynamicBlock(PzDbDatabase& db, const wchar_t* name, PzDbObjectId& id) {
  PzSmartPtr<PzDbBlockTableRecord> record = pzMakeCounted<PzDbBlockTableRecord>();
  Pzen::ErrorStatus status = record->setName(name);
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForWrite);
  if (status != Pzen::eOk || !table)
    return status != Pzen::eOk ? status : Pzen::eNoDatabase;
  // The record joins the table and the application name is registered before the extended data
  // that uses that name is written.
  if ((status = table->add(id, record.get())) != Pzen::eOk ||
      (status = registerApp(db, kPzDbDynamicBlockTrueNameApp)) != Pzen::eOk)
    return status;
  // Group 1001 names the owning application and must come first; the 1000 string after it carries
  // the block's name.
  PzSmartPtr<PzResBuf> trueName = pzdbBuildChain(
      {PzResBuf::newRb(1001, kPzDbDynamicBlockTrueNameApp), PzResBuf::newRb(1000, name)});
  return PzDbObjectUtilities::writeXData(record.get(), trueName.get());
}

// The node is added to the database first; if that fails, the graph is left untouched and `id` is
// not set here.
Pzen::ErrorStatus addNode(PzDbDatabase& db, PzDbEvalGraph* graph, PzDbEvalExpr* node,
                          unsigned& id) {
  Pzen::ErrorStatus status = db.addPzDbObject(node);
  return status != Pzen::eOk ? status : graph->addNode(node, id);
}

std::vector<DxfItem> fieldsOf(const PzDbObject* object, PzDbDatabase* db) {
  PzDbAsciiDxfFiler writer(db);
  (void)object->dxfOutFields(&writer);
  std::vector<DxfItem> items;
  std::istringstream lines(writer.text());
  std::string code;
  std::string value;
  // Each DXF group takes two lines, the code and then the value, so both are read per turn and a
  // code without a value line ends the loop.
  while (std::getline(lines, code) && std::getline(lines, value))
    items.push_back({std::stoi(code), value});
  return items;
}

Pzen::ErrorStatus readFields(PzDbObject* object, const std::vector<DxfItem>& items,
                             PzDbDatabase* db) {
  std::string text;
  for (const DxfItem& item : items)
    text += std::to_string(item.code) + "\n" + item.value + "\n";
  PzDbAsciiDxfFiler reader(text, db);
  return object->dxfInFields(&reader);
}

// Values go to successive items with the code inside the named section, in order. With one value
// for 1011, only the first 1011 there changes; surplus values, or a code that isn't present, are
// dropped without a report.
void setItems(std::vector<DxfItem>& items, const char* subclass, int code,
              const std::vector<std::string>& values) {
  bool inside = false;
  std::size_t next = 0;
  for (DxfItem& item : items) {
    // Each 100 item opens a new section, so the same code in another subclass's section is left
    // alone.
    if (item.code == 100)
      inside = item.value == subclass;
    else if (inside && item.code == code && next < values.size())
      item.value = values[next++];
  }
}

void replaceSection(std::vector<DxfItem>& items, const char* subclass,
                    const std::vector<DxfItem>& section) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].code == 100 && items[i].value == subclass) {
      // Keeps everything up to and including the marker and drops all that follows, later sections
      // too, before the new items are appended.
      items.resize(i + 1);
      items.insert(items.end(), section.begin(), section.end());
      return;
    }
}

// Seventeen significant digits let any finite double read back exactly, while 40.0 still prints as
// "40".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string handleText(const PzDbObjectId& id, PzDbDatabase* db) {
  PzDbAsciiDxfFiler writer(db);
  writer.wrObjectId(330, id);
  const std::string& text = writer.text();
  // The filer's text is a code line and then a value line; the part between the first and second
  // line breaks is the handle.
  const std::size_t start = text.find('\n') + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// Replays the object's own output up to the marker and continues with the text of `section`, so
// the earlier sections are read back with their present values. Without the marker it answers
// eBadDxfData and reads nothing into the object.
Pzen::ErrorStatus readSection(PzDbObject* object, const wchar_t* marker,
                              const PzDbAsciiDxfFiler& section, PzDbDatabase& db) {
  PzDbAsciiDxfFiler writer(&db);
  Pzen::ErrorStatus status = object->dxfOutFields(&writer);
  const std::string line = "100\n" + PzString(marker).toUtf8() + "\n";
  const std::size_t at = writer.text().find(line);
  if (status != Pzen::eOk || at == std::string::npos)
    return status != Pzen::eOk ? status : Pzen::eBadDxfData;
  PzDbAsciiDxfFiler reader(writer.text().substr(0, at + line.size()) + section.text(), &db);
  return object->dxfInFields(&reader);
}

Pzen::ErrorStatus setReferenceProperty(DynBlocksTools* tools, const PzDbObjectId& referenceId,
                                       const PzString& name, const PzDbEvalVariant& value) {
  PzArray<PzDbDynBlockPropertyData> records;
  (void)tools->getBlockProperties(referenceId, records, false);
  // Stands if no listed property has the name; if several do, each is set and the status of the
  // last one is returned.
  Pzen::ErrorStatus status = Pzen::eKeyNotFound;
  for (const PzDbDynBlockPropertyData& record : records)
    if (record.propertyName == name)
      status = tools->setPropertyValue(record, value);
  if (PzSmartPtr<PzDbBlockReference> reference =
          pzdbOpen<PzDbBlockReference>(referenceId, PzDb::kForWrite))
    reference->clearCachedRepresentationContext();
  return status;
}

void connectMoveToEnd(PzDbBlockMoveAction* move, unsigned parameterId) {
  const wchar_t* outputs[] = {L"EndXDelta", L"EndYDelta"};
  for (int index = 0; index < 2; ++index) {
    PzDbConnectionPoint connection;
    // Reading the connection before writing it back keeps whatever else it holds; just the node
    // and the source name are replaced, index 0 taking the X delta and index 1 the Y delta.
    move->getConnections(connection, index);
    connection.nodeId = parameterId;
    connection.sourceName = outputs[index];
    move->setConnections(connection, index);
  }
}
