// Whole drawings as DXF text: the writer walks the drawing section by
// section and lets each object write itself; the reader splits a text into
// its objects, makes every object it keeps under its handle, then has each
// read its own text, links tables, blocks and attributes the way the
// sections list them, and hands the drawing over only when all of it read.
#include "pzdb/dxf_drawing.h"

#include "pzdb/attribute.h"
#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/dictionary.h"
#include "pzdb/dimension.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/block_internals.h"
#include "pzdb/internal/symbol_table_impl.h"
#include "pzdb/proxy.h"
#include "pzdb/symbol_table.h"

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

// Goes into the header as $ACADVER. The reader does not look at the version, as parseHeader takes
// only the handle seed.
constexpr const wchar_t* kVersion = L"AC1027";
constexpr const wchar_t* kRecordMarker = L"AcDbSymbolTableRecord";

// Strips blanks and tabs only, not a carriage return; scanItems removes that itself. The result is
// a view into the caller's text and lasts no longer than it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Upper-case hexadecimal without leading zeros or prefix: 42 gives "2A". The SEQEND keys of the
// writer and the reader both use this form, so they match.
PzString handleText(std::uint64_t handle) {
  return PzString::format(L"%llX", static_cast<unsigned long long>(handle));
}

// The text a proxy read from a DXF drawing keeps, and the record name it
// was read under; no text for every other object.
struct KeptText {
  // Points into the proxy itself, so it holds only while that object exists and keeps its text.
  // Null means that the object writes itself through dxfOut.
  const std::string* text = nullptr;
  PzString record;
};
template <class Proxy> const Proxy* textProxyOf(const PzDbObject* object) {
  const Proxy* proxy = Proxy::cast(object);
  // A proxy whose text is empty counts as no text proxy and is written like an ordinary object.
  return proxy && !proxy->originalDxfText().empty() ? proxy : nullptr;
}
KeptText keptTextOf(const PzDbObject* object) {
  if (const auto* proxy = textProxyOf<PzDbProxyObject>(object))
    return {&proxy->originalDxfText(), proxy->originalDxfName()};
  if (const auto* proxy = textProxyOf<PzDbProxyEntity>(object))
    return {&proxy->originalDxfText(), proxy->originalDxfName()};
  return {};
}

// The name an object's (0 record) item gives it: its class's DXF name, else
// its registered name; a proxy kept as text, the name it was read under.
PzString recordNameOf(const PzDbObject* object) {
  // The kept name comes first because the class here is the host's proxy class, which would put
  // objects of different kinds under one name in the class counts.
  if (KeptText kept = keptTextOf(object); kept.text)
    return kept.record;
  PzRxClass* cls = object->isA();
  if (cls && cls->dxfName() && *cls->dxfName())
    return cls->dxfName();
  return cls ? cls->name() : PzString(L"OBJECT");
}

// A kept text that names the handle and the owner its object has now. The
// text of an object read from a drawing names them already and comes back
// unchanged; a copy of it, or an object given to another owner, keeps the
// rest of its text as it was. The handle is the first (5) item, the owner
// the first (330) item outside the (102) groups.
std::string withOwnIds(std::string text, const PzDbObject* object) {
  // The copy is edited in place, one code line and value line at a time, until both ids have been
  // dealt with or the text ends.
  const std::uint64_t handle = object->objectId().handle().value();
  const std::uint64_t owner = object->ownerId().handle().value();
  bool handleDone = false, ownerDone = false;
  int depth = 0;
  std::size_t at = 0;
  while (at < text.size() && !(handleDone && ownerDone)) {
    const std::size_t codeEnd = text.find('\n', at);
    if (codeEnd == std::string::npos)
      break;
    const std::size_t valueBegin = codeEnd + 1;
    std::size_t valueEnd = std::min(text.find('\n', valueBegin), text.size());
    // The carriage return of a CRLF line is left out of the size, so replacing the value keeps the
    // line ending as it was.
    const std::size_t valueSize =
        valueEnd - valueBegin - (valueEnd > valueBegin && text[valueEnd - 1] == '\r' ? 1 : 0);
    const std::string_view codeLine = trimmed(std::string_view(text).substr(at, codeEnd - at));
    const std::string_view value = trimmed(std::string_view(text).substr(valueBegin, valueSize));
    // Stays -1 when the code line holds no number, so that the item matches none of the cases
    // below. The conversion stops at a carriage return, so CRLF code lines read the same.
    int code = -1;
    (void)std::from_chars(codeLine.data(), codeLine.data() + codeLine.size(), code);
    // Compares numbers, not letters: "2a" or "02A" already names 0x2A and stays as written. A
    // value that is not wholly hexadecimal is replaced.
    auto name = [&](std::uint64_t wanted) {
      std::uint64_t named = 0;
      auto parsed = std::from_chars(value.data(), value.data() + value.size(), named, 16);
      if (parsed.ec == std::errc() && parsed.ptr == value.data() + value.size() && named == wanted)
        return;
      const std::string replacement = handleText(wanted).toUtf8();
      // This may move the characters that codeLine and value look at, so neither may be used
      // afterwards.
      text.replace(valueBegin, valueSize, replacement);
      // Keeps the loop in step with the changed length: a two-character value ending at 12 and
      // replaced by three characters now ends at 13, and the next code line starts at 14.
      valueEnd = valueEnd - valueSize + replacement.size();
    };
    if (code == 5 && !handleDone) {
      handleDone = true;
      name(handle);
    } else if (code == 102) {
      // A value that begins with "{" opens a group and any other closes one, not going below zero.
      // Inside a group such as {ACAD_REACTORS a (330) item names a reactor, not the owner.
      depth += value.starts_with("{") ? 1 : (depth > 0 ? -1 : 0);
    } else if (code == 330 && depth == 0 && !ownerDone) {
      ownerDone = true;
      name(owner);
    }
    at = valueEnd + 1;
  }
  return text;
}

// What the writer makes anew, as the key of its handle: the kind ("TABLE",
// a record name, "SEQEND") and its name (the table's, the record's, the
// reference's handle).
PzString fixedKey(const PzString& kind, const PzString& name) {
  // The writer's handleFor and the reader's fixedKeyOf must build the same key or the old handle
  // is not found again. Examples are "TABLE LTYPE", "LAYER 0" and "SEQEND 2A".
  return kind + L" " + name;
}

bool isEntityClass(const PzRxClass* cls) {
  // Null, which classNamed answers for an unknown record, counts as no entity.
  return cls && cls->isDerivedFrom(PzDbEntity::desc());
}

// The DXF name of the table a host table is written as.
const wchar_t* tableNameOf(const PzDbObject* table) {
  // Every table that is not the block table is taken for APPID, which holds because writeTables
  // passes only these two to writeHostTable.
  return PzDbBlockTable::cast(table) ? L"BLOCK_RECORD" : L"APPID";
}

// ---------------------------------------------------------------------------
// Writing

class DrawingWriter {
public:
  // Fresh handles are counted from the drawing's next handle in the writer's own m_next; the
  // writer does not advance the drawing's counter.
  explicit DrawingWriter(PzDbDatabase* db) : m_db(db), m_next(db->nextHandle().value()) {}

