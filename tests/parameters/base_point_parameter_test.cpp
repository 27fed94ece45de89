// The base point parameter: how a transform moves its points, and its DWG
// and DXF data, whose updated base point survives even the drawing file.
#include "parameters/base_point_parameter.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using Parameter = PzSmartPtr<PzDbBlockBasepointParameter>;

// Differs from kBase in both x and y, so a reader or a transform that mixes up the two points is
// noticed.
const PzGePoint3d kDefinition(1.0, 2.0, 0.0);
const PzGePoint3d kBase(3.0, 4.0, 0.0);

class BasepointParameter : public RegisteredModuleClasses {
protected:
  /// A parameter drawn at kDefinition with its base point at kBase.
  static Parameter makeParameter() {
    Parameter parameter = pzMakeCounted<PzDbBlockBasepointParameter>();
    // The definition, current and updated points all start at (1, 2, 0). The updated base point is
    // not set and stays at the origin, which is where the transforms below move it from.
    parameter->setDefinitionPoint(kDefinition);
    parameter->setPoint(kDefinition);
    parameter->setUpdatedPoint(kDefinition);
    // Set directly in the implementation object, and basePointOf reads it there too.
    implOf<PzDbBlockBasepointParameterImpl>(parameter.get())->basePoint = kBase;
    return parameter;
  }
  static PzGePoint3d basePointOf(const PzDbBlockBasepointParameter* parameter) {
    return implOf<PzDbBlockBasepointParameterImpl>(parameter)->basePoint;
  }
};

TEST_F(BasepointParameter, TransformMovesTheUpdatedBasePointAndTheOnePointPoints) {
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    // When true, the transform leaves the current point where it is and moves only the updated
    // points.
    bool chainActions;
    PzGePoint3d updatedBase;
    PzGePoint3d updated;
    PzGePoint3d current;
  };
  // The translation adds 5 to x: the updated base goes from the origin to (5, 0, 0) and the
  // updated point from (1, 2, 0) to (6, 2, 0). The quarter turn takes (x, y) to (-y, x), so (1, 2,
  // 0) becomes (-2, 1, 0) while the origin stays.
  const Case cases[] = {
      {"moved", PzGeMatrix3d::translation({5.0, 0.0, 0.0}), false, {5, 0, 0}, {6, 2, 0}, {6, 2, 0}},
      {"moved, chained",
       PzGeMatrix3d::translation({5.0, 0.0, 0.0}),
       true,
       {5, 0, 0},
       {6, 2, 0},
       kDefinition},
      {"rotated a quarter",
       PzGeMatrix3d::rotation(std::numbers::pi / 2, PzGeVector3d::kZAxis),
       false,
       PzGePoint3d::kOrigin,
       {-2, 1, 0},
       {-2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    parameter->setChainActions(c.chainActions);
    ASSERT_EQ(parameter->transformBy(c.matrix), Pzen::eOk);
    // Compared within a tolerance, because the sine and cosine of a rounded pi / 2 leave tiny
    // remainders in the rotated case.
    EXPECT_TRUE(parameter->updatedBasePoint().isEqualTo(c.updatedBase));
    EXPECT_TRUE(parameter->updatedPoint().isEqualTo(c.updated));
    EXPECT_TRUE(parameter->point().isEqualTo(c.current));
    // The base point itself is no target of the transform. It keeps its exact value in every case,
    // so a plain comparison will do.
    EXPECT_EQ(basePointOf(parameter.get()), kBase);
  }
  // A base point parameter has nothing to save per block reference, which is why its updated base
  // point has to travel in its own DWG data.
  EXPECT_FALSE(makeParameter()->hasInstanceData());
}

TEST_F(BasepointParameter, DwgDataCarryTheUpdatedBasePointThroughEveryFiler) {
  for (PzDb::FilerType type : kDwgFilerKinds) {
    SCOPED_TRACE(type);
    Parameter written = makeParameter();
    (void)written->transformBy(PzGeMatrix3d::translation({5.0, 0.0, 0.0}));
    // A default parameter with its points at the origin, so the values checked below can only have
    // come from the stream.
    Parameter read = pzMakeCounted<PzDbBlockBasepointParameter>();
    expectDwgRoundTrip(written.get(), read.get(), type);
    EXPECT_EQ(read->updatedBasePoint(), PzGePoint3d(5.0, 0.0, 0.0));
    EXPECT_EQ(basePointOf(read.get()), kBase);
    // The one-point updated point goes back to the definition point
    // through the drawing file only.
    EXPECT_EQ(read->updatedPoint(),
              type == PzDb::kFileFiler ? kDefinition : PzGePoint3d(6.0, 2.0, 0.0));
  }
}

TEST_F(BasepointParameter, DwgReadCutShortChangesNothingOfTheSection) {
  Parameter written = makeParameter();
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  ASSERT_EQ(written->dwgOutFields(&filer), Pzen::eOk);
  std::vector<std::uint8_t> bytes = filer.bytes();
  bytes.resize(bytes.size() - 8); // inside the updated base point
  PzDbMemoryDwgFiler cut = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kCopyFiler);
  Parameter read = pzMakeCounted<PzDbBlockBasepointParameter>();
  EXPECT_EQ(read->dwgInFields(&cut), Pzen::eFilerError);
  // The base point comes ahead of the cut and was complete in the bytes, yet it is still at the
  // origin and not at (3, 4, 0): the reader takes over the section's values only after the whole
  // section has been read.
  EXPECT_EQ(basePointOf(read.get()), PzGePoint3d::kOrigin);
}

