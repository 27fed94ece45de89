// The alignment parameter: its flag's accessors, the two-point instance
// data it keeps per reference, and the DWG and DXF data of the flag.
#include "parameters/alignment_parameter.h"

#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Parameter = PzSmartPtr<PzDbBlockAlignmentParameter>;
using AlignmentParameter = RegisteredModuleClasses;

// The two end points differ, (4, 0, 0) in the definition and (5, 1, 0) updated, so a test can tell
// which of them an accessor answers.
Parameter makeParameter(bool perpendicular) {
  Parameter parameter = pzMakeCounted<PzDbBlockAlignmentParameter>();
  parameter->setDefinitionEndPoint(PzGePoint3d(4.0, 0.0, 0.0));
  parameter->setUpdatedEndPoint(PzGePoint3d(5.0, 1.0, 0.0));
  parameter->setAlignPerpendicular(perpendicular);
  return parameter;
}

TEST_F(AlignmentParameter, KeepsItsPointsPerReferenceAndHasNoProperties) {
  Parameter parameter = makeParameter(true);
  EXPECT_TRUE(parameter->alignPerpendicular());
  EXPECT_TRUE(implOf<PzDbBlockAlignmentParameterImpl>(parameter.get())->hasInstanceData());
  EXPECT_TRUE(parameter->historyRequired());
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  parameter->getPropertyDescription(descriptors);
  // No properties are described, and the two-point base's are not offered either; setting one by
  // name is therefore refused below.
  EXPECT_TRUE(descriptors.isEmpty());
  EXPECT_FALSE(parameter->setPropertyValue(L"UpdatedDistance", PzResBuf::newRb(40, 2.0).get()));
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), 0xFFFFFFFFu);
  EXPECT_EQ(parameter->evaluate(nullptr), Pzen::eOk);

  // Starts with the flag opposite to that of the saved parameter. If the instance data carried the
  // flag, loading would turn it to true.
  Parameter loaded = makeParameter(false);
  // The saved data passes through a copy filer first, so it is loaded in the form it has after
  // filing and not as the chain that was just built.
  ASSERT_TRUE(
      loaded->loadInstanceData(throughCopyFiler(parameter->saveInstanceData().get()).get(), false));
  EXPECT_EQ(loaded->endPoint(), PzGePoint3d(5.0, 1.0, 0.0));
  EXPECT_FALSE(loaded->alignPerpendicular()); // the flag is the definition's
}

TEST_F(AlignmentParameter, AccessorsOfAnObjectThatCannotBeOpenedAnswerFalseAndKeepTheFlag) {
  PzDbDatabase database;
  PzDbObjectId id;
  {
    Parameter parameter = makeParameter(true);
    ASSERT_EQ(database.addPzDbObject(id, parameter.get()), Pzen::eOk);
  }
  auto reading = pzdbSafeOpen<PzDbBlockAlignmentParameter>(id, PzDb::kForRead);
  // Setting the flag on an object open for read raises nothing, and thrownStatus gives eOk for
  // that. The call simply has no effect, which the next check proves.
  EXPECT_EQ(thrownStatus([&] { reading->setAlignPerpendicular(false); }), Pzen::eOk);
  EXPECT_TRUE(reading->alignPerpendicular());
  // A plain pointer to look at the object once it is closed. The drawing still owns the object, so
  // the pointer stays valid after reading is let go.
  PzDbBlockAlignmentParameter* closed = reading.get();
  reading = nullptr;
  // The stored flag is still true, so this false is the answer for an object that cannot be read
  // and says nothing about the flag.
  EXPECT_FALSE(closed->alignPerpendicular());
}

TEST_F(AlignmentParameter, DwgCarriesTheFlagThroughEveryFiler) {
  for (PzDb::FilerType type : kDwgFilerKinds) {
    SCOPED_TRACE(type);
    for (bool perpendicular : {false, true}) {
      PzDbMemoryDwgFiler filer(type);
      ASSERT_EQ(makeParameter(perpendicular)->dwgOutFields(&filer), Pzen::eOk);
      // The qualified call files only the two-point base's part. Its length shows where the flag's
      // section begins in the full stream, so the cuts below can be placed inside that section.
      PzDbMemoryDwgFiler twoPointPart(type);
      ASSERT_EQ(makeParameter(perpendicular)->PzDbBlock2PtParameter::dwgOutFields(&twoPointPart),
                Pzen::eOk);
      filer.rewind();
      // Starts with the opposite flag, so a reader that never sets it cannot pass by luck.
      Parameter read = makeParameter(!perpendicular);
      ASSERT_EQ(read->dwgInFields(&filer), Pzen::eOk);
      EXPECT_TRUE(filer.atEnd());
      EXPECT_EQ(read->alignPerpendicular(), perpendicular);
      // Cut inside the flag: the reader refuses and keeps its flag.
      for (const std::vector<std::uint8_t>& shortened :
           cutsInsideLastSection(filer, twoPointPart)) {
        PzDbMemoryDwgFiler cut = PzDbMemoryDwgFiler::fromBytes(shortened, type);
        Parameter refused = makeParameter(!perpendicular);
        EXPECT_EQ(refused->dwgInFields(&cut), Pzen::eFilerError);
        EXPECT_EQ(refused->alignPerpendicular(), !perpendicular);
      }
    }
  }
}

TEST_F(AlignmentParameter, DxfSectionAndReader) {
  Parameter written = makeParameter(true);
  // The text up to and including the two-point base's section; the full output must be exactly
  // this with the flag's marker and one 280 group behind it.
  const std::string before = dxfTextAs<PzDbBlock2PtParameter>(written.get());
  EXPECT_EQ(dxfTextOf(written.get()), before + "100\nAcDbBlockAlignmentParameter\n280\n1\n");

  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    bool perpendicular;
  };
  // A value of 2 shows that the flag is a test for non-zero. With the marker alone the flag keeps
  // its initial false and the read still succeeds, but without the marker the 280 group is not
  // accepted.
  const Case cases[] = {
      {"as written", "100\nAcDbBlockAlignmentParameter\n280\n1\n", Pzen::eOk, true},
      {"any non-zero value", "100\nAcDbBlockAlignmentParameter\n280\n2\n", Pzen::eOk, true},
      {"zero", "100\nAcDbBlockAlignmentParameter\n280\n0\n", Pzen::eOk, false},
      {"after another item", "100\nAcDbBlockAlignmentParameter\n300\nnote\n280\n1\n", Pzen::eOk,
       true},
      {"marker only", "100\nAcDbBlockAlignmentParameter\n", Pzen::eOk, false},
      {"no marker", "280\n1\n", Pzen::eBadDxfData, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = pzMakeCounted<PzDbBlockAlignmentParameter>();
    PzDbAsciiDxfFiler reader(dxfTextAs<PzDbBlock2PtParameter>(read.get()) + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(read->alignPerpendicular(), c.perpendicular);
    if (c.status == Pzen::eOk) {
      // Writing out again gives a plain 1 or 0: the section that came in with 2 goes out with 1.
      EXPECT_EQ(dxfItemsOf(dxfTextOf(read.get())).back(),
                (std::pair<int, std::string>(280, c.perpendicular ? "1" : "0")));
    }
  }
}

} // namespace