  Pzen::ErrorStatus write(std::string& text) {
    // Must run first: the class counts, the layer records, the two spaces and the list of other
    // objects all come from it.
    collect();
    writeClasses();
    section(L"TABLES");
    // After a failure the later steps are skipped while the section ends are still added. That
    // does no harm, as the text gathered so far is then thrown away.
    Pzen::ErrorStatus status = writeTables();
    endSection();
    section(L"BLOCKS");
    if (status == Pzen::eOk)
      status = writeBlocks();
    endSection();
    section(L"ENTITIES");
    for (const PzDbObjectId& space : {m_modelSpace, m_paperSpace})
      if (status == Pzen::eOk && !space.isNull())
        status = writeEntitiesOf(space);
    endSection();
    section(L"OBJECTS");
    for (const PzSmartPtr<PzDbObject>& object : m_objects)
      if (status == Pzen::eOk)
        status = writeObject(object.get());
    endSection();
    emit([](PzDbAsciiDxfFiler& f) { f.wrString(0, L"EOF"); });
    if (status != Pzen::eOk)
      return status;
    // The header is made last although it stands first, because its $HANDSEED must lie above every
    // fresh handle given out on the way. The caller's text changes only here, so a failure leaves
    // it alone.
    text = header() + m_text;
    return Pzen::eOk;
  }

private:
  PzDbHandle freshHandle() { return PzDbHandle(m_next++); }
  // The handle of what the writer makes anew, `key` naming what it is:
  // the one the drawing's file gave it, unless an object of the drawing
  // has that handle now; else a fresh one.
  PzDbHandle handleFor(const PzString& key) {
    // An example: a drawing read with its LTYPE table under 1F has the entry "TABLE LTYPE" = 1F,
    // and the table goes out under 1F again.
    const PzDbDatabaseImpl::FixedHandles& fixed = implOf<PzDbDatabaseImpl>(m_db)->fixedHandles();
    auto it = fixed.find(key);
    // The insertion is tested last, so a handle counts as used only when it is really given out. A
    // second request for the same number fails it and gets a fresh handle, which keeps handles
    // unique in the text.
    if (it != fixed.end() && m_db->getPzDbObjectId(PzDbHandle(it->second)).isNull() &&
        m_usedFixed.insert(it->second).second)
      return PzDbHandle(it->second);
    return freshHandle();
  }

  template <class Write> void emit(Write&& write) {
    // Each call gets a filer of its own, whose finished text is appended. The order of the emit
    // and writeObject calls is therefore the order of the text.
    PzDbAsciiDxfFiler filer(m_db);
    write(filer);
    m_text += filer.text();
  }
  void section(const wchar_t* name) {
    emit([&](PzDbAsciiDxfFiler& f) {
      f.wrString(0, L"SECTION");
      f.wrString(2, name);
    });
  }
  void endSection() {
    emit([](PzDbAsciiDxfFiler& f) { f.wrString(0, L"ENDSEC"); });
  }

  // The drawing's live objects: the layers its entities name, how many
  // objects each record name has, and every object other than entities,
  // tables and their records (the named-objects dictionary first).
  void collect() {
    // Layer 0 gets a record even when no entity names it. The set ignores case, so "Walls" and
    // "WALLS" share one record.
    m_layers.insert(L"0");
    const PzDbObjectId named = m_db->namedObjectsDictionaryId();
    // The dictionary goes in ahead of the loop because the reader's findRoots takes the first
    // ownerless dictionary in the text as the named-objects dictionary. The loop then skips its
    // id, so it is listed once but still counted.
    if (PzSmartPtr<PzDbObject> nod = PzDbObjectIdImpl::openObject(named, PzDb::kForRead))
      m_objects.push_back(nod);
    for (const PzDbObjectId& id : m_db->allObjectIds()) {
      // What goes into m_objects stays open for reading until the writer is destroyed; the others
      // close at the end of their turn.
      PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
      if (!object)
        continue;
      // Counted under the name the object is written with, the same name writeClass looks up for
      // its (91) item.
      ++m_instances[recordNameOf(object.get())];
      if (auto* entity = PzDbEntity::cast(object.get()))
        m_layers.insert(entity->layer());
      else if (!PzDbSymbolTable::cast(object.get()) && !PzDbSymbolTableRecord::cast(object.get()) &&
               id != named)
        m_objects.push_back(object);
    }
    PzSmartPtr<PzDbObject> table =
        PzDbObjectIdImpl::openObject(m_db->blockTableId(), PzDb::kForRead);
    // A space that is not found is left to the null test in write(), which then writes no entities
    // for it.
    if (auto* blocks = PzDbSymbolTable::cast(table.get())) {
      (void)blocks->getIdAt(kPzDbModelSpace, m_modelSpace);
      (void)blocks->getIdAt(kPzDbPaperSpace, m_paperSpace);
    }
  }

  // The classes that name an application (those of the loaded modules),
  // then those a read file named that the host does not know.
  void writeClasses() {
    section(L"CLASSES");
    for (PzRxClass* cls : pzrxRegisteredClasses()) {
      // Both names are needed; a class that lacks either gets no CLASS item from this loop.
      if (!cls->dxfName() || !*cls->dxfName() || !cls->appName() || !*cls->appName())
        continue;
      PzDbDatabaseImpl::FiledClass filed{cls->dxfName(),    cls->name(), cls->appName(),
                                         cls->proxyFlags(), false,       isEntityClass(cls)};
      writeClass(filed);
    }
    // parseClasses stored only classes the host did not know when it read the drawing, so these
    // add to the loop above rather than repeat it.
    for (const PzDbDatabaseImpl::FiledClass& filed : implOf<PzDbDatabaseImpl>(m_db)->filedClasses())
      writeClass(filed);
    endSection();
  }
  void writeClass(const PzDbDatabaseImpl::FiledClass& filed) {
    emit([&](PzDbAsciiDxfFiler& f) {
      f.wrString(0, L"CLASS");
      f.wrString(1, filed.dxfName);
      f.wrString(2, filed.className);
      f.wrString(3, filed.appName);
      f.wrInt32(90, filed.proxyFlags);
      auto count = m_instances.find(filed.dxfName);
      // A class without objects is written with 0. The reader ignores (91), since the count is
      // made anew at each writing.
      f.wrInt32(91, count == m_instances.end() ? 0 : count->second);
      f.wrInt16(280, filed.wasProxy ? 1 : 0);
      f.wrInt16(281, filed.isEntity ? 1 : 0);
    });
  }

  // An object as its dxfOut writes it; a proxy kept as text, that text.
  Pzen::ErrorStatus writeObject(const PzDbObject* object, const wchar_t* tableName = nullptr) {
    if (KeptText kept = keptTextOf(object); kept.text) {
      // dxfOut is bypassed, so items the host does not understand go out as they came in, apart
      // from the two ids.
      m_text += withOwnIds(*kept.text, object);
      return Pzen::eOk;
    }
    PzDbAsciiDxfFiler filer(m_db);
    Pzen::ErrorStatus status = object->dxfOut(&filer);
    if (status != Pzen::eOk)
      return status;
    std::string text = filer.text();
    if (tableName) {
      // A table names its kind right after its (0 TABLE) item.
      const std::size_t second = text.find('\n', text.find('\n') + 1) + 1;
      text.insert(second, "2\n" + PzString(tableName).toUtf8() + "\n");
    }
    m_text += text;
    return Pzen::eOk;
  }
  Pzen::ErrorStatus writeObject(const PzDbObjectId& id) {
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
    // An id that does not open is passed over without an error.
    return object ? writeObject(object.get()) : Pzen::eOk;
  }

