// The constraint parameters: the constrained distance or angle and the
// origin read and set through the parameter interface (names case-blind,
// distances scaled by the block transform), the two-point instance data
// every reference keeps, and the DWG and DXF data of the seven classes.
#include "parameters/constraint_parameters.h"

#include "pzdb/database.h"
#include "pzdb/dictionary.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/made_by_factory.h"
#include "support/module/block_nodes.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

using Parameter = PzSmartPtr<PzDbBlockConstraintParameter>;
using LinearImpl = KuDbBlockLinearConstraintParameterImpl;
using AngularImpl = PzDbBlockAngularConstraintParameterImpl;

/// A class of the family: its factory, the marker of the section it files
/// after the constraint section, and whether that is the angular one.
struct ClassCase {
  // `marker` is the last marker the class files. With `afterLinear` set, the labels and the value
  // set come before it under the linear marker; otherwise they follow it. `angular` selects the
  // section with the two auxiliary points and the flag. The two flags are not set together in any
  // row.
  const char* name;
  Parameter (*make)();
  const char* marker;
  bool angular = false;
  bool afterLinear = false; // the marker alone, after the linear section
};

// Turns the pointer to the concrete class into the family's common pointer type, so that every
// factory has the same signature and fits ClassCase::make.
template <class T> Parameter make() {
  return madeByFactory<T>();
}

// The order is part of the contract, because tests below pick classes by index: 0 linear, 1
// horizontal, 2 vertical, 3 aligned, 4 angular, 5 diametric, 6 radial. Add new classes at the end,
// or the indexed cases will silently test another class.
const ClassCase kClasses[] = {
    {"linear", &make<PzDbBlockLinearConstraintParameter>, "AcDbBlockLinearConstraintParameter"},
    {"horizontal", &make<PzDbBlockHorizontalConstraintParameter>,
     "AcDbBlockHorizontalConstraintParameter", false, true},
    {"vertical", &make<PzDbBlockVerticalConstraintParameter>,
     "AcDbBlockVerticalConstraintParameter", false, true},
    {"aligned", &make<PzDbBlockAlignedConstraintParameter>, "AcDbBlockAlignedConstraintParameter",
     false, true},
    {"angular", &make<PzDbBlockAngularConstraintParameter>, "AcDbBlockAngularConstraintParameter",
     true},
    {"diametric", &make<PzDbBlockDiametricConstraintParameter>,
     "AcDbBlockDiametricConstraintParameter"},
    {"radial", &make<PzDbBlockRadialConstraintParameter>, "AcDbBlockRadialConstraintParameter"},
};

/// Everything the classes file of their own, read out of the implementation.
struct Filed {
  // A snapshot that owns its data, so it stays valid after the parameter it was read from is gone;
  // several tests take it from a temporary object.
  PzDbObjectId constraintId;
  std::wstring name;
  std::wstring description;
  double offset = 0.0;
  std::int32_t flags = 0;
  double minimum = 0.0, maximum = 0.0, increment = 0.0;
  std::vector<double> valueList;
  PzGePoint3d auxiliaryPoint1, auxiliaryPoint2;
  bool auxiliaryFlag = false;
  // Compares member by member, the doubles exactly. That works because the tests fill in values
  // such as 0.5, 1 and 9, which binary doubles and DXF text both hold without rounding.
  bool operator==(const Filed&) const = default;
};

// A template because the linear and angular implementations are reached through separate types
// that have members of the same names. `filed` must be fresh: the listed values are appended, not
// replaced.
template <class Impl> void readLabels(const Impl& impl, Filed& filed) {
  filed.name = impl.name.c_str();
  filed.description = impl.description.c_str();
  filed.offset = impl.offset;
  // Packs the four rules into the bits that DXF code 96 carries: 1 minimum, 2 maximum, 4
  // increment, 8 value list. The filled parameter uses all but the increment, which gives 1 + 2 +
  // 8 = 11.
  filed.flags = (impl.valueSet.useMinimum() ? 1 : 0) | (impl.valueSet.useMaximum() ? 2 : 0) |
                (impl.valueSet.useIncrement() ? 4 : 0) | (impl.valueSet.useValueList() ? 8 : 0);
  filed.minimum = impl.valueSet.minimum();
  filed.maximum = impl.valueSet.maximum();
  filed.increment = impl.valueSet.increment();
  for (double value : impl.valueSet.valueList())
    filed.valueList.push_back(value);
}