TEST_F(BasepointParameter, DxfSectionAndItsReader) {
  Parameter written = makeParameter();
  (void)written->transformBy(PzGeMatrix3d::translation({5.0, 0.0, 0.0}));
  // Ends with the one-point base's section. It serves twice: as the start of the expected output,
  // and as the valid opening of the text each case reads.
  const std::string before = dxfTextAs<PzDbBlock1PtParameter>(written.get());
  // Codes 1011, 1021 and 1031 are x, y and z of the base point (3, 4, 0), and 1012, 1022 and 1032
  // those of the updated base point, which the translation took from the origin to (5, 0, 0).
  const std::string section = "100\nAcDbBlockBasepointParameter\n1011\n3\n1021\n4\n1031\n0\n"
                              "1012\n5\n1022\n0\n1032\n0\n";
  EXPECT_EQ(dxfTextOf(written.get()), before + section);
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    PzGePoint3d base;
    PzGePoint3d updatedBase;
  };
  // The points may come in either order, and a group of another code such as 70 is passed over. A
  // point missing from the section keeps its default at the origin. Without the marker the groups
  // are not read as this section, and both points stay at the origin.
  const Case cases[] = {
      {"as written", section, Pzen::eOk, kBase, {5, 0, 0}},
      {"reordered, others skipped",
       "100\nAcDbBlockBasepointParameter\n1012\n5\n1022\n0\n1032\n0\n70\n1\n1011\n3\n1021\n4\n"
       "1031\n0\n",
       Pzen::eOk,
       kBase,
       {5, 0, 0}},
      {"updated base only",
       "100\nAcDbBlockBasepointParameter\n1012\n5\n1022\n0\n1032\n0\n",
       Pzen::eOk,
       PzGePoint3d::kOrigin,
       {5, 0, 0}},
      {"no marker", "1011\n3\n1021\n4\n1031\n0\n", Pzen::eBadDxfData, PzGePoint3d::kOrigin,
       PzGePoint3d::kOrigin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = pzMakeCounted<PzDbBlockBasepointParameter>();
    PzDbAsciiDxfFiler reader(before + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    // Checked after a failed read as well, where it shows that the refused groups left no trace in
    // the parameter.
    EXPECT_EQ(basePointOf(read.get()), c.base);
    EXPECT_EQ(read->updatedBasePoint(), c.updatedBase);
  }
}

} // namespace