  // A table the host does not keep, with `records` records.
  PzDbHandle fixedTable(const wchar_t* name, int records, bool dimensionStyles = false) {
    // The handle is returned because each record of the table names it as its owner in the (330)
    // item.
    const PzDbHandle handle = handleFor(fixedKey(L"TABLE", name));
    emit([&](PzDbAsciiDxfFiler& f) {
      f.wrString(0, L"TABLE");
      f.wrString(2, name);
      f.wrHandle(5, handle);
      // A null owner: the table itself belongs to no object.
      f.wrHandle(330, PzDbHandle());
      f.wrSubclassMarker(L"AcDbSymbolTable");
      f.wrInt16(70, static_cast<std::int16_t>(records));
      if (dimensionStyles) {
        f.wrSubclassMarker(L"AcDbDimStyleTable");
        f.wrInt16(71, static_cast<std::int16_t>(records));
      }
    });
    return handle;
  }
  template <class Items>
  void fixedRecord(const wchar_t* record, PzDbHandle table, const wchar_t* marker,
                   const PzString& name, Items&& items, int handleCode = 5) {
    // The key holds record kind and name, so "LTYPE ByLayer" and "LAYER ByLayer" keep separate
    // handles.
    const PzDbHandle handle = handleFor(fixedKey(record, name));
    emit([&](PzDbAsciiDxfFiler& f) {
      f.wrString(0, record);
      // DIMSTYLE records carry their handle under 105 instead of 5, and addChunk makes the same
      // exception when reading.
      f.wrHandle(handleCode, handle);
      f.wrHandle(330, table);
      f.wrSubclassMarker(kRecordMarker);
      f.wrSubclassMarker(marker);
      f.wrString(2, name);
      f.wrInt16(70, 0);
      items(f);
    });
  }
  void endTable() {
    emit([](PzDbAsciiDxfFiler& f) { f.wrString(0, L"ENDTAB"); });
  }
  void emptyTable(const wchar_t* name) {
    (void)fixedTable(name, 0);
    endTable();
  }

  Pzen::ErrorStatus writeTables() {
    // The tables made here with fixedTable have no counterpart among the host's objects. When a
    // drawing is read, those chunks are dropped and only their handles are remembered.
    emptyTable(L"VPORT");
    // The number given must equal the records that follow, here the three linetypes of the loop.
    PzDbHandle table = fixedTable(L"LTYPE", 3);
    for (const wchar_t* name : {L"ByBlock", L"ByLayer", L"Continuous"})
      fixedRecord(L"LTYPE", table, L"AcDbLinetypeTableRecord", name, [&](PzDbAsciiDxfFiler& f) {
        f.wrString(3, PzString(name) == L"Continuous" ? L"Solid line" : L"");
        f.wrInt16(72, 65);
        f.wrInt16(73, 0);
        f.wrDouble(40, 0.0);
      });
    endTable();
    // The layers come from the names collected, not from a stored table, so each is written with
    // the same colour and linetype whatever its record held in a file read before.
    table = fixedTable(L"LAYER", static_cast<int>(m_layers.size()));
    for (const PzString& layer : m_layers)
      fixedRecord(L"LAYER", table, L"AcDbLayerTableRecord", layer, [](PzDbAsciiDxfFiler& f) {
        f.wrInt16(62, 7);
        f.wrString(6, L"Continuous");
      });
    endTable();
    table = fixedTable(L"STYLE", 1);
    fixedRecord(L"STYLE", table, L"AcDbTextStyleTableRecord", L"Standard",
                [](PzDbAsciiDxfFiler& f) {
                  f.wrDouble(40, 0.0);
                  f.wrDouble(41, 1.0);
                  f.wrDouble(50, 0.0);
                  f.wrInt16(71, 0);
                  f.wrDouble(42, 2.5);
                  f.wrString(3, L"txt");
                  f.wrString(4, L"");
                });
    endTable();
    emptyTable(L"VIEW");
    emptyTable(L"UCS");
    // The status is carried past the DIMSTYLE table and checked before the block records, so a
    // failure here is the one returned.
    Pzen::ErrorStatus status = writeHostTable(m_db->regAppTableId());
    table = fixedTable(L"DIMSTYLE", 1, true);
    fixedRecord(
        L"DIMSTYLE", table, L"AcDbDimStyleTableRecord", L"Standard", [](PzDbAsciiDxfFiler&) {},
        105);
    endTable();
    if (status == Pzen::eOk)
      status = writeHostTable(m_db->blockTableId());
    return status;
  }

  Pzen::ErrorStatus writeHostTable(const PzDbObjectId& id) {
    PzSmartPtr<PzDbObject> object = PzDbObjectIdImpl::openObject(id, PzDb::kForRead);
    auto* table = PzDbSymbolTable::cast(object.get());
    // Without the table nothing at all is written, not even an ENDTAB, which would otherwise close
    // a table that was not opened.
    if (!table)
      return Pzen::eOk;
    // Only the table itself is given a kind name. The records after it go through the overload
    // that takes an id and get no extra item.
    Pzen::ErrorStatus status = writeObject(table, tableNameOf(table));
    for (const PzDbObjectId& record : liveRecords(table))
      if (status == Pzen::eOk)
        status = writeObject(record);
    endTable();
    return status;
  }

  static std::vector<PzDbObjectId> liveRecords(const PzDbSymbolTable* table) {
    std::vector<PzDbObjectId> live;
    // The table's list may still name erased records. They are left out of both the BLOCK_RECORD
    // table and the blocks section, so the two agree.
    for (const PzDbObjectId& id : table->recordIds())
      if (!id.isErased())
        live.push_back(id);
    return live;
  }

  Pzen::ErrorStatus writeBlocks() {
    PzSmartPtr<PzDbObject> object =
        PzDbObjectIdImpl::openObject(m_db->blockTableId(), PzDb::kForRead);
    auto* table = PzDbSymbolTable::cast(object.get());
    if (!table)
      return Pzen::eOk;
    Pzen::ErrorStatus status = Pzen::eOk;
    for (const PzDbObjectId& id : liveRecords(table)) {
      PzSmartPtr<PzDbBlockTableRecord> record = pzdbOpen<PzDbBlockTableRecord>(id, PzDb::kForRead);
      // A record that does not open is passed over; after a failure this also skips all the
      // records that remain.
      if (!record || status != Pzen::eOk)
        continue;
      status = writeObject(record->blockBeginId());
      // The two spaces get only their BLOCK and ENDBLK here. Their entities follow in the ENTITIES
      // section, and writing them in both places would name each handle twice, which the reader
      // refuses.
      if (status == Pzen::eOk && id != m_modelSpace && id != m_paperSpace)
        status = writeEntitiesOf(id);
      if (status == Pzen::eOk)
        status = writeObject(record->blockEndId());
    }
    return status;
  }

