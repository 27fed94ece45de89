// Section readers of the element bases and the records they file: a
// malformed value anywhere in a section leaves every field of the section
// as it was (the sections before it, which read whole, keep what they read), and a counted run cut
// short never takes the item that starts what follows it.
#include "framework/section_reader.h"

#include "framework/block_grip.h"
#include "framework/block_parameter.h"
#include "framework/connection_points.h"
#include "framework/value_set.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/module_classes.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// Feeds filed text and binary data to section readers and compares the target's fields before and
// after. Two small classes defined here let the element and parameter base sections be filed
// through concrete objects. The malformed-value test files one object, damages one item of that
// text and reads it into a second object holding other values, with fieldsOf turning state into
// comparable strings. The later tests check that a base part's failure stops the section after it,
// and where a reader stands once a counted run ends early.
class PzDbSectionTestElement : public PzDbBlockElement {
  PZDYN_DECLARE_MEMBERS(PzDbSectionTestElement)
public:
  PzDbSectionTestElement() : PzDbBlockElement(new PzDbBlockElementImpl) {}
};

PZDYN_DEFINE_MEMBERS(PzDbSectionTestElement, L"AcDbSectionTestElement", &PzDbBlockElement::desc,
                     nullptr, 25, 55, pzdyn::ClassKind::kConcrete, L"SECTIONTESTELEMENT",
                     &pzdyn::pseudoConstructor<PzDbSectionTestElement>)

class SectionParamImpl : public PzDbBlockParameterImpl {
public:
  // Answers no component for every grip, since the tests here file the parameter base's own
  // section and do not depend on grips.
  PzDbBlockParameter::ParameterComponent getComponentForGrip(unsigned) const override {
    return PzDbBlockParameter::kNoComponent;
  }
};

class PzDbSectionTestParameter : public PzDbBlockParameter {
  PZDYN_DECLARE_MEMBERS(PzDbSectionTestParameter)
public:
  PzDbSectionTestParameter() : PzDbBlockParameter(new SectionParamImpl) {}
};

PZDYN_DEFINE_MEMBERS(PzDbSectionTestParameter, L"AcDbSectionTestParameter",
                     &PzDbBlockParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"SECTIONTESTPARAMETER", &pzdyn::pseudoConstructor<PzDbSectionTestParameter>)

class SectionReaders : public ::testing::Test {
protected:
  using Classes =
      ClassRegistrations<PzDbEvalExpr, PzDbEvalConnectable, PzDbBlockElement, PzDbBlockParameter,
                         PzDbBlockGrip, PzDbSectionTestElement, PzDbSectionTestParameter>;
  // Registration is done once for the suite and undone at its end, so the two test classes do not
  // stay registered for other suites. The list puts them after the bases whose descriptors they
  // name.
  static void SetUpTestSuite() { Classes::registerAll(); }
  static void TearDownTestSuite() { Classes::deleteAll(); }
};

/// `text` with the value of the first `code` item after the subclass
/// marker `marker` replaced by one that no reader takes as a number.
std::string malformed(const std::string& text, const std::string& marker, int code) {
  // Each 100 item switches the section on or off, so a code that also occurs under another marker
  // is left alone. The expression and element cases both ask for code 99, and only the marker
  // tells which section gets the damage.
  DxfItems items = dxfItemsOf(text);
  bool inSection = false;
  for (auto& [itemCode, value] : items) {
    if (itemCode == 100)
      inSection = value == marker;
    else if (inSection && itemCode == code) {
      // The binding refers into the item list, so this assignment changes the text built on the
      // next line. Returning at once leaves later items with the same code intact.
      value = "x";
      return dxfTextOfItems(items);
    }
  }
  // Without this failure, a marker or code that no longer matches would hand back undamaged text,
  // and the case would no longer test what its name says.
  ADD_FAILURE() << "no item " << code << " in " << marker;
  return text;
}

