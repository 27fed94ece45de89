// The linear parameter outside an evaluation: its properties and their
// descriptors, the projected deltas, the re-snap of loaded instance data,
// the stretch of chained actions, and its DWG and DXF data.
#include "parameters/linear_parameter.h"

#include "parameters/grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/module/block_nodes.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

namespace {

using Parameter = PzSmartPtr<PzDbBlockLinearParameter>;

class LinearParameter : public RegisteredModuleClasses {
protected:
  static Parameter makeParameter(const PzGePoint3d& base = {0, 0, 0},
                                 const PzGePoint3d& end = {10, 0, 0}) {
    return twoPointParameter<PzDbBlockLinearParameter>(base, end);
  }

  // Gives the name, description, offset and value set non-default values, so that a filer test
  // notices a lost one. The value list leaves out the parameter's own length of 10, which the
  // descriptor test relies on.
  static Parameter filledParameter() {
    Parameter parameter = makeParameter();
    parameter->setDistanceName(L"Width");
    parameter->setDistanceDescription(L"Door width");
    parameter->setOffset(2.5);
    PzDbBlockParamValueSet values;
    values.setMinimum(2.0, true);
    values.setIncrement(0.5, true);
    values.setValueList(PzArray<double>{3.0, 7.0}, true);
    parameter->setValueSet(values);
    return parameter;
  }
};

TEST_F(LinearParameter, PropertiesAndTheirDescriptors) {
  Parameter parameter = filledParameter();
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  parameter->getPropertyDescription(descriptors);
  ASSERT_EQ(descriptors.length(), 2);
  const PzDbBlkParamPropertyDescriptor& distance = descriptors[0];
  EXPECT_EQ(distance.propertyName, PzString(L"Width"));
  EXPECT_EQ(distance.connectionName, PzString(L"UpdatedDistance"));
  EXPECT_EQ(distance.propertyType, 40);
  EXPECT_TRUE(distance.readOnly); // outside any graph
  EXPECT_TRUE(distance.show);
  EXPECT_EQ(distance.description, PzString(L"Door width"));
  EXPECT_TRUE(distance.hasValueList);
  EXPECT_EQ(distance.unitsType, PzDbBlkParamPropertyDescriptor::kDistance);
  // Three values although the list holds two: 3 and 7 come from the list, and 10 is the
  // parameter's own distance from (0, 0, 0) to (10, 0, 0).
  ASSERT_EQ(distance.allowedValues.length(), 3);
  double values[3] = {};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(distance.allowedValues[i].getValue(values[i]), Pzen::eOk);
  EXPECT_EQ(values[0], 3.0);
  EXPECT_EQ(values[1], 7.0);
  EXPECT_EQ(values[2], 10.0);
  const PzDbBlkParamPropertyDescriptor& origin = descriptors[1];
  EXPECT_EQ(origin.propertyName, PzString(L"Origin"));
  EXPECT_EQ(origin.connectionName, PzString(L"Origin"));
  EXPECT_EQ(origin.propertyType, 11);
  EXPECT_FALSE(origin.show);
  EXPECT_TRUE(origin.allowedValues.isEmpty());

  struct Case {
    const char* name;
    // Node ids of the base grip and the end grip, in that order; 0 means there is no grip. The
    // origin becomes writable just when both ids are set.
    PzArray<unsigned> grips;
    bool originReadOnly;
  };
  const Case cases[] = {{"no grips", {0, 0}, true},
                        {"the base grip only", {4, 0}, true},
                        {"the end grip only", {0, 5}, true},
                        {"both grips", {4, 5}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parameter->setGripNodes(c.grips);
    PzArray<PzDbBlkParamPropertyDescriptor> found;
    parameter->getPropertyDescription(found);
    EXPECT_EQ(found[1].readOnly, c.originReadOnly);
  }
}

TEST_F(LinearParameter, PropertyValuesInTheReferencesScale) {
  Parameter parameter = makeParameter({1, 1, 0}, {4, 5, 0});
  const PzGeMatrix3d scaled = PzGeMatrix3d::scaling(2.0);
  // The points differ by (3, 4, 0), so the distance is 5 and the scale of 2 makes it 10. The name
  // is matched without regard to letter case. The origin below is not scaled.
  EXPECT_EQ(parameter->getPropertyValue(L"updateddistance", scaled)->getDouble(), 10.0);
  EXPECT_EQ(parameter->getPropertyValue(L"UpdatedDistance", scaled)->restype(), 40);
  PzSmartPtr<PzResBuf> origin = parameter->getPropertyValue(L"Origin", scaled);
  EXPECT_EQ(origin->restype(), 11);
  EXPECT_EQ(origin->getPoint3d(), PzGePoint3d(1, 1, 0));
  EXPECT_FALSE(parameter->getPropertyValue(L"Distance", scaled));

  // A distance in the reference's units is taken back divided by its scale.
  ASSERT_TRUE(
      parameter->setPropertyValue(L"UpdatedDistance", scaled, PzResBuf::newRb(40, 20.0).get()));
  // 20 divided by 2 is a distance of 10. The direction stays (0.6, 0.8, 0), so from the base point
  // (1, 1, 0) the end lands at (1 + 6, 1 + 8, 0).
  expectNear(parameter->updatedEndPoint(), PzGePoint3d(7, 9, 0));
  EXPECT_TRUE(
      parameter->setPropertyValue(L"Origin", PzResBuf::newRb(11, PzGePoint3d(2, 2, 0)).get()));
  EXPECT_EQ(parameter->definitionBasePoint(), PzGePoint3d(2, 2, 0));
  // The origin is taken under type code 11. A point under code 10 is refused, as is the unknown
  // name after it, and neither attempt moves the base point.
  EXPECT_FALSE(
      parameter->setPropertyValue(L"Origin", PzResBuf::newRb(10, PzGePoint3d(3, 3, 0)).get()));
  EXPECT_FALSE(parameter->setPropertyValue(L"Angle", PzResBuf::newRb(40, 1.0).get()));
  EXPECT_EQ(parameter->definitionBasePoint(), PzGePoint3d(2, 2, 0));
}

TEST_F(LinearParameter, DeltasAreProjectedOntoTheLine) {
  Parameter parameter = makeParameter({0, 0, 0}, {10, 10, 0});
  parameter->setUpdatedBasePoint(PzGePoint3d(2, 0, 0));
  parameter->setUpdatedEndPoint(PzGePoint3d(10, 12, 0));
  auto number = [&](const wchar_t* name) {
    return parameter->getConnectionValue(PzString(name))->getDouble();
  };
  // The line runs at 45 degrees. The base moved by (2, 0), whose part along the line is (1, 1);
  // the end moved by (0, 2), which projects to (1, 1) as well.
  EXPECT_DOUBLE_EQ(number(L"BaseXDelta"), 1.0);
  EXPECT_DOUBLE_EQ(number(L"BaseYDelta"), 1.0);
  EXPECT_DOUBLE_EQ(number(L"EndXDelta"), 1.0);
  EXPECT_DOUBLE_EQ(number(L"EndYDelta"), 1.0);
  // Another letter case reads the plain two-point value.
  EXPECT_DOUBLE_EQ(number(L"endydelta"), 2.0);
  // Coincident current points: the plain values.
  parameter->setEndPoint(PzGePoint3d(0, 0, 0));
  EXPECT_DOUBLE_EQ(number(L"EndYDelta"), 12.0);
}

TEST_F(LinearParameter, LoadedDistanceIsSnappedKeepingTheBasePoint) {
  Parameter saved = makeParameter();
  saved->setUpdatedBasePoint(PzGePoint3d(1, 0, 0));
  saved->setUpdatedEndPoint(PzGePoint3d(8.2, 0, 0));
  PzSmartPtr<PzResBuf> data = saved->saveInstanceData();
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keeping the definition values" : "taking every value");
    Parameter loaded = makeParameter();
    PzDbBlockParamValueSet values;
    // The saved distance is 8.2 - 1 = 7.2, which is nearer to 5 than to 20. The base point stays
    // at x = 1, so the end snaps to x = 6.
    values.setValueList(PzArray<double>{5.0, 20.0}, true);
    loaded->setValueSet(values);
    ASSERT_TRUE(loaded->loadInstanceData(data.get(), keep));
    expectNear(loaded->updatedBasePoint(), PzGePoint3d(1, 0, 0));
    expectNear(loaded->updatedEndPoint(), PzGePoint3d(6, 0, 0));
    // keep decides about the definition: with true the end point stays at 10, with false it
    // follows the snapped end to 6.
    expectNear(loaded->endPoint(), keep ? PzGePoint3d(10, 0, 0) : PzGePoint3d(6, 0, 0));
  }
  // Coincident points are pulled apart along the definition.
  saved->setUpdatedEndPoint(PzGePoint3d(1, 0, 0));
  Parameter loaded = makeParameter();
  PzDbBlockParamValueSet minimum;
  // A saved distance of 0 has no direction of its own. The minimum of 2 is applied along the x
  // direction of the new parameter's definition, which puts the end at 1 + 2 = 3.
  minimum.setMinimum(2.0, true);
  loaded->setValueSet(minimum);
  ASSERT_TRUE(loaded->loadInstanceData(saved->saveInstanceData().get(), false));
  expectNear(loaded->updatedEndPoint(), PzGePoint3d(3, 0, 0));
}

TEST_F(LinearParameter, StretchMovesOnlyTheUpdatedPointsFromTheStartPoint) {
  const PzGeMatrix3d moveRight = PzGeMatrix3d::translation({5, 0, 0});
  const PzGeMatrix3d mirror =
      PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis));
  struct Case {
    const char* name;
    PzDbBlock2PtParameter::ParameterBaseLocation location;
    bool chained;
    PzGeMatrix3d matrix;
    PzGePoint3d updatedEnd;
    PzGePoint3d end;
  };
  // With the start point as base location, stretch leaves the definition end point alone, unless
  // the matrix mirrors and the parameter isn't chained. In the rows named as a transform it moves
  // the end point and the updated end point together: 10 to 15, or 10 to -10.
  const Case cases[] = {
      {"from the start point",
       PzDbBlock2PtParameter::kStartPoint,
       false,
       moveRight,
       {15, 0, 0},
       {10, 0, 0}},
      {"about the midpoint, as a transform",
       PzDbBlock2PtParameter::kMidPoint,
       false,
       moveRight,
       {15, 0, 0},
       {15, 0, 0}},
      {"a mirror, as a transform",
       PzDbBlock2PtParameter::kStartPoint,
       false,
       mirror,
       {-10, 0, 0},
       {-10, 0, 0}},
      {"a mirror of a chained parameter",
       PzDbBlock2PtParameter::kStartPoint,
       true,
       mirror,
       {-10, 0, 0},
       {10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    parameter->setBaseLocation(c.location);
    parameter->setChainActions(c.chained);
    parameter->stretch(c.matrix);
    expectNear(parameter->updatedEndPoint(), c.updatedEnd);
    expectNear(parameter->endPoint(), c.end);
  }
}

// ---------------------------------------------------------------------------
// Filing

TEST_F(LinearParameter, RoundTripsThroughDwgAndDxf) {
  Parameter parameter = filledParameter();
  const std::string written = dxfTextOf(parameter.get());
  // Made without points or names, so a match with the written text can only come from the data
  // read.
  Parameter fromDwg = pzMakeCounted<PzDbBlockLinearParameter>();
  expectDwgRoundTrip(parameter.get(), fromDwg.get(), PzDb::kCopyFiler, nullptr);
  EXPECT_EQ(dxfTextOf(fromDwg.get()), written);
  PzDbAsciiDxfFiler reader(written, nullptr);
  Parameter fromDxf = pzMakeCounted<PzDbBlockLinearParameter>();
  ASSERT_EQ(fromDxf->dxfInFields(&reader), Pzen::eOk);
  EXPECT_EQ(dxfTextOf(fromDxf.get()), written);
  // Equal texts can't reveal an item the writer leaves out, so the value list is compared on the
  // object too.
  EXPECT_EQ(fromDxf->valueSet().valueList(), (PzArray<double>{3.0, 7.0}));
}

TEST_F(LinearParameter, DxfReaderStatusesAndWhatTheyLeave) {
  const std::string before = dxfTextAs<PzDbBlock2PtParameter>(makeParameter().get());
  const std::string marker = "100\nAcDbBlockLinearParameter\n";
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    const wchar_t* name305;
    double offset;
    double increment;
  };
  // The text is read as pairs of a code line and a value line: 143 gives the increment 0.5, 140
  // the offset 1.5 and 305 the name. The value of 307 is an empty line; without it the codes and
  // values after it would change places. Without the marker the 305 item is not taken.
  const Case cases[] = {
      {"items in another order, others skipped",
       marker + "307\n\n96\n4\n143\n0.5\n140\n1.5\n1\nnote\n305\nWidth\n", Pzen::eOk, L"Width", 1.5,
       0.5},
      {"marker only", marker, Pzen::eOk, L"", 0.0, 0.0},
      {"no marker", "305\nWidth\n", Pzen::eBadDxfData, L"", 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = makeParameter();
    PzDbAsciiDxfFiler reader(before + c.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    EXPECT_EQ(read->distanceName(), PzString(c.name305));
    EXPECT_EQ(read->offset(), c.offset);
    EXPECT_EQ(read->valueSet().increment(), c.increment);
  }
}

TEST_F(LinearParameter, DwgReadOfTruncatedDataChangesNothing) {
  // makeParameter is wrapped in a lambda because its default arguments are not part of its type.
  // The source holds Width, 2.5 and a value list, so the checks below fail if a refused read left
  // a part of them behind.
  expectCutSectionsRefused<PzDbBlock2PtParameter>(
      filledParameter().get(), [&] { return makeParameter(); },
      [](const PzDbBlockLinearParameter* read) {
        EXPECT_TRUE(read->distanceName().isEmpty());
        EXPECT_EQ(read->offset(), 0.0);
        EXPECT_FALSE(read->valueSet().useValueList());
      });
}

} // namespace
