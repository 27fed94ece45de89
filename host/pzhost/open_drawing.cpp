// pzhost's open job. The drawing is read whole by the host's DXF reader;
// the references of its layouts are walked in record order and reached
// through the module's tools extension, as a host reaches them: whether
// each is dynamic, its properties and their values. A setting is parsed as the type of each
// property it names before any property changes, and the drawing is saved only when every change
// went through.
#include "open_drawing.h"

#include "pzdb/block_reference.h"
#include "pzdb/block_table.h"
#include "pzdb/database.h"
#include "pzdb/dxf_drawing.h"
#include "pzdb/dyn_blocks_tools.h"
#include "pzdb/services.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Values as text

std::string shortest(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string pointText(const PzGePoint3d& point) {
  return "(" + shortest(point.x) + ", " + shortest(point.y) + ", " + shortest(point.z) + ")";
}

std::string valueText(const PzDbEvalVariant& value) {
  PzSmartPtr<PzResBuf> item = value.toResBuf();
  if (!item)
    return "(none)";
  switch (PzDxfCode::_getType(item->restype())) {
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    return shortest(item->getDouble());
  case PzDxfCode::kBool:
  case PzDxfCode::kInteger8:
  case PzDxfCode::kInteger16:
  case PzDxfCode::kInteger32:
  case PzDxfCode::kInteger64:
    return std::to_string(item->getInt64());
  case PzDxfCode::kPoint:
    return pointText(item->getPoint3d());
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    return "\"" + item->getString().toUtf8() + "\"";
  default:
    return "(type " + std::to_string(item->restype()) + ")";
  }
}

// A number that takes the whole of `text`.
template <class Number> bool parseNumber(std::string_view text, Number& number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size())
    return false;
  if constexpr (std::is_floating_point_v<Number>)
    return std::isfinite(number);
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// "x,y" or "x,y,z", each coordinate a number, with or without parentheses.
bool parsePoint(std::string_view text, PzGePoint3d& point) {
  text = trimmed(text);
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
    text = text.substr(1, text.size() - 2);
  double coordinates[3] = {0, 0, 0};
  int count = 0;
  for (;;) {
    const std::size_t comma = text.find(',');
    if (count == 3 || !parseNumber(trimmed(text.substr(0, comma)), coordinates[count]))
      return false;
    ++count;
    if (comma == std::string_view::npos)
      break;
    text.remove_prefix(comma + 1);
  }
  if (count < 2)
    return false;
  point = PzGePoint3d(coordinates[0], coordinates[1], coordinates[2]);
  return true;
}

template <class Integer> PzSmartPtr<PzResBuf> integerItem(int code, std::string_view text) {
  Integer number = 0;
  return parseNumber(text, number) ? PzResBuf::newRb(code, number) : nullptr;
}

/// `text` as a value of the group code `code`; null when it does not parse
/// as that code's kind, or when values of that kind are not given as text.
PzSmartPtr<PzResBuf> parseValue(int code, std::string_view text) {
  switch (PzDxfCode::_getType(code)) {
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle: {
    double number = 0;
    return parseNumber(text, number) ? PzResBuf::newRb(code, number) : nullptr;
  }
  case PzDxfCode::kBool:
  case PzDxfCode::kInteger8:
    return integerItem<std::int8_t>(code, text);
  case PzDxfCode::kInteger16:
    return integerItem<std::int16_t>(code, text);
  case PzDxfCode::kInteger32:
    return integerItem<std::int32_t>(code, text);
  case PzDxfCode::kInteger64:
    return integerItem<std::int64_t>(code, text);
  case PzDxfCode::kPoint: {
    PzGePoint3d point;
    return parsePoint(text, point) ? PzResBuf::newRb(code, point) : nullptr;
  }
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    return PzResBuf::newRb(code, PzString::fromUtf8(text));
  default:
    return nullptr;
  }
}

const char* typeName(int code) {
  switch (PzDxfCode::_getType(code)) {
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    return "a number";
  case PzDxfCode::kBool:
  case PzDxfCode::kInteger8:
  case PzDxfCode::kInteger16:
  case PzDxfCode::kInteger32:
  case PzDxfCode::kInteger64:
    return "an integer in range";
  case PzDxfCode::kPoint:
    return "a point x,y[,z]";
  default:
    return "a value given as text";
  }
}

// ---------------------------------------------------------------------------
// The drawing's references

struct Reference {
  PzDbObjectId id;
  PzArray<PzDbDynBlockPropertyData> properties;
};

std::string handleOf(const PzDbObjectId& id) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(id.handle().value()));
  return text;
}

std::string recordName(const PzDbObjectId& id) {
  PzSmartPtr<PzDbBlockTableRecord> record = pzdbOpen<PzDbBlockTableRecord>(id, PzDb::kForRead);
  return record ? record->getName().toUtf8() : "?";
}

// 0 for model space, 1 for a paper space, -1 for any other block.
int layoutRank(const PzString& name) {
  if (name.equalsNoCase(L"*Model_Space"))
    return 0;
  std::string text = name.toUtf8();
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.starts_with("*paper_space") ? 1 : -1;
}