// Reads the constraint id through the common base and lets the casts decide which labels exist.
// The linear branch also serves the aligned, diametric and radial constraints, which share that
// implementation. A class on a further implementation needs a branch here and in filledParameter,
// or its labels stay at their defaults in both.
Filed filedOf(const PzDbBlockConstraintParameter* parameter) {
  Filed filed;
  const auto* impl = implOf<PzDbBlockConstraintParameterImpl>(parameter);
  filed.constraintId = impl->constraintId;
  if (const auto* linear = dynamic_cast<const LinearImpl*>(impl))
    readLabels(*linear, filed);
  if (const auto* angular = dynamic_cast<const AngularImpl*>(impl)) {
    readLabels(*angular, filed);
    filed.auxiliaryPoint1 = angular->auxiliaryPoint1;
    filed.auxiliaryPoint2 = angular->auxiliaryPoint2;
    filed.auxiliaryFlag = angular->auxiliaryFlag;
  }
  return filed;
}

// Leaves the increment unset on purpose of contrast: the filed flags then have a gap at bit 4, and
// the increment is filed as 0 between values that are set. The second argument of each setter
// switches the rule on along with its value.
template <class Impl> void fillLabels(Impl& impl) {
  impl.name = L"Gap";
  impl.description = L"Gap between the jambs";
  impl.offset = 0.5;
  impl.valueSet.setMinimum(1.0, true);
  impl.valueSet.setMaximum(9.0, true);
  impl.valueSet.setValueList(PzArray<double>{2.0, 4.0}, true);
}

/// A parameter of the case's class with every filed field set.
Parameter filledParameter(const ClassCase& c, const PzDbObjectId& constraintId) {
  // `constraintId` should name an object in the database that the filers use, since it is filed as
  // a handle and has to resolve to the same id when read back.
  Parameter parameter = c.make();
  // Gives the two-point part a value of its own as well, so the DWG round trip can check that the
  // inherited data comes through together with the sections of the class.
  parameter->setDefinitionEndPoint(PzGePoint3d(4.0, 0.0, 0.0));
  auto* impl = implOf<PzDbBlockConstraintParameterImpl>(parameter.get());
  impl->constraintId = constraintId;
  if (auto* linear = dynamic_cast<LinearImpl*>(impl))
    fillLabels(*linear);
  if (auto* angular = dynamic_cast<AngularImpl*>(impl)) {
    fillLabels(*angular);
    angular->auxiliaryPoint1 = PzGePoint3d(1.0, 2.0, 0.0);
    angular->auxiliaryPoint2 = PzGePoint3d(-1.0, 3.0, 0.5);
    angular->auxiliaryFlag = true;
  }
  return parameter;
}

/// The DXF items the filled parameter writes after the two-point part.
DxfItems filledSections(const ClassCase& c, const PzDbObjectId& constraintId) {
  const DxfItems constraint = {{100, "AcDbBlockConstraintParameter"},
                               {330, dxfHandleText(constraintId)}};
  const DxfItems labels = {{305, "Gap"}, {306, "Gap between the jambs"}};
  // The 11 under 96 is 1 + 2 + 8 for minimum, maximum and value list. The count under 175 is 2,
  // and one 144 item follows for each listed value, 2 and 4. This must agree with fillLabels.
  const DxfItems valueSet = {{307, ""},  {96, "11"}, {141, "1"}, {142, "9"},
                             {143, "0"}, {175, "2"}, {144, "2"}, {144, "4"}};
  // The angular section puts its two points between the labels and the offset, and its flag (280)
  // between the offset and the value set, so it cannot share the linear layout.
  if (c.angular)
    return joined({constraint,
                   {{100, c.marker}},
                   labels,
                   {{1011, "1"}, {1021, "2"}, {1031, "0"}},
                   {{1012, "-1"}, {1022, "3"}, {1032, "0.5"}},
                   {{140, "0.5"}, {280, "1"}},
                   valueSet});
  // Horizontal, vertical and aligned file these items under the linear marker; linear, diametric
  // and radial file them under their own.
  const DxfItems linear =
      joined({{{100, c.afterLinear ? "AcDbBlockLinearConstraintParameter" : c.marker}},
              labels,
              {{140, "0.5"}},
              valueSet});
  if (c.afterLinear)
    return joined({constraint, linear, {{100, c.marker}}});
  return joined({constraint, linear});
}