std::string pointText(const PzGePoint3d& p) {
  // Default stream formatting keeps six significant digits, which is enough for the small whole
  // coordinates used in these tests.
  std::ostringstream out;
  out << "(" << p.x << " " << p.y << " " << p.z << ")";
  return out.str();
}

// The fieldsOf overloads are chosen by the argument's static type, and a conversion to a nearer
// base wins over one to a farther base. Reading the implementation object directly shows the
// stored fields.
std::string fieldsOf(const PzDbEvalExpr* expr) {
  const PzDbImpEvalExpr* impl = implOf<PzDbImpEvalExpr>(expr);
  return "node " + std::to_string(impl->nodeId) + " versions " +
         std::to_string(impl->savedVersion) + "/" + std::to_string(impl->savedMaintenanceVersion) +
         " value type " + std::to_string(expr->value().getType());
}

// Shows the element section's fields only. The node id of the expression part is left out because
// a section read before the damaged one may rightly have changed it.
std::string fieldsOf(const PzDbBlockElement* element) {
  const PzDbBlockElementImpl* impl = implOf<PzDbBlockElementImpl>(element);
  return "name " + impl->name.toUtf8() + " versions " + std::to_string(impl->savedVersion) + "/" +
         std::to_string(impl->savedMaintenanceVersion) + " unk5 " + std::to_string(impl->unk5);
}

std::string fieldsOf(const PzDbBlockGrip* grip) {
  const PzDbBlockGripImpl* impl = implOf<PzDbBlockGripImpl>(grip);
  return "ids " + std::to_string(impl->nodeId1) + "/" + std::to_string(impl->nodeId2) + " at " +
         pointText(impl->location) + pointText(impl->displayLocation) +
         pointText(impl->updatedLocation) + " cycling " + std::to_string(impl->insertionCycling) +
         "/" + std::to_string(impl->insertionCyclingWeight);
}

std::string fieldsOf(const PzDbBlockParameter* parameter) {
  return "show " + std::to_string(parameter->showProperties()) + " chain " +
         std::to_string(parameter->chainActions());
}

// Taking the array by reference keeps its length of two in the type, so the range loop works and
// an array of another size does not compile.
std::string fieldsOf(const PzDbConnectionPoint (&records)[2]) {
  std::string text;
  for (const PzDbConnectionPoint& record : records)
    text += std::to_string(record.nodeId) + ":" + record.sourceName.toUtf8() + " ";
  return text;
}

std::string fieldsOf(const PzDbBlockParamValueSet& set) {
  std::string text = "flags " + std::to_string(set.flags()) + " min " +
                     std::to_string(set.minimum()) + " max " + std::to_string(set.maximum()) +
                     " increment " + std::to_string(set.increment()) + " list";
  for (double value : set.valueList())
    text += " " + std::to_string(value);
  return text;
}

std::string fieldsOf(const PzDbBlockParameter::PropertyInfo& info) {
  std::string text = "count " + std::to_string(info.count);
  for (const PzDbConnectionPoint& record : info.connections)
    text += " " + std::to_string(record.nodeId) + ":" + record.sourceName.toUtf8();
  return text;
}