// The block references of the drawing's layouts, model space first, each
// layout in record order.
std::vector<PzDbObjectId> layoutReferences(PzDbDatabase& db) {
  std::vector<PzDbObjectId> ids;
  PzSmartPtr<PzDbBlockTable> table = pzdbOpen<PzDbBlockTable>(db.blockTableId(), PzDb::kForRead);
  if (!table)
    return ids;
  std::vector<PzDbObjectId> layouts;
  for (const PzDbObjectId& recordId : table->recordIds()) {
    PzSmartPtr<PzDbBlockTableRecord> record =
        pzdbOpen<PzDbBlockTableRecord>(recordId, PzDb::kForRead);
    const int rank = record && !record->isErased() ? layoutRank(record->getName()) : -1;
    if (rank >= 0)
      layouts.insert(rank == 0 ? layouts.begin() : layouts.end(), recordId);
  }
  for (const PzDbObjectId& layoutId : layouts) {
    PzSmartPtr<PzDbBlockTableRecord> layout =
        pzdbOpen<PzDbBlockTableRecord>(layoutId, PzDb::kForRead);
    for (auto walk = layout->newIterator(); !walk->done(); walk->step())
      if (PzSmartPtr<PzDbEntity> entity = walk->entity(); PzDbBlockReference::cast(entity.get()))
        ids.push_back(walk->objectId());
  }
  return ids;
}

// Prints one reference: its handle, position, the block it shows, whether
// it is dynamic and the properties it has.
void listReference(DynBlocksTools* tools, Reference& reference) {
  PzSmartPtr<PzDbBlockReference> object =
      pzdbOpen<PzDbBlockReference>(reference.id, PzDb::kForRead);
  if (!object)
    return;
  const PzDbObjectId shown = object->blockTableRecord();
  const PzGePoint3d position = object->position();
  object = nullptr;
  std::printf("reference %s at %s shows block %s", handleOf(reference.id).c_str(),
              pointText(position).c_str(), recordName(shown).c_str());
  // A reference the module lists properties for is dynamic whatever the
  // tools extension's own test answers.
  reference.properties = PzArray<PzDbDynBlockPropertyData>();
  const bool listed = tools->getBlockProperties(reference.id, reference.properties, false);
  std::printf(listed || tools->isDynamicBlock(reference.id) ? ", dynamic\n" : ", not dynamic\n");
  for (const PzDbDynBlockPropertyData& property : reference.properties) {
    std::string allowed;
    for (const PzDbEvalVariant& value : property.allowedValues)
      allowed += (allowed.empty() ? "" : ", ") + valueText(value);
    std::printf("  %s = %s  allowed: %s%s\n", property.propertyName.toUtf8().c_str(),
                valueText(tools->getPropertyValue(property)).c_str(),
                allowed.empty() ? "any" : allowed.c_str(), property.readOnly ? "  read-only" : "");
  }
}

Pzen::ErrorStatus listReferences(DynBlocksTools* tools, std::vector<Reference>& references) {
  return pzStatusOf([&] {
    for (Reference& reference : references)
      listReference(tools, reference);
    return Pzen::eOk;
  });
}

// ---------------------------------------------------------------------------
// The setting

struct Change {
  const PzDbDynBlockPropertyData* property;
  PzDbEvalVariant value;
};

// Every property of the dynamic references named `name`, with `text`
// parsed as its type. False, with the reason on stderr, when no reference
// has the property, or when the text does not parse for one of them.
bool planChanges(const std::vector<Reference>& references, const PzString& name,
                 std::string_view text, std::vector<Change>& changes) {
  for (const Reference& reference : references)
    for (const PzDbDynBlockPropertyData& property : reference.properties) {
      if (!property.propertyName.equalsNoCase(name))
        continue;
      PzSmartPtr<PzResBuf> value = parseValue(property.propertyType, text);
      if (!value) {
        std::fprintf(stderr, "pzhost: %s of reference %s takes %s, not \"%.*s\"\n",
                     property.propertyName.toUtf8().c_str(), handleOf(reference.id).c_str(),
                     typeName(property.propertyType), static_cast<int>(text.size()), text.data());
        return false;
      }
      changes.push_back({&property, PzDbEvalVariant(value.get())});
    }
  if (changes.empty())
    std::fprintf(stderr, "pzhost: no dynamic reference has the property %s\n",
                 name.toUtf8().c_str());
  return !changes.empty();
}