// Supplies a database with one object in it, whose id the filled parameters use as their
// constraint. Each test gets its own database.
class ConstraintParameter : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    // A plain Xrecord is enough, because the tests compare the constraint's id and do not look at
    // the object behind it. The assertion in SetUp keeps the test body from running with a null
    // id, with which a lost reference would go unnoticed.
    auto constraint = pzMakeCounted<PzDbXrecord>();
    ASSERT_EQ(m_db.addPzDbObject(m_constraintId, constraint.get()), Pzen::eOk);
  }

  PzDbDatabase m_db;
  PzDbObjectId m_constraintId;
};

// ---------------------------------------------------------------------------
// Filing

TEST_F(ConstraintParameter, EveryClassRoundTripsThroughDwgAndDxf) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const Parameter filed = filledParameter(c, m_constraintId);
    const Filed expected = filedOf(filed.get());
    // Guards the test itself: if the filled state equalled the default one, a reader that did
    // nothing would pass the comparisons below.
    ASSERT_NE(expected, filedOf(c.make().get()));
    // Each filer kind gets a fresh object to read into, so data left by one kind cannot hide a
    // field that the next one drops.
    for (PzDb::FilerType type : kDwgFilerKinds) {
      SCOPED_TRACE(type);
      const Parameter read = c.make();
      expectDwgRoundTrip(filed.get(), read.get(), type, &m_db);
      EXPECT_EQ(filedOf(read.get()), expected);
      // Asked through the public interface as well. The name is filed twice, by the element part
      // and under 305, and both lead to the same name.
      EXPECT_EQ(read->name(), PzString(L"Gap"));
      EXPECT_EQ(read->definitionEndPoint(), PzGePoint3d(4.0, 0.0, 0.0));
    }
    const std::string text = dxfTextOf(filed.get());
    // Files the same object as its two-point base, which yields the text up to the end of that
    // part. The full text must begin with it; the assertion has to come before the cut below,
    // which takes this length as its start.
    const std::string twoPoint = dxfTextAs<PzDbBlock2PtParameter>(filed.get());
    ASSERT_EQ(text.substr(0, twoPoint.size()), twoPoint);
    EXPECT_EQ(dxfItemsOf(text.substr(twoPoint.size())), filledSections(c, m_constraintId));
    // The reader needs the database to turn the handle under 330 back into an object id.
    PzDbAsciiDxfFiler reader(text, &m_db);
    const Parameter read = c.make();
    ASSERT_EQ(read->dxfInFields(&reader), Pzen::eOk);
    EXPECT_EQ(filedOf(read.get()), expected);
    EXPECT_EQ(read->name(), PzString(L"Gap"));
  }
}