  // A record's entities in record order; a reference's attributes follow
  // it, closed by a sequence end.
  Pzen::ErrorStatus writeEntitiesOf(const PzDbObjectId& recordId) {
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
    if (!record)
      return Pzen::eOk;
    // The order of this list is the order in the text, and linkObjects rebuilds the list in text
    // order, so it survives a round trip.
    for (const PzDbObjectId& id : implOf<PzDbImpBlockTableRecord>(record.get())->entityIds) {
      PzSmartPtr<PzDbEntity> entity = pzdbOpen<PzDbEntity>(id, PzDb::kForRead);
      if (!entity)
        continue;
      Pzen::ErrorStatus status = writeObject(entity.get());
      if (status != Pzen::eOk)
        return status;
      auto* reference = PzDbBlockReference::cast(entity.get());
      if (!reference)
        continue;
      std::unique_ptr<PzDbObjectIterator> attributes = reference->attributeIterator();
      // A reference without attributes gets no SEQEND either.
      if (attributes->done())
        continue;
      for (; !attributes->done() && status == Pzen::eOk; attributes->step())
        status = writeObject(attributes->objectId());
      if (status != Pzen::eOk)
        return status;
      // The reference's own handle serves as the name, because a sequence end has none and a
      // drawing may hold many.
      const PzDbHandle handle = handleFor(fixedKey(L"SEQEND", handleText(id.handle().value())));
      emit([&](PzDbAsciiDxfFiler& f) {
        f.wrString(0, L"SEQEND");
        f.wrHandle(5, handle);
        // The sequence end is owned by the reference, not by the block record.
        f.wrObjectId(330, id);
        f.wrSubclassMarker(L"AcDbEntity");
        f.wrString(8, reference->layer());
      });
    }
    return Pzen::eOk;
  }

  std::string header() const {
    PzDbAsciiDxfFiler f(m_db);
    f.wrString(0, L"SECTION");
    f.wrString(2, L"HEADER");
    f.wrString(9, L"$ACADVER");
    f.wrString(1, kVersion);
    f.wrString(9, L"$DWGCODEPAGE");
    f.wrString(3, L"ANSI_1252");
    f.wrString(9, L"$HANDSEED");
    // The next handle not given out: with a drawing whose next handle is 50 and three fresh ones
    // (50, 51 and 52, hexadecimal), this writes 53.
    f.wrHandle(5, PzDbHandle(m_next));
    f.wrString(0, L"ENDSEC");
    return f.text();
  }

  PzDbDatabase* m_db;
  // The next fresh handle. It only grows, and header() must not be called before the last one has
  // been taken.
  std::uint64_t m_next;
  std::string m_text;
  PzDbObjectId m_modelSpace;
  PzDbObjectId m_paperSpace;
  std::vector<PzSmartPtr<PzDbObject>> m_objects;
  std::set<PzString, PzStringLessNoCase> m_layers;
  // Number of objects per record name, looked up without regard to case.
  std::map<PzString, int, PzStringLessNoCase> m_instances;
  std::unordered_set<std::uint64_t> m_usedFixed;
};

// ---------------------------------------------------------------------------
// Reading

constexpr int kLargestGroupCode = 1071;
constexpr std::uint64_t kLargestHandle = 0xFFFFFFFFFFFF; // 48 bits

// The reader's way out: what went wrong and where.
struct ReadFailure {
  Pzen::ErrorStatus status;
  int line;
  std::string message;
};

// Throws, so that the parsing code needs no status checks of its own; DrawingReader::read catches
// it and turns it into a status and a problem report.
[[noreturn]] void fail(Pzen::ErrorStatus status, int line, std::string message) {
  throw ReadFailure{status, line, std::move(message)};
}

// One group code and its value line, where the code line begins.
struct Item {
  // The value is a view into the scanned text, without its line end but otherwise untrimmed, and
  // the text must outlive it. Lines count from 1; the offset is in bytes and lets textOf cut an
  // object out exactly.
  int code = 0;
  std::string_view value;
  int line = 0;
  std::size_t offset = 0;
};

std::vector<Item> scanItems(const std::string& text) {
  std::vector<Item> items;
  std::size_t at = 0;
  int line = 0;
  // Gives the next line without its LF or CRLF. A last line without a line end still counts, and a
  // final line end does not make another, empty line.
  auto nextLine = [&](std::string_view& out) {
    if (at >= text.size())
      return false;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    out = std::string_view(text).substr(at, end - at);
    if (!out.empty() && out.back() == '\r')
      out.remove_suffix(1);
    at = end + 1;
    ++line;
    return true;
  };
  for (;;) {
    Item item;
    item.offset = at;
    std::string_view codeLine;
    // The text may end only here, between items; an end after a code line is an error further
    // down.
    if (!nextLine(codeLine))
      break;
    item.line = line;
    codeLine = trimmed(codeLine);
    const char* end = codeLine.data() + codeLine.size();
    auto parsed = std::from_chars(codeLine.data(), end, item.code);
    // The whole line must be a number, so "5x" and an empty line are refused. A "-1" does parse
    // and is then caught by the range test.
    if (codeLine.empty() || parsed.ec != std::errc() || parsed.ptr != end)
      fail(Pzen::eBadDxfData, line, "the group code is not a number");
    if (item.code < 0 || item.code > kLargestGroupCode)
      fail(Pzen::eBadDxfData, line, "group code " + std::to_string(item.code) + " is out of range");
    if (!nextLine(item.value))
      fail(Pzen::eBadDxfData, line, "the text ends before the value of this group code");
    items.push_back(item);
  }
  return items;
}

std::uint64_t handleValue(const Item& item) {
  std::string_view text = trimmed(item.value);
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto parsed = std::from_chars(text.data(), end, value, 16);
  // Digits of either case are accepted, but "0x2A" is refused because the conversion stops at the
  // x. A number too large for 64 bits ends here as well.
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end)
    fail(Pzen::eBadDxfData, item.line, "the handle is not a hexadecimal number");
  // Far below the largest value, so that handles handed out after it never
  // wrap round to the null handle.
  if (value > kLargestHandle)
    fail(Pzen::eBadDxfData, item.line, "the handle is out of range");
  return value;
}

std::string utf8(const PzString& text) {
  return text.toUtf8();
}

// What the reader does with an object of the text.
enum class Role {
  kKept,      // made and read
  kTextProxy, // made as a proxy (object or entity) that keeps its text
  kDropped,   // written anew by the writer (fixed tables, sequence ends)
};

// Where the object stands in the text. It decides when readObjects reads the object and which
// links linkObjects makes for it.
enum class Place { kTable, kTableRecord, kBlockBegin, kBlockEnd, kEntity, kObject };

// One object of the text: its items, what it is and what became of it.
struct Chunk {
  std::size_t first = 0, last = 0; // items [first, last)
  PzString record;
  Place place = Place::kObject;
  Role role = Role::kKept;
  PzRxClass* cls = nullptr;
  // 0 means that no handle was named; only dropped objects may stay that way, as makeObjects
  // refuses the others.
  std::uint64_t handle = 0;
  // 0 means that no owner was named, or the null handle. findRoots looks for a dictionary with
  // this value.
  std::uint64_t owner = 0;
  // This and the next two are indices into m_chunks rather than pointers, because the vector moves
  // its chunks as it grows. The default 0 is a valid index too, so look at the place and
  // isAttribute before using one.
  std::size_t table = 0;  // a record's table chunk
  std::size_t block = 0;  // an entity's BLOCK chunk, or a BLOCK's own index
  std::size_t insert = 0; // an attribute's reference chunk
  bool inBlock = false;   // in the BLOCKS section
  bool isAttribute = false;
  PzString tableName; // a table's kind
  // Null for dropped chunks. Otherwise it holds the object open from makeObjects until read() or
  // failed() lets go of it.
  PzSmartPtr<PzDbObject> object;
};

class DrawingReader {
public:
  explicit DrawingReader(const std::string& text) : m_text(text) {}