TEST_F(SectionReaders, MalformedValueMidSectionKeepsEveryField) {
  // Each object holds values of its own; the text a reader gets files other
  // values for every field, and one malformed value after the first items
  // of the section.
  PzSmartPtr<PzDbEvalExpr> expr = pzMakeCounted<PzDbEvalExpr>();
  // Node 5 here against 21 in the filed object: were the reader to store values as it went, the
  // snapshot would show 21.
  implOf<PzDbImpEvalExpr>(expr.get())->nodeId = 5;
  PzSmartPtr<PzDbEvalExpr> filedExpr = pzMakeCounted<PzDbEvalExpr>();
  implOf<PzDbImpEvalExpr>(filedExpr.get())->nodeId = 21;
  implOf<PzDbImpEvalExpr>(filedExpr.get())->savedVersion = 40;

  PzSmartPtr<PzDbSectionTestElement> element = pzMakeCounted<PzDbSectionTestElement>();
  element->setName(L"Kept");
  element->setUnk5(3);
  PzSmartPtr<PzDbSectionTestElement> filedElement = pzMakeCounted<PzDbSectionTestElement>();
  filedElement->setName(L"Filed");
  filedElement->setUnk5(9);

  PzSmartPtr<PzDbBlockGrip> grip = pzMakeCounted<PzDbBlockGrip>();
  grip->setDefinitionPoint(PzGePoint3d(9.0, 9.0, 9.0));
  grip->setUpdatedLocation(PzGePoint3d(8.0, 8.0, 8.0));
  PzSmartPtr<PzDbBlockGrip> filedGrip = pzMakeCounted<PzDbBlockGrip>();
  filedGrip->setNodeId1(3);
  filedGrip->setNodeId2(4);
  filedGrip->setDefinitionPoint(PzGePoint3d(1.0, 2.0, 3.0));
  filedGrip->setInsertionCycling(true);
  filedGrip->setInsertionCyclingWeight(7);

  // This target keeps its constructed state; the filed one sets both flags explicitly, which gives
  // the section something else to store.
  PzSmartPtr<PzDbSectionTestParameter> parameter = pzMakeCounted<PzDbSectionTestParameter>();
  PzSmartPtr<PzDbSectionTestParameter> filedParameter = pzMakeCounted<PzDbSectionTestParameter>();
  filedParameter->setShowProperties(false);
  filedParameter->setChainActions(true);

  PzDbConnectionPoint records[2] = {{1, L"Old0", L"DeltaX", PzDb::kDwgReal},
                                    {2, L"Old1", L"DeltaY", PzDb::kDwgReal}};

  PzDbBlockParamValueSet set;
  // The target starts with minimum 1 and list 2, while its text offers flags 3, minimum 4 and a
  // first list value of 5 before the bad one. Any of these turning up afterwards means a partial
  // store.
  set.setMinimum(1.0, true);
  set.setValueList(PzArray<double>{2.0}, true);

  struct Case {
    const char* name;
    std::string text;
    // Both functions capture the target by reference, so the snapshots before and after the read
    // look at the same object.
    std::function<Pzen::ErrorStatus(PzDbDxfFiler*)> read;
    std::function<std::string()> fields;
  };
  // The first four texts come from filed objects and carry subclass markers. The last two are
  // written out by hand because those helpers read items inside an owner's section. In the
  // connection-point text the first record, 7 and UpdatedX, is complete before the second one's id
  // fails, so not even a whole record may be stored alone.
  const Case cases[] = {
      {"expression", malformed(dxfTextOf(filedExpr.get()), "AcDbEvalExpr", 99),
       [&](PzDbDxfFiler* filer) { return expr->dxfInFields(filer); },
       [&] { return fieldsOf(expr.get()); }},
      {"element", malformed(dxfTextOf(filedElement.get()), "AcDbBlockElement", 99),
       [&](PzDbDxfFiler* filer) { return element->dxfInFields(filer); },
       [&] { return fieldsOf(element.get()); }},
      {"grip", malformed(dxfTextOf(filedGrip.get()), "AcDbBlockGrip", 280),
       [&](PzDbDxfFiler* filer) { return grip->dxfInFields(filer); },
       [&] { return fieldsOf(grip.get()); }},
      {"parameter", malformed(dxfTextOf(filedParameter.get()), "AcDbBlockParameter", 281),
       [&](PzDbDxfFiler* filer) { return parameter->dxfInFields(filer); },
       [&] { return fieldsOf(parameter.get()); }},
      {"connection points", "92\n7\n301\nUpdatedX\n93\nx\n302\nUpdatedY\n",
       [&](PzDbDxfFiler* filer) {
         // The outcome is taken from the filer's status, where the failed number conversion shows.
         pzdyn::dxfInConnectionPoints(filer, records);
         return filer->filerStatus();
       },
       [&] { return fieldsOf(records); }},
      {"value set", "96\n3\n141\n4\n175\n2\n144\n5\n144\nx\n",
       [&](PzDbDxfFiler* filer) { return set.dxfInFieldsHelper(filer, 96, 141, 175, 307); },
       [&] { return fieldsOf(set); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be taken before the read, as the target is the only holder of its old values.
    const std::string before = c.fields();
    PzDbAsciiDxfFiler reader(c.text, nullptr);
    EXPECT_EQ(c.read(&reader), Pzen::eBadDxfData);
    EXPECT_EQ(c.fields(), before);
  }
}

// A section of one counted value, to show what the forms that take the base
// part's status read and write.
struct CountHolder {
  int value = 0;
};

// Shows what a section's data type supplies: construction from the holder, readers that work on
// this copy, and copyInto to store the result. Keeping the reads off the holder is what allows a
// failed read to leave it alone.
struct CountData {
  int value;
  explicit CountData(const CountHolder& holder) : value(holder.value) {}
  void copyInto(CountHolder& holder) const { holder.value = value; }
  void readDwg(PzDbDwgFiler* filer) { value = filer->rdInt32(); }
  // Takes the value only for code 90 and answers eOk for other codes as well, so an unknown item
  // is not an error at this level.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if (code == 90)
      value = wrap.rdInt32();
    return Pzen::eOk;
  }
};

// A base part that did not file stops the class's own section: its status
// is answered, nothing is read or written and the holder keeps its value;
// after a base part that filed, the section is read or written.
TEST(SectionAfterBasePart, OnlyABasePartThatFiledLetsTheSectionFollow) {
  // Serves both as input for the reader and as the exact text the writer must produce.
  const std::string section = "100\nAcDbCount\n90\n7\n";
  struct Case {
    const char* name;
    Pzen::ErrorStatus baseStatus;
  };
  const Case cases[] = {
      {"base filed", Pzen::eOk},
      {"base stream broken", Pzen::eFilerError},
      {"base bad data", Pzen::eBadDxfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool filed = c.baseStatus == Pzen::eOk;

    PzDbMemoryDwgFiler dwg;
    dwg.wrInt32(7);
    // The filer has just been written to, so reading must start again from the front to find the
    // 7.
    dwg.rewind();
    // Starts at 1 so that a value that was read (7) and one that was kept (1) can be told apart.
    CountHolder fromDwg{1};
    EXPECT_EQ(pzdyn::readDwgSection<CountData>(c.baseStatus, &dwg, fromDwg), c.baseStatus);
    EXPECT_EQ(fromDwg.value, filed ? 7 : 1);
    // A position short of the end proves that the 7 was not even consumed when the base part
    // failed.
    EXPECT_EQ(dwg.atEnd(), filed);

    PzDbAsciiDxfFiler dxf(section, nullptr);
    CountHolder fromDxf{1};
    EXPECT_EQ(pzdyn::readDxfSection<CountData>(c.baseStatus, &dxf, L"AcDbCount", fromDxf),
              c.baseStatus);
    EXPECT_EQ(fromDxf.value, filed ? 7 : 1);
    // After a failed base the marker 100 is still the next item; after a good one the section has
    // been read to the end, which gives -1.
    EXPECT_EQ(dxf.nextItem(), filed ? -1 : 100);

    PzDbAsciiDxfFiler dxfOut;
    EXPECT_EQ(pzdyn::writeDxfSection(c.baseStatus, &dxfOut, L"AcDbCount",
                                     [](PzDbDxfFilerWrap& wrap) { wrap.wrInt32(90, 7); }),
              c.baseStatus);
    EXPECT_EQ(dxfOut.text(), filed ? section : "");

    PzDbMemoryDwgFiler dwgOut;
    // The callback only records that it ran, since the question is whether the section's writer is
    // called at all.
    bool wrote = false;
    EXPECT_EQ(pzdyn::writeDwgSection(c.baseStatus, &dwgOut, [&] { wrote = true; }), c.baseStatus);
    EXPECT_EQ(wrote, filed);
  }
}

// A counted run cut short: what it read, and the item the next reader sees.
TEST(DxfCountedRuns, ARunCutShortLeavesTheItemThatStartsWhatFollows) {
  struct Ending {
    const char* name;
    std::string items;
    int nextCode; // -1: the end of the items
  };
  // Markers, object starts and extended data belong to whoever reads next, so they must stay
  // unread. An ordinary item with the wrong code ends the run too but is swallowed: after 40 the
  // reader finds nothing left.
  const Ending endings[] = {
      {"the next subclass marker", "100\nAcDbNext\n", 100},
      {"the next object", "0\nENDSEC\n", 0},
      {"the extended data", "1001\nAPP\n", 1001},
      {"the end of the items", "", -1},
      {"an item of another code, consumed", "40\n1.5\n", -1},
  };
  struct Owner {
    const char* name;
    std::string run; // a count of 3 and one whole entry
    std::function<std::string(PzDbDxfFiler*)> read;
  };
  const Owner owners[] = {
      {"property info", "170\n3\n91\n7\n301\nA\n",
       [](PzDbDxfFiler* filer) {
         PzDbBlockParameter::PropertyInfo info;
         info.dxfIn(filer, 170, 91, 301);
         return fieldsOf(info);
       }},
      {"property info cut inside an entry", "170\n3\n91\n7\n301\nA\n91\n8\n",
       [](PzDbDxfFiler* filer) {
         // The run breaks off after the id 8, before its name. The half entry is dropped, and the
         // count becomes 1, the entries held, not the 3 that was announced.
         PzDbBlockParameter::PropertyInfo info;
         info.dxfIn(filer, 170, 91, 301);
         return fieldsOf(info);
       }},
      {"value set", "175\n3\n144\n7\n",
       [](PzDbDxfFiler* filer) {
         PzDbBlockParamValueSet set;
         EXPECT_EQ(set.dxfInFieldsHelper(filer, 96, 141, 175, 307), Pzen::eOk);
         return fieldsOf(set);
       }},
      {"plain run", "70\n3\n91\n7\n",
       [](PzDbDxfFiler* filer) {
         PzDbDxfFilerWrap wrap(filer);
         // The count must be the current item before rdInt16 takes its value; the run reader then
         // gets that count and looks for items of code 91.
         EXPECT_EQ(wrap.nextItem(), 70);
         std::string read;
         pzdyn::readDxfRun(wrap, wrap.rdInt16(), 91, [&](PzDbDxfFilerWrap& item) {
           read += std::to_string(item.rdInt32()) + " ";
         });
         return read;
       }},
  };
  // Matched to the owners by position, so the two arrays must be changed together. The ending
  // plays no part in the result, which is why one string serves all five.
  const std::string expected[] = {
      "count 1 7:A", "count 1 7:A",
      "flags 0 min 0.000000 max 0.000000 increment 0.000000 list 7.000000", "7 "};
  for (std::size_t o = 0; o < std::size(owners); ++o) {
    for (const Ending& ending : endings) {
      SCOPED_TRACE(std::string(owners[o].name) + ", ended by " + ending.name);
      PzDbAsciiDxfFiler reader(owners[o].run + ending.items, nullptr);
      EXPECT_EQ(owners[o].read(&reader), expected[o]);
      // A count larger than the entries present is tolerated and not reported as bad data.
      EXPECT_EQ(reader.filerStatus(), Pzen::eOk);
      EXPECT_EQ(reader.nextItem(), ending.nextCode);
    }
  }
}

} // namespace