TEST_F(ConstraintParameter, DxfReadersRequireEveryMarkerAndKeepWhatTheyHeld) {
  // Each marker of the class's own sections in turn left out: the reader
  // answers eBadDxfData, the sections before it read, the rest is kept.
  enum Read { kNothing, kConstraintSection, kEverySection };
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const Parameter filled = filledParameter(c, m_constraintId);
    const std::string text = dxfTextOf(filled.get());
    // Pairs each marker with what has already been read when the reader misses it. Sections are
    // read in the order of filing, so a missing constraint marker leaves nothing of them, and a
    // missing second marker leaves the constraint id.
    std::vector<std::pair<std::string, Read>> omissions = {
        {"AcDbBlockConstraintParameter", kNothing}};
    if (c.afterLinear) {
      omissions.push_back({"AcDbBlockLinearConstraintParameter", kConstraintSection});
      // The last marker has no data after it. When it is missing everything has been read, yet the
      // answer must still be eBadDxfData.
      omissions.push_back({c.marker, kEverySection});
    } else {
      omissions.push_back({c.marker, kConstraintSection});
    }
    for (const auto& [marker, read] : omissions) {
      SCOPED_TRACE(marker);
      // Both the code line and the value line are removed. Dropping one of them would shift every
      // later pair of code and value, and the test would then fail for another reason than the
      // missing marker.
      const std::string item = "100\n" + marker + "\n";
      const std::size_t at = text.find(item);
      ASSERT_NE(at, std::string::npos);
      std::string broken = text;
      broken.erase(at, item.size());
      PzDbAsciiDxfFiler reader(broken, &m_db);
      const Parameter parameter = c.make();
      EXPECT_EQ(parameter->dxfInFields(&reader), Pzen::eBadDxfData);
      // Unless every section was read, the expectation starts from a fresh object: what the reader
      // did not reach has to keep its default.
      Filed expected = read == kEverySection ? filedOf(filled.get()) : filedOf(c.make().get());
      expected.name = L"Gap"; // the element part's
      // The constraint section comes before the marker left out, so its id is the one field of
      // these sections that has arrived.
      if (read == kConstraintSection)
        expected.constraintId = m_constraintId;
      EXPECT_EQ(filedOf(parameter.get()), expected);
    }
  }
}

TEST_F(ConstraintParameter, DxfSectionsReadTheirItemsInAnyOrder) {
  // Takes the leading parts from a fresh object, so the reader gets a valid beginning and the
  // section written by hand can follow it directly.
  const std::string twoPointPart = [] {
    Parameter fresh = madeByFactory<PzDbBlockAngularConstraintParameter>();
    return dxfTextAs<PzDbBlock2PtParameter>(fresh.get());
  }();
  // The items come in another order than the writer's: flag first, name last. The value set is
  // partial, with 96 as 1 for a minimum of 0.25 and no count or list. Left out altogether are the
  // constraint handle (330) and the first auxiliary point (1011).
  const std::string section = "100\nAcDbBlockConstraintParameter\n"
                              "100\nAcDbBlockAngularConstraintParameter\n"
                              "280\n2\n"    // non-zero reads as true
                              "999\nnote\n" // a code the section does not know
                              "307\n\n96\n1\n141\n0.25\n"
                              "1012\n5\n1022\n6\n1032\n7\n"
                              "140\n1.5\n306\nTurn\n305\nAngle\n";
  PzDbAsciiDxfFiler reader(twoPointPart + section, &m_db);
  Parameter read = madeByFactory<PzDbBlockAngularConstraintParameter>();
  ASSERT_EQ(read->dxfInFields(&reader), Pzen::eOk);
  const auto* impl = implOf<AngularImpl>(read.get());
  EXPECT_TRUE(impl->auxiliaryFlag);
  EXPECT_EQ(impl->auxiliaryPoint2, PzGePoint3d(5.0, 6.0, 7.0));
  // No 1011 items were in the text, so the point stays at the origin; the same goes for the
  // constraint id checked last, which stays null without a 330.
  EXPECT_EQ(impl->auxiliaryPoint1, PzGePoint3d());
  EXPECT_TRUE(impl->valueSet.useMinimum());
  EXPECT_DOUBLE_EQ(impl->valueSet.minimum(), 0.25);
  EXPECT_DOUBLE_EQ(impl->offset, 1.5);
  EXPECT_EQ(impl->description, PzString(L"Turn"));
  EXPECT_EQ(read->name(), PzString(L"Angle"));
  EXPECT_TRUE(impl->constraintId.isNull());
}

TEST_F(ConstraintParameter, DwgDataCutShortChangesNothing) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const Parameter filed = filledParameter(c, m_constraintId);
    // The sections before the cut read whole: the element's name and the
    // constraint.
    Filed kept = filedOf(c.make().get());
    // The id comes from the constraint section, which is complete before the cut. Description,
    // offset, value set and auxiliary data stay at their defaults, so the reader must take in the
    // whole of the cut section before it stores any of it.
    kept.constraintId = m_constraintId;
    kept.name = L"Gap";
    // The callback gets the object after a refused read. It compares the full snapshot, so a
    // single field stored too early makes the test fail.
    expectCutSectionsRefused<PzDbBlockConstraintParameter>(
        filed.get(), c.make,
        [&](const PzDbBlockConstraintParameter* read) { EXPECT_EQ(filedOf(read), kept); },
        PzDb::kCopyFiler, &m_db);
  }
}