  Pzen::ErrorStatus read(std::unique_ptr<PzDbDatabase>& database, PzDbDxfProblem* problem) {
    // The caller's earlier drawing goes at once, so the pointer is null after any failure.
    database.reset();
    try {
      // The whole text is split and its structure checked before a drawing is made. All objects
      // then exist under their handles before any reads its data, so one may refer to another that
      // stands later in the text.
      m_items = scanItems(m_text);
      buildClassMap();
      parseSections();
      m_db = std::make_unique<PzDbDatabase>(false);
      makeObjects();
      findRoots();
      readObjects();
      linkObjects();
      finish();
    } catch (const ReadFailure& failure) {
      return failed(failure, problem);
    } catch (const PzError& error) {
      // Thrown by an object or the library rather than by fail(), so it carries no line; m_line
      // holds the first line of the object read last, or 0 when none was begun.
      return failed({error.code(), m_line, "an object refused its data"}, problem);
    }
    // The objects are let go before the drawing is handed over, so the caller does not receive one
    // whose objects this reader still holds open.
    for (Chunk& chunk : m_chunks)
      chunk.object = nullptr;
    database = std::move(m_db);
    return Pzen::eOk;
  }

private:
  Pzen::ErrorStatus failed(const ReadFailure& failure, PzDbDxfProblem* problem) {
    // Close what the reader holds open before the drawing goes.
    for (Chunk& chunk : m_chunks)
      chunk.object = nullptr;
    m_db.reset();
    // The problem may be null. It is filled only on failure and left untouched when the drawing
    // reads.
    if (problem) {
      problem->line = failure.line;
      problem->message = PzString::fromUtf8(failure.message);
    }
    return failure.status;
  }

  int lastLine() const { return m_items.empty() ? 0 : m_items.back().line; }

  // ---- Classes the host knows by DXF name.
  void buildClassMap() {
    // Classes without a factory are left out because makeObjects calls create() on what it finds
    // here. If two classes share a DXF name, the first one registered stays.
    for (PzRxClass* cls : pzrxRegisteredClasses())
      if (cls->dxfName() && *cls->dxfName() && cls->hasFactory())
        m_byDxfName.emplace(cls->dxfName(), cls);
  }
  PzRxClass* classNamed(const PzString& record) const {
    auto it = m_byDxfName.find(record);
    return it == m_byDxfName.end() ? nullptr : it->second;
  }

  // ---- Structure.
  const Item& itemAt(std::size_t index) const {
    // This check also ends the loops that search for ENDSEC or ENDTAB: when the closing item is
    // missing, the search runs off the items and fails here.
    if (index >= m_items.size())
      fail(Pzen::eBadDxfData, lastLine(), "the text ends before its EOF item");
    return m_items[index];
  }
  bool isZero(std::size_t index, std::string_view value) const {
    const Item& item = itemAt(index);
    // The comparison minds case but not surrounding blanks.
    return item.code == 0 && trimmed(item.value) == value;
  }
  void expectZero(std::size_t index, std::string_view value) const {
    if (!isZero(index, value))
      fail(Pzen::eBadDxfData, itemAt(index).line,
           "a (0 " + std::string(value) + ") item was expected here");
  }
  // The end of the object starting at `first`: the next (0) item.
  std::size_t objectEnd(std::size_t first) const {
    // Answers the number of items when no (0) item follows; the caller's next itemAt then reports
    // the missing end.
    std::size_t at = first + 1;
    while (at < m_items.size() && m_items[at].code != 0)
      ++at;
    return at;
  }
  PzString valueOf(std::size_t index) const {
    return PzDbAsciiDxfFiler::textOfValue(trimmed(itemAt(index).value));
  }

  void parseSections() {
    std::size_t at = 0;
    for (;;) {
      const Item& item = itemAt(at);
      if (item.code != 0)
        fail(Pzen::eBadDxfData, item.line, "a (0 SECTION) item was expected here");
      // Items after EOF are ignored here, though scanItems has already required them to be well
      // formed.
      if (isZero(at, "EOF"))
        return;
      expectZero(at, "SECTION");
      const Item& name = itemAt(at + 1);
      if (name.code != 2)
        fail(Pzen::eBadDxfData, name.line, "a section must name itself with a (2) item");
      const std::string_view section = trimmed(name.value);
      // Steps over the SECTION item and its name. Each parser then returns the index of its ENDSEC
      // item.
      at += 2;
      if (section == "CLASSES")
        at = parseClasses(at);
      else if (section == "TABLES")
        at = parseTables(at);
      else if (section == "BLOCKS")
        at = parseBlocks(at);
      else if (section == "ENTITIES")
        at = parseEntities(at, false, 0);
      else if (section == "OBJECTS")
        at = parseObjects(at);
      else if (section == "HEADER")
        at = parseHeader(at);
      else
        at = skipSection(at);
      at = objectEnd(at); // past the (0 ENDSEC) item
    }
  }

  // The header's handle seed; other variables are not kept.
  std::size_t parseHeader(std::size_t at) {
    // The seed is the (5) item right after the variable's name. Items are looked at one by one,
    // because a header has no (0) items between its variables.
    for (; !isZero(at, "ENDSEC"); ++at)
      if (m_items[at].code == 9 && trimmed(m_items[at].value) == "$HANDSEED" &&
          itemAt(at + 1).code == 5)
        m_handleSeed = handleValue(m_items[at + 1]);
    return at;
  }

  std::size_t skipSection(std::size_t at) {
    while (!isZero(at, "ENDSEC"))
      ++at;
    return at;
  }

  // A new chunk for the object starting at `first`.
  Chunk& addChunk(std::size_t first, Place place) {
    // The reference holds only until the next addChunk, which may move all the chunks.
    Chunk& chunk = m_chunks.emplace_back();
    chunk.first = first;
    chunk.last = objectEnd(first);
    chunk.record = valueOf(first);
    chunk.place = place;
    // Tracks the (102) groups, so that a (330) inside one, such as a reactor, is not taken for the
    // owner.
    int depth = 0;
    for (std::size_t i = first + 1; i < chunk.last; ++i) {
      const Item& item = m_items[i];
      // In a DIMSTYLE record the handle stands under 105; elsewhere that code says nothing about
      // the handle.
      const bool handleCode = item.code == 5 || (item.code == 105 && chunk.record == L"DIMSTYLE");
      if (handleCode && chunk.handle == 0)
        chunk.handle = handleValue(item);
      else if (item.code == 102)
        depth += trimmed(item.value).starts_with("{") ? 1 : (depth > 0 ? -1 : 0);
      else if (item.code == 330 && depth == 0 && chunk.owner == 0)
        chunk.owner = handleValue(item);
    }
    return chunk;
  }

  std::size_t parseClasses(std::size_t at) {
    while (!isZero(at, "ENDSEC")) {
      const std::size_t end = objectEnd(at);
      if (!isZero(at, "CLASS"))
        fail(Pzen::eBadDxfData, m_items[at].line, "only CLASS items belong in the classes");
      PzDbDatabaseImpl::FiledClass filed;
      for (std::size_t i = at + 1; i < end; ++i) {
        const PzString value = valueOf(i);
        switch (m_items[i].code) {
        case 1:
          filed.dxfName = value;
          break;
        case 2:
          filed.className = value;
          break;
        case 3:
          filed.appName = value;
          break;
        case 90:
          // Text that is not a number gives 0.
          filed.proxyFlags = std::wcstol(value.c_str(), nullptr, 10);
          break;
        case 280:
          filed.wasProxy = value != L"0";
          break;
        case 281:
          filed.isEntity = value != L"0";
          break;
        default:
          break;
        }
      }
      // A class the host knows by either name is not stored, since writeClasses describes such
      // classes from the registry. The rest are kept to be written back.
      if (!pzrxClassByRegisteredName(filed.className.c_str()) && !classNamed(filed.dxfName))
        m_filedClasses.push_back(filed);
      at = end;
    }
    return at;
  }