// Sets each planned value; a reference that holds the value already is
// left as it is (the module refuses a write that changes nothing). False,
// with the reason on stderr, at the first write the module refuses.
bool applyChanges(DynBlocksTools* tools, const std::vector<Change>& changes) {
  for (const Change& change : changes) {
    const PzDbDynBlockPropertyData& property = *change.property;
    const std::string what =
        property.propertyName.toUtf8() + " of reference " + handleOf(property.blockReferenceId);
    bool holds = false;
    const Pzen::ErrorStatus status = pzStatusOf([&] {
      holds = tools->getPropertyValue(property) == change.value;
      return holds ? Pzen::eOk : tools->setPropertyValue(property, change.value);
    });
    if (holds) {
      std::printf("%s is %s already\n", what.c_str(), valueText(change.value).c_str());
      continue;
    }
    std::printf("set %s to %s: %s\n", what.c_str(), valueText(change.value).c_str(),
                Pzen::statusName(status));
    if (status != Pzen::eOk) {
      std::fprintf(stderr, "pzhost: %s refused %s (%s); nothing is saved\n", what.c_str(),
                   valueText(change.value).c_str(), Pzen::statusName(status));
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The job

int openFailure(const std::string& path, Pzen::ErrorStatus status, const PzDbDxfProblem& problem) {
  std::fprintf(stderr, "pzhost: cannot open %s: %s", path.c_str(), Pzen::statusName(status));
  if (problem.line > 0)
    std::fprintf(stderr, " at line %d", problem.line);
  if (!problem.message.isEmpty())
    std::fprintf(stderr, ": %s", problem.message.toUtf8().c_str());
  std::fputc('\n', stderr);
  return 1;
}

// NAME=VALUE set on every dynamic reference that has NAME, or nothing when
// one of them cannot take VALUE.
bool applySetting(DynBlocksTools* tools, const std::vector<Reference>& references,
                  const std::string& setting) {
  const std::size_t equals = setting.find('=');
  std::vector<Change> changes;
  return planChanges(references, PzString::fromUtf8(setting.substr(0, equals)),
                     std::string_view(setting).substr(equals + 1), changes) &&
         applyChanges(tools, changes);
}

// Lists, sets and saves with `db` as the working drawing.
int runOn(const OpenJob& job, PzDbDatabase& db) {
  auto* tools =
      static_cast<DynBlocksTools*>(PzDbBlockReference::desc()->getX(DynBlocksTools::desc()));
  if (!tools) {
    std::fprintf(stderr, "pzhost: the module gives block references no tools extension\n");
    return 1;
  }
  std::vector<Reference> references;
  for (const PzDbObjectId& id : layoutReferences(db))
    references.push_back({id, {}});
  Pzen::ErrorStatus status = listReferences(tools, references);
  if (status == Pzen::eOk && job.setting) {
    if (!applySetting(tools, references, *job.setting))
      return 1;
    status = listReferences(tools, references);
  }
  if (status != Pzen::eOk) {
    std::fprintf(stderr, "pzhost: reading the references failed: %s\n", Pzen::statusName(status));
    return 1;
  }
  // A setting saves over the opened file unless --save names another.
  const std::optional<std::string> output = job.output    ? job.output
                                            : job.setting ? job.input
                                                          : std::nullopt;
  if (!output)
    return 0;
  if ((status = pzdbWriteDxfDrawing(&db, *output)) != Pzen::eOk) {
    std::fprintf(stderr, "pzhost: cannot save %s: %s\n", output->c_str(), Pzen::statusName(status));
    return 1;
  }
  std::printf("saved %s\n", output->c_str());
  return 0;
}

// The references' cached contexts hold module objects; they go before the
// drawing does.
void dropContexts(PzDbDatabase& db) {
  for (const PzDbObjectId& id : layoutReferences(db))
    if (PzSmartPtr<PzDbBlockReference> reference =
            pzdbOpen<PzDbBlockReference>(id, PzDb::kForWrite))
      reference->clearCachedRepresentationContext();
}

} // namespace

bool takeOpenArgument(int argc, char** argv, int& i, OpenJob& job) {
  if (i + 1 >= argc)
    return false;
  std::optional<std::string>* value = nullptr;
  if (std::strcmp(argv[i], "--open") == 0) {
    value = &job.input;
  } else if (std::strcmp(argv[i], "--set") == 0) {
    value = &job.setting;
  } else if (std::strcmp(argv[i], "--save") == 0) {
    value = &job.output;
  } else {
    return false;
  }
  job.repeated = job.repeated || value->has_value();
  *value = argv[++i];
  return true;
}

std::string openJobProblem(const OpenJob& job, bool outputNamed) {
  if (job.repeated)
    return "--open, --set and --save are given once each";
  if (!job.input)
    return job.setting || job.output ? "--set and --save need --open FILE" : "";
  if (outputNamed)
    return "--open reads FILE; name the file to write with --save";
  if (job.setting && job.setting->find('=') == std::string::npos)
    return "--set takes NAME=VALUE";
  if (job.setting && job.setting->front() == '=')
    return "--set needs a property name before =";
  return "";
}

int runOpenJob(const OpenJob& job) {
  std::unique_ptr<PzDbDatabase> db;
  PzDbDxfProblem problem;
  const Pzen::ErrorStatus status = pzdbReadDxfDrawing(*job.input, db, &problem);
  if (status != Pzen::eOk)
    return openFailure(*job.input, status, problem);
  pzdbHostApplicationServices()->setWorkingDatabase(db.get());
  const int code = runOn(job, *db);
  dropContexts(*db);
  pzdbHostApplicationServices()->setWorkingDatabase(nullptr);
  return code;
}