// ---------------------------------------------------------------------------
// Properties

/// A parameter of the case's class from (1,1) to (4,5) (distance 5), its
/// current and updated points on the definition points.
Parameter placedParameter(const ClassCase& c) {
  Parameter parameter = c.make();
  // The offsets of 3 in x and 4 in y give a distance of 5, so the horizontal, vertical and
  // straight measurements are three different numbers and a class that measures along the wrong
  // axis is caught.
  placeTwoPoints(*parameter, {1.0, 1.0, 0.0}, {4.0, 5.0, 0.0});
  return parameter;
}

double realOf(const PzSmartPtr<PzResBuf>& value) {
  EXPECT_TRUE(value);
  // EXPECT_TRUE records the failure but does not stop the function, so a null value has to be
  // caught before it is used. The -1 matches no distance or angle that the tests expect, so the
  // caller's comparison fails too.
  if (!value)
    return -1.0;
  EXPECT_EQ(value->restype(), 40);
  return value->getDouble();
}

// An empty list of descriptors does not mean that there is no state: the updated points still have
// to be saved for each reference.
TEST_F(ConstraintParameter, DescribesNoPropertyAndKeepsTheTwoPointInstanceData) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const Parameter parameter = placedParameter(c);
    PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
    parameter->getPropertyDescription(descriptors);
    EXPECT_TRUE(descriptors.isEmpty());
    EXPECT_TRUE(parameter->hasInstanceData());
    parameter->setUpdatedEndPoint(PzGePoint3d(7.0, 1.0, 0.0));
    const Parameter loaded = placedParameter(c);
    // Sends the saved data through a copy filer before it is loaded, so the test covers its filing
    // as well as the save and load.
    ASSERT_TRUE(loaded->loadInstanceData(
        throughCopyFiler(parameter->saveInstanceData().get()).get(), true));
    EXPECT_EQ(loaded->updatedEndPoint(), PzGePoint3d(7.0, 1.0, 0.0));
    // The updated end moves to (7,1), while the current end stays where placedParameter put it:
    // loading does not commit the point.
    EXPECT_EQ(loaded->endPoint(), PzGePoint3d(4.0, 5.0, 0.0));
  }
}