  std::size_t parseTables(std::size_t at) {
    while (!isZero(at, "ENDSEC")) {
      expectZero(at, "TABLE");
      // Taken before the chunk is added, so it is the index the table is about to get.
      const std::size_t tableIndex = m_chunks.size();
      Chunk& table = addChunk(at, Place::kTable);
      if (itemAt(at + 1).code != 2)
        fail(Pzen::eBadDxfData, itemAt(at + 1).line, "a table must name its kind with a (2) item");
      table.tableName = valueOf(at + 1);
      PzRxClass* recordClass = nullptr;
      if (table.tableName == L"BLOCK_RECORD") {
        table.cls = PzDbBlockTable::desc();
        recordClass = PzDbBlockTableRecord::desc();
      } else if (table.tableName == L"APPID") {
        table.cls = PzDbRegAppTable::desc();
        recordClass = PzDbRegAppTableRecord::desc();
      } else {
        // Tables such as LAYER or LTYPE make no objects, and their records inherit the role. Only
        // their handles live on, through finish().
        table.role = Role::kDropped;
      }
      // The name, the role and the end are copied out before the first record is added, because
      // that may move the chunks and leave the reference to the table dangling.
      const PzString recordName = table.tableName;
      const Role role = table.role;
      at = table.last;
      while (!isZero(at, "ENDTAB")) {
        // A record must bear its table's kind: a LAYER table may hold only (0 LAYER) items before
        // its ENDTAB.
        if (itemAt(at).code != 0 || valueOf(at) != recordName)
          fail(Pzen::eBadDxfData, itemAt(at).line, "a record of another kind stands in this table");
        Chunk& record = addChunk(at, Place::kTableRecord);
        record.table = tableIndex;
        record.role = role;
        record.cls = recordClass;
        at = record.last;
      }
      at = objectEnd(at); // past (0 ENDTAB)
    }
    return at;
  }

  std::size_t parseBlocks(std::size_t at) {
    while (!isZero(at, "ENDSEC")) {
      expectZero(at, "BLOCK");
      const std::size_t block = m_chunks.size();
      Chunk& begin = addChunk(at, Place::kBlockBegin);
      begin.cls = PzDbBlockBegin::desc();
      // A BLOCK names itself as its block, so linkObjects can treat it, its entities and its
      // ENDBLK by the same ownership test.
      begin.block = block;
      at = parseEntities(begin.last, true, block);
      expectZero(at, "ENDBLK");
      Chunk& end = addChunk(at, Place::kBlockEnd);
      end.cls = PzDbBlockEnd::desc();
      end.block = block;
      at = end.last;
    }
    return at;
  }

  PzRxClass* entityClass(const Chunk& chunk) const {
    // One record name stands for several classes, so the type in the low three bits of (70)
    // decides: 33 & 7 is 1 and gives an aligned dimension, 32 & 7 is 0 and gives a rotated one.
    if (chunk.record == L"DIMENSION") {
      for (std::size_t i = chunk.first + 1; i < chunk.last; ++i)
        if (m_items[i].code == 70)
          return (std::wcstol(valueOf(i).c_str(), nullptr, 10) & 7) == 1
                     ? PzDbAlignedDimension::desc()
                     : PzDbRotatedDimension::desc();
      return PzDbRotatedDimension::desc();
    }
    // A kind the host does not know, and a proxy entity another program
    // wrote, become proxy entities that keep their text.
    PzRxClass* cls = classNamed(chunk.record);
    if (!cls || cls == PzDbProxyEntity::desc())
      return PzDbProxyEntity::desc();
    // BLOCK and ENDBLK are read by parseBlocks alone; one found among the entities means that the
    // blocks are wrongly nested.
    if (!isEntityClass(cls) || cls == PzDbBlockBegin::desc() || cls == PzDbBlockEnd::desc())
      fail(Pzen::eBadDxfData, m_items[chunk.first].line,
           "a " + utf8(chunk.record) + " does not belong among the entities");
    return cls;
  }

  // Entities up to the next (0 ENDSEC) or, in a block, (0 ENDBLK).
  std::size_t parseEntities(std::size_t at, bool inBlock, std::size_t block) {
    // The index of the latest entity that is no attribute. It is what a following ATTRIB or SEQEND
    // belongs to.
    std::size_t insert = 0;
    bool afterInsert = false;
    while (!isZero(at, "ENDSEC") && !(inBlock && isZero(at, "ENDBLK"))) {
      const std::size_t index = m_chunks.size();
      Chunk& chunk = addChunk(at, Place::kEntity);
      chunk.inBlock = inBlock;
      chunk.block = block;
      at = chunk.last;
      if (chunk.record == L"SEQEND") {
        chunk.role = Role::kDropped;
        chunk.insert = insert;
        // Closes the run: in INSERT, ATTRIB, ATTRIB, SEQEND, ATTRIB the last one is refused.
        afterInsert = false;
        continue;
      }
      chunk.cls = entityClass(chunk);
      if (chunk.cls == PzDbProxyEntity::desc())
        chunk.role = Role::kTextProxy;
      if (chunk.record == L"ATTRIB") {
        if (!afterInsert)
          fail(Pzen::eBadDxfData, m_items[chunk.first].line,
               "an attribute stands after no block reference");
        chunk.isAttribute = true;
        chunk.insert = insert;
        // Leaves afterInsert and insert unchanged, so that any number of attributes can follow one
        // reference.
        continue;
      }
      afterInsert = chunk.cls == PzDbBlockReference::desc();
      insert = index;
    }
    return at;
  }

  std::size_t parseObjects(std::size_t at) {
    while (!isZero(at, "ENDSEC")) {
      Chunk& chunk = addChunk(at, Place::kObject);
      PzRxClass* cls = classNamed(chunk.record);
      // Entities, tables and their records have sections of their own. A null class passes this
      // test and becomes a text proxy below.
      if (isEntityClass(cls) || (cls && cls->isDerivedFrom(PzDbSymbolTable::desc())) ||
          (cls && cls->isDerivedFrom(PzDbSymbolTableRecord::desc())))
        fail(Pzen::eBadDxfData, m_items[chunk.first].line,
             "a " + utf8(chunk.record) + " does not belong in the objects");
      chunk.cls = cls;
      if (!cls)
        chunk.role = Role::kTextProxy;
      at = chunk.last;
    }
    return at;
  }

  // ---- Objects.
  int lineOf(const Chunk& chunk) const { return m_items[chunk.first].line; }
  std::string textOf(const Chunk& chunk) const {
    // The text runs from the object's first code line up to the next object's, line ends included,
    // so a proxy can be written back byte for byte.
    const std::size_t begin = m_items[chunk.first].offset;
    const std::size_t end =
        chunk.last < m_items.size() ? m_items[chunk.last].offset : m_text.size();
    return m_text.substr(begin, end - begin);
  }