TEST_F(ConstraintParameter, DistanceIsMeasuredAlongTheConstrainedAxisAndScaled) {
  struct Case {
    const char* name;
    const ClassCase& cls;
    double blockScale;
    double distance;   // world units
    double connection; // what actions read of "UpdatedDistance", block units
  };
  // The property is the block distance times the scale, the connection value is the distance
  // unscaled. Horizontal at scale 2: the x offset is 3, so the property reads 6 and the connection
  // 3. Aligned at 0.5: 5 becomes 2.5, and the connection stays 5.
  const Case cases[] = {
      {"linear", kClasses[0], 1.0, 5.0, 5.0},
      {"linear at scale 2", kClasses[0], 2.0, 10.0, 5.0},
      {"horizontal", kClasses[1], 1.0, 3.0, 3.0},
      {"horizontal at scale 2", kClasses[1], 2.0, 6.0, 3.0},
      {"vertical", kClasses[2], 1.0, 4.0, 4.0},
      {"aligned", kClasses[3], 0.5, 2.5, 5.0},
      {"diametric", kClasses[5], 1.0, 5.0, 5.0},
      {"radial", kClasses[6], 2.0, 10.0, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parameter parameter = placedParameter(c.cls);
    const PzGeMatrix3d transform = PzGeMatrix3d::scaling(c.blockScale);
    EXPECT_DOUBLE_EQ(realOf(parameter->getPropertyValue(L"UpdatedDistance", transform)),
                     c.distance);
    EXPECT_DOUBLE_EQ(realOf(parameter->getPropertyValue(L"updateddistance", transform)),
                     c.distance);
    EXPECT_DOUBLE_EQ(realOf(parameter->getConnectionValue(PzString(L"UpdatedDistance"))),
                     c.connection);
    // A distance constraint has no angle, and names are matched in full apart from case:
    // "Distance" is not short for "UpdatedDistance". Both answer with null.
    EXPECT_EQ(parameter->getPropertyValue(L"UpdatedAngle", transform), nullptr);
    EXPECT_EQ(parameter->getPropertyValue(L"Distance", transform), nullptr);
  }
}

TEST_F(ConstraintParameter, SettingTheDistanceMovesTheUpdatedEnd) {
  struct Case {
    const char* name;
    const ClassCase& cls;
    // Decides the direction where the updated points cannot: for a linear constraint whose updated
    // end lies on the base, and for the sign of a horizontal or vertical one.
    PzGePoint3d definitionEnd;
    PzGePoint3d updatedEnd; // before the set; the base stays at (1,1)
    double blockScale;
    double value;
    PzGePoint3d end; // after it
  };
  const PzGePoint3d drawnEnd(4.0, 5.0, 0.0);
  // The value is divided by the scale and laid off from the base (1,1). Linear, 10: the direction
  // (3,4)/5 times 10 is (6,8), which ends at (7,9). Horizontal, 7 at scale 2: 1 + 3.5 = 4.5, with
  // y kept at 5. Drawn leftwards, the definition end at x = -2 lies left of the base, so 7 leads
  // to 1 - 7 = -6 although the updated end was on the right. Drawn downwards, 2 leads to y = 1 - 2
  // = -1.
  const Case cases[] = {
      {"linear along its line", kClasses[0], drawnEnd, drawnEnd, 1.0, 10.0, {7, 9, 0}},
      {"linear at scale 2", kClasses[0], drawnEnd, drawnEnd, 2.0, 20.0, {7, 9, 0}},
      {"linear on the base: the definition direction",
       kClasses[0],
       drawnEnd,
       {1, 1, 0},
       1.0,
       5.0,
       {4, 5, 0}},
      {"aligned to zero", kClasses[3], drawnEnd, drawnEnd, 1.0, 0.0, {1, 1, 0}},
      {"diametric", kClasses[5], drawnEnd, drawnEnd, 0.5, 2.5, {4, 5, 0}},
      {"radial", kClasses[6], drawnEnd, {1, 3, 0}, 1.0, 1.0, {1, 2, 0}},
      {"horizontal", kClasses[1], drawnEnd, drawnEnd, 1.0, 7.0, {8, 5, 0}},
      {"horizontal at scale 2", kClasses[1], drawnEnd, drawnEnd, 2.0, 7.0, {4.5, 5, 0}},
      {"horizontal drawn leftwards", kClasses[1], {-2, 5, 0}, drawnEnd, 1.0, 7.0, {-6, 5, 0}},
      {"vertical", kClasses[2], drawnEnd, drawnEnd, 1.0, 2.0, {4, 3, 0}},
      {"vertical drawn downwards", kClasses[2], {4, -3, 0}, drawnEnd, 1.0, 2.0, {4, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parameter parameter = placedParameter(c.cls);
    // These come after placedParameter, which puts all ends on (4,5); the current end stays there
    // and can be checked after the set.
    parameter->setDefinitionEndPoint(c.definitionEnd);
    parameter->setUpdatedEndPoint(c.updatedEnd);
    const PzGeMatrix3d transform = PzGeMatrix3d::scaling(c.blockScale);
    ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedDistance", transform,
                                            PzResBuf::newRb(40, c.value).get()));
    expectNear(parameter->updatedEndPoint(), c.end);
    EXPECT_EQ(parameter->updatedBasePoint(), PzGePoint3d(1.0, 1.0, 0.0));
    EXPECT_EQ(parameter->endPoint(), drawnEnd); // committed only by the evaluation
    // Reading under the same scale must return the value that was set, also for the leftward and
    // downward cases, where the distance stays positive although the offset is negative.
    EXPECT_NEAR(realOf(parameter->getPropertyValue(L"UpdatedDistance", transform)), c.value, 1e-12);
  }
}

TEST_F(ConstraintParameter, RefusedValuesChangeNothing) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    const ClassCase& cls;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
    double blockScale = 1.0;
    // With the definition end on the base too, the fallback to the definition direction has
    // nothing to offer; moving the updated end alone would still let the set succeed.
    bool collapsed = false; // both point pairs on the base
  };
  // The cases cover the value's type, its range, the scale and the name. A distance must be a real
  // of group 40, finite and not negative. A scale of zero cannot be divided out. The origin must
  // come as group 11, so a point in group 10 is refused even though it holds a valid point. A
  // distance constraint does not answer to "UpdatedAngle", nor the angular one to
  // "UpdatedDistance".
  const Case cases[] = {
      {"no value", kClasses[0], L"UpdatedDistance", nullptr},
      {"an integer distance", kClasses[0], L"UpdatedDistance",
       PzResBuf::newRb(70, std::int16_t{3})},
      {"a text distance", kClasses[1], L"UpdatedDistance", PzResBuf::newRb(1, L"3")},
      {"a distance that is no number", kClasses[2], L"UpdatedDistance", PzResBuf::newRb(40, nan)},
      {"a negative distance", kClasses[0], L"UpdatedDistance", PzResBuf::newRb(40, -1.0)},
      {"a block scale of zero", kClasses[1], L"UpdatedDistance", PzResBuf::newRb(40, 2.0), 0.0},
      {"no direction at all", kClasses[3], L"UpdatedDistance", PzResBuf::newRb(40, 2.0), 1.0, true},
      {"the angle of a distance constraint", kClasses[0], L"UpdatedAngle",
       PzResBuf::newRb(40, 1.0)},
      {"the distance of the angular constraint", kClasses[4], L"UpdatedDistance",
       PzResBuf::newRb(40, 1.0)},
      {"a text angle", kClasses[4], L"UpdatedAngle", PzResBuf::newRb(1, L"1")},
      {"a point angle", kClasses[4], L"UpdatedAngle", PzResBuf::newRb(10, PzGePoint3d())},
      {"an angle that is no number", kClasses[4], L"UpdatedAngle", PzResBuf::newRb(40, nan)},
      {"an angle without a radius", kClasses[4], L"UpdatedAngle", PzResBuf::newRb(40, 1.0), 1.0,
       true},
      {"an origin that is a real", kClasses[5], L"Origin", PzResBuf::newRb(40, 1.0)},
      {"an origin of group 10", kClasses[6], L"Origin", PzResBuf::newRb(10, PzGePoint3d())},
      {"an origin that is no point", kClasses[4], L"Origin",
       PzResBuf::newRb(11, PzGePoint3d(nan, 0.0, 0.0))},
      {"another name", kClasses[0], L"Distance", PzResBuf::newRb(40, 1.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parameter parameter = placedParameter(c.cls);
    if (c.collapsed) {
      parameter->setDefinitionEndPoint(PzGePoint3d(1.0, 1.0, 0.0));
      parameter->setUpdatedEndPoint(PzGePoint3d(1.0, 1.0, 0.0));
    }
    // Taken after the optional collapse, since that moves the end the refused set has to leave
    // alone.
    const PzGePoint3d end = parameter->updatedEndPoint();
    EXPECT_FALSE(parameter->setPropertyValue(c.connection, PzGeMatrix3d::scaling(c.blockScale),
                                             c.value.get()));
    EXPECT_EQ(parameter->updatedEndPoint(), end);
    EXPECT_EQ(parameter->updatedBasePoint(), PzGePoint3d(1.0, 1.0, 0.0));
    // Checked along with the updated points because a set of "Origin" writes the definition base,
    // which the other two comparisons would not notice.
    EXPECT_EQ(parameter->definitionBasePoint(), PzGePoint3d(1.0, 1.0, 0.0));
  }
}

TEST_F(ConstraintParameter, OriginIsReadAndSetByEveryClassInAnyCase) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const Parameter parameter = placedParameter(c);
    // The scale shows that the origin is given as stored: with a factor of 2 it still reads
    // (1,1,0) and not (2,2,0), unlike the distance.
    const PzGeMatrix3d scaled = PzGeMatrix3d::scaling(2.0);
    for (const wchar_t* name : {L"Origin", L"origin", L"ORIGIN"}) {
      SCOPED_TRACE(PzString(name).toUtf8());
      PzSmartPtr<PzResBuf> origin = parameter->getPropertyValue(name, scaled);
      ASSERT_TRUE(origin);
      // Group 11 is also the group that a set requires, so a value that was read can be passed
      // back as it is.
      EXPECT_EQ(origin->restype(), 11);
      EXPECT_EQ(origin->getPoint3d(), parameter->definitionBasePoint());
    }
    ASSERT_TRUE(
        parameter->setPropertyValue(L"origin", PzResBuf::newRb(11, PzGePoint3d(2, 3, 0)).get()));
    // Setting the origin moves the definition base alone. The updated base stays at (1,1), so the
    // two differ from here on.
    EXPECT_EQ(parameter->definitionBasePoint(), PzGePoint3d(2.0, 3.0, 0.0));
    EXPECT_EQ(parameter->updatedBasePoint(), PzGePoint3d(1.0, 1.0, 0.0));
  }
}

TEST_F(ConstraintParameter, AngleIsMeasuredFromTheEndPointAndSnappedByTheValueSet) {
  struct Case {
    const char* name;
    bool bounded; // the value set allows 0 to 90 degrees
    double value;
    double turned; // from the end point's direction
  };
  // The value set clamps before the turn is applied: with limits of 0 and a quarter turn, pi
  // becomes pi/2 and -0.5 becomes 0. The case with value 1.0 is sent as an integer, and it has to
  // be the one case with that value.
  const Case cases[] = {
      {"a quarter turn", false, kPi / 2, kPi / 2},
      {"the integer 1 as a real", false, 1.0, 1.0},
      {"a turn past the maximum", true, kPi, kPi / 2},
      {"a turn below the minimum", true, -0.5, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From (1,1) to (4,5): the end point lies at distance 5.
    const Parameter parameter = placedParameter(kClasses[4]);
    auto* impl = implOf<AngularImpl>(parameter.get());
    if (c.bounded) {
      impl->valueSet.setMinimum(0.0, true);
      impl->valueSet.setMaximum(kPi / 2, true);
    }
    // The updated end starts on the current end, so the angle measured between them from the base
    // is zero.
    EXPECT_DOUBLE_EQ(realOf(parameter->getPropertyValue(L"UpdatedAngle", PzGeMatrix3d())), 0.0);
    // Sends the 1.0 case as a 16-bit integer in group 70: the angle accepts integers, whereas the
    // distance refuses them.
    PzSmartPtr<PzResBuf> value =
        c.value == 1.0 ? PzResBuf::newRb(70, std::int16_t{1}) : PzResBuf::newRb(40, c.value);
    ASSERT_TRUE(
        parameter->setPropertyValue(L"updatedangle", PzGeMatrix3d::scaling(3.0), value.get()));
    // The vector from the base (1,1) to the current end (4,5), turned about the z axis. A quarter
    // turn makes (3,4) into (-4,3), so the updated end lands on (-3,4). The scale of 3 passed to
    // the set has no effect on an angle.
    PzGeVector3d expected(3.0, 4.0, 0.0);
    expected.rotateBy(c.turned, PzGeVector3d::kZAxis);
    expectNear(parameter->updatedEndPoint(), PzGePoint3d(1.0, 1.0, 0.0) + expected);
    EXPECT_NEAR(realOf(parameter->getPropertyValue(L"UpdatedAngle", PzGeMatrix3d::scaling(3.0))),
                c.turned, 1e-12);
    // Set again, the turn starts from the end point once more.
    ASSERT_TRUE(parameter->setPropertyValue(L"UpdatedAngle", value.get()));
    // The same end as after the first set. Had the turn been added to the updated end, a quarter
    // turn set twice would have ended half a turn away.
    expectNear(parameter->updatedEndPoint(), PzGePoint3d(1.0, 1.0, 0.0) + expected);
  }
}

} // namespace