  void makeObjects() {
    // All handles are checked before the first object is made. Dropped objects take part too,
    // since their handles are used again when the drawing is written.
    std::unordered_map<std::uint64_t, std::size_t> seen;
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
      Chunk& chunk = m_chunks[i];
      if (chunk.handle == 0 && chunk.role != Role::kDropped)
        fail(Pzen::eBadDxfData, lineOf(chunk), "the " + utf8(chunk.record) + " has no handle");
      if (chunk.handle != 0 && !seen.emplace(chunk.handle, i).second)
        fail(Pzen::eDuplicateKey, lineOf(chunk),
             "handle " +
                 utf8(PzString::format(L"%llX", static_cast<unsigned long long>(chunk.handle))) +
                 " is named twice");
    }
    m_byHandle = std::move(seen);
    // No chunk is added from here on, so references and indices to chunks stay good.
    for (Chunk& chunk : m_chunks) {
      if (chunk.role == Role::kDropped)
        continue;
      if (chunk.role == Role::kTextProxy && chunk.place == Place::kEntity)
        chunk.object = pzdbDxfTextProxyEntity(chunk.record, textOf(chunk));
      else if (chunk.role == Role::kTextProxy)
        chunk.object = pzdbDxfTextProxy(chunk.record, textOf(chunk));
      else
        chunk.object = PzSmartPtr<PzDbObject>(chunk.cls->create());
      // A proxy entity is refused a text without the owner it needs.
      if (!chunk.object && chunk.role == Role::kTextProxy)
        fail(Pzen::eBadDxfData, lineOf(chunk), "the " + utf8(chunk.record) + " names no owner");
      if (!chunk.object)
        fail(Pzen::eNotRegistered, lineOf(chunk),
             "no object can be made for a " + utf8(chunk.record));
      PzDbObjectId id;
      // The object joins under the handle the text gave it, which is what lets references in other
      // objects resolve.
      Pzen::ErrorStatus status =
          implOf<PzDbDatabaseImpl>(m_db.get())
              ->addObjectAt(chunk.object.get(), PzDbHandle(chunk.handle), id);
      if (status != Pzen::eOk)
        fail(status, lineOf(chunk), "the object cannot join the drawing");
    }
    // Tables list their records before the records read their names.
    for (Chunk& chunk : m_chunks)
      if (chunk.place == Place::kTableRecord && chunk.role == Role::kKept)
        (void)tableImplOf(m_chunks[chunk.table])->appendRecord(chunk.object->objectId());
  }

  static PzDbSymbolTableImpl* tableImplOf(const Chunk& table) {
    return implOf<PzDbSymbolTableImpl>(table.object.get());
  }

  void readChunk(Chunk& chunk) {
    // Noted first, so that an exception thrown while the object reads can be reported with a line.
    m_line = lineOf(chunk);
    // The filer sees only this object's text, so its line numbers start again at 1.
    PzDbAsciiDxfFiler filer(textOf(chunk), m_db.get());
    (void)filer.nextItem(); // (0 record)
    // The kind is not part of what the table reads: writeObject put it in after dxfOut, and it is
    // taken out again here.
    if (chunk.place == Place::kTable)
      (void)filer.nextItem(); // (2 kind)
    Pzen::ErrorStatus status =
        chunk.role == Role::kTextProxy ? readHostPart(chunk, filer) : chunk.object->dxfIn(&filer);
    if (status != Pzen::eOk) {
      // A value the filer could not read names its own line; else the
      // object's first line.
      const bool filerFailed = filer.filerStatus() != Pzen::eOk && filer.currentLine() > 0;
      const int line = filerFailed ? m_line + filer.currentLine() - 1 : m_line;
      fail(status, line,
           "the " + utf8(chunk.record) + " on line " + std::to_string(m_line) + " does not read (" +
               Pzen::statusName(status) + ")");
    }
  }

  // What the host reads of a proxy's text: the object part, and an entity's
  // layer and visibility.
  static Pzen::ErrorStatus readHostPart(Chunk& chunk, PzDbAsciiDxfFiler& filer) {
    // The class-qualified call is not virtual, so exactly the entity's part is read and not an
    // override in the proxy class.
    if (auto* entity = PzDbEntity::cast(chunk.object.get()))
      return entity->PzDbEntity::dxfInFields(&filer);
    return chunk.object->PzDbObject::dxfInFields(&filer);
  }

  void readObjects() {
    // Tables and records first: entities name blocks and applications.
    for (Place place : {Place::kTable, Place::kTableRecord})
      for (Chunk& chunk : m_chunks)
        if (chunk.place == place && chunk.role == Role::kKept)
          readChunk(chunk);
    // The records were listed before they had read their names, so the name lookup is built now,
    // ahead of the entities that look blocks and applications up.
    for (Chunk& chunk : m_chunks)
      if (chunk.place == Place::kTable && chunk.role == Role::kKept)
        tableImplOf(chunk)->rebuildNames();
    for (Chunk& chunk : m_chunks)
      if (chunk.place != Place::kTable && chunk.place != Place::kTableRecord &&
          chunk.role != Role::kDropped)
        readChunk(chunk);
  }

  const Chunk* chunkWithHandle(std::uint64_t handle) const {
    // Finds dropped chunks as well, and their object is null.
    auto it = m_byHandle.find(handle);
    return it == m_byHandle.end() ? nullptr : &m_chunks[it->second];
  }

  // ---- Links the sections make.
  void linkObjects() {
    // An owner of 0 passes here; entities are held to a real owner further down.
    for (const Chunk& chunk : m_chunks)
      if (chunk.role != Role::kDropped && chunk.owner != 0 && !chunkWithHandle(chunk.owner))
        fail(Pzen::eInvalidObjectId, lineOf(chunk),
             "the owner of the " + utf8(chunk.record) + " is missing");
    // Collected in text order first and handed over at the end, so that each list is set once and
    // complete.
    std::map<const PzDbObject*, PzArray<PzDbObjectId>> entities;
    std::map<const PzDbObject*, PzArray<PzDbObjectId>> attributes;
    for (const Chunk& chunk : m_chunks) {
      if (chunk.role == Role::kDropped || chunk.place == Place::kTable ||
          chunk.place == Place::kTableRecord || chunk.place == Place::kObject)
        continue;
      const Chunk* owner = chunkWithHandle(chunk.owner);
      const PzDbObjectId id = chunk.object->objectId();
      if (chunk.isAttribute) {
        // Some writers give an attribute the owner of its reference.
        const Chunk& insert = m_chunks[chunk.insert];
        if (owner != &insert && owner != chunkWithHandle(insert.owner))
          fail(Pzen::eBadDxfData, lineOf(chunk), "the attribute is not owned by its reference");
        (void)chunk.object->setOwnerId(insert.object->objectId());
        attributes[insert.object.get()].append(id);
        continue;
      }
      // This covers BLOCK and ENDBLK too: their owner is the block record whose begin or end they
      // become.
      if (!owner || !PzDbBlockTableRecord::cast(owner->object.get()))
        fail(Pzen::eBadDxfData, lineOf(chunk), "the entity is not owned by a block record");
      // Entities of the ENTITIES section are placed by their owner alone. Within a block, the
      // owner must also be the one the BLOCK item names.
      if (chunk.inBlock || chunk.place != Place::kEntity) {
        const Chunk& begin = m_chunks[chunk.block];
        if (chunkWithHandle(begin.owner) != owner)
          fail(Pzen::eBadDxfData, lineOf(chunk), "the entity is owned by another block");
      }
      auto* record =
          implOf<PzDbImpBlockTableRecord>(static_cast<PzDbBlockTableRecord*>(owner->object.get()));
      if (chunk.place == Place::kEntity) {
        entities[owner->object.get()].append(id);
        continue;
      }
      // Despite its name this is the slot for either the beginning or the end. One already filled
      // means that the text defines the block twice.
      PzDbObjectId& end =
          chunk.place == Place::kBlockBegin ? record->blockBeginId : record->blockEndId;
      if (!end.isNull())
        fail(Pzen::eBadDxfData, lineOf(chunk), "a second " + utf8(chunk.record) + " of one block");
      end = id;
    }
    // Checked after all the links are made, as a BLOCK may stand anywhere in its section.
    for (const Chunk& chunk : m_chunks) {
      auto* record = PzDbBlockTableRecord::cast(chunk.object.get());
      if (record && (record->blockBeginId().isNull() || record->blockEndId().isNull()))
        fail(Pzen::eBadDxfData, lineOf(chunk), "the block record has no BLOCK and ENDBLK");
    }
    for (const Chunk& chunk : m_chunks) {
      if (auto* record = PzDbBlockTableRecord::cast(chunk.object.get())) {
        auto it = entities.find(record);
        // Set for every record, to an empty list where the text has no entities, so the list holds
        // just what was found above.
        implOf<PzDbImpBlockTableRecord>(record)->entityIds =
            it == entities.end() ? PzArray<PzDbObjectId>() : it->second;
      } else if (auto* reference = PzDbBlockReference::cast(chunk.object.get())) {
        auto it = attributes.find(reference);
        pzdbSetFiledAttributes(reference,
                               it == attributes.end() ? PzArray<PzDbObjectId>() : it->second);
      }
    }
  }

  // ---- The drawing's roots: the first dictionary of the objects that no
  // object owns, and the two tables.
  void findRoots() {
    PzDbObjectId named, regApps, blocks;
    for (const Chunk& chunk : m_chunks) {
      if (chunk.role == Role::kDropped)
        continue;
      const PzDbObjectId id = chunk.object->objectId();
      // Only the first match counts, so an ownerless dictionary later in the text does not replace
      // the root.
      if (named.isNull() && chunk.place == Place::kObject && chunk.owner == 0 &&
          PzDbDictionary::cast(chunk.object.get()))
        named = id;
      else if (PzDbBlockTable::cast(chunk.object.get()))
        blocks = id;
      else if (PzDbRegAppTable::cast(chunk.object.get()))
        regApps = id;
    }
    // A text with nothing but an EOF item parses without error and is refused here.
    if (named.isNull() || regApps.isNull() || blocks.isNull())
      fail(Pzen::eBadDxfData, lastLine(),
           "the drawing lacks its named-objects dictionary, its APPID table or its "
           "BLOCK_RECORD table");
    implOf<PzDbDatabaseImpl>(m_db.get())->setRootIds(named, regApps, blocks);
  }

  // The key under which the writer finds the handle of a dropped object.
  PzString fixedKeyOf(const Chunk& chunk) const {
    if (chunk.place == Place::kTable)
      return fixedKey(L"TABLE", chunk.tableName);
    if (chunk.place == Place::kTableRecord) {
      // The record's name is its first (2) item; a record without one gets a key with an empty
      // name.
      for (std::size_t i = chunk.first + 1; i < chunk.last; ++i)
        if (m_items[i].code == 2) // the name, as the writer's record writes it
          return fixedKey(chunk.record, PzDbAsciiDxfFiler::textOfValue(m_items[i].value));
      return fixedKey(chunk.record, PzString());
    }
    // The only other chunks that are dropped are sequence ends, which go by their reference's
    // handle as in writeEntitiesOf.
    return fixedKey(chunk.record, handleText(m_chunks[chunk.insert].handle));
  }

  // ---- Model space, and the next handle.
  void finish() {
    PzSmartPtr<PzDbSymbolTable> table =
        pzdbOpen<PzDbSymbolTable>(m_db->blockTableId(), PzDb::kForRead);
    // Tested only now because the names are known once the records have been read.
    if (!table->has(kPzDbModelSpace))
      fail(Pzen::eBadDxfData, lastLine(), "the drawing has no *Model_Space block");
    // What the writer makes anew keeps its handles; new objects take
    // handles from the handle seed on, above every handle of the text.
    std::uint64_t largest = 0;
    PzDbDatabaseImpl::FixedHandles& fixed = implOf<PzDbDatabaseImpl>(m_db.get())->fixedHandles();
    for (const Chunk& chunk : m_chunks) {
      // Dropped objects count too, since their handles will be written again. With a largest
      // handle of 2F and a seed of 20 the next handle is 30; a seed of 40 would win.
      largest = std::max(largest, chunk.handle);
      if (chunk.role == Role::kDropped && chunk.handle != 0)
        fixed.emplace(fixedKeyOf(chunk), chunk.handle);
    }
    (void)implOf<PzDbDatabaseImpl>(m_db.get())->setNextHandle(std::max(largest + 1, m_handleSeed));
    implOf<PzDbDatabaseImpl>(m_db.get())->filedClasses() = std::move(m_filedClasses);
  }

  // A reference, and m_items holds views into it, so the text must outlive the reader.
  const std::string& m_text;
  std::vector<Item> m_items;
  std::map<PzString, PzRxClass*, PzStringLessNoCase> m_byDxfName;
  std::vector<PzDbDatabaseImpl::FiledClass> m_filedClasses;
  std::unique_ptr<PzDbDatabase> m_db;
  std::vector<Chunk> m_chunks; // destroyed before the drawing: it closes what it holds
  std::unordered_map<std::uint64_t, std::size_t> m_byHandle;
  int m_line = 0;
  // 0 when the header names no seed; the largest handle plus one then decides.
  std::uint64_t m_handleSeed = 0;
};

} // namespace

Pzen::ErrorStatus pzdbDxfDrawingText(PzDbDatabase* database, std::string& text) {
  if (!database)
    return Pzen::eInvalidInput;
  return pzStatusOf([&] { return DrawingWriter(database).write(text); });
}

// The text is complete before the file is opened, so a drawing that fails to write leaves an
// existing file untouched.
Pzen::ErrorStatus pzdbWriteDxfDrawing(PzDbDatabase* database, const std::string& path) {
  std::string text;
  Pzen::ErrorStatus status = pzdbDxfDrawingText(database, text);
  if (status != Pzen::eOk)
    return status;
  // Binary mode keeps the line ends as the writer made them on every platform.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closed before the test below, so that an error in writing out the last buffer is seen as well;
  // a file that did not open fails the same test.
  file.close();
  return file ? Pzen::eOk : Pzen::eFileAccessErr;
}

Pzen::ErrorStatus pzdbReadDxfDrawingText(const std::string& text,
                                         std::unique_ptr<PzDbDatabase>& database,
                                         PzDbDxfProblem* problem) {
  return DrawingReader(text).read(database, problem);
}

Pzen::ErrorStatus pzdbReadDxfDrawing(const std::string& path,
                                     std::unique_ptr<PzDbDatabase>& database,
                                     PzDbDxfProblem* problem) {
  // Done here too, so that the pointer is also null when the file cannot be read and the reader is
  // not reached.
  database.reset();
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // An empty file is not caught here; it goes on as an empty text and fails in the reader for lack
  // of an EOF item.
  if (!file) {
    if (problem)
      *problem = {0, L"the file cannot be read"};
    return Pzen::eFileAccessErr;
  }
  // The temporary string lives until this call returns, which covers the reader's views into it.
  return pzdbReadDxfDrawingText(text.str(), database, problem);
}
