// Parameter and grip classes: each is registered under its row, objects of
// the concrete classes are of their class and stand on their own
// implementation, a default object of each family files exactly its
// defaults, and the connection records of the template instances carry
// their tables' names and types.
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace {

// Adds nothing of its own to the base fixture. The tests below look classes up by name and make
// objects of them, so they count on the classes being registered by the time a test body runs.
class ParameterClasses : public RegisteredModuleClasses {};

// One row per class: the class, its direct parent and, for a concrete class, the implementation
// its objects must stand on. Implementations are shared on purpose: the XY, polar, rotation,
// lookup, visibility and properties table grips all use PzDbBlockGripImpl, and the aligned,
// diametric and radial constraints use the linear constraint's, although diametric and radial
// derive straight from PzDbBlockConstraintParameter. A new concrete class needs a row here and a
// case in DefaultObjectsFileExactlyTheirDefaults, which has one for each concrete row.
const ModuleClassCase kParameterRows[] = {
    abstractClassCase<PzDbBlock1PtParameter, PzDbBlockParameter>(),
    concreteClassCase<PzDbBlockPointParameter, PzDbBlock1PtParameter,
                      PzDbBlockPointParameterImpl>(),
    concreteClassCase<PzDbBlockXYGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    concreteClassCase<PzDbBlockGripExpr, PzDbEvalExpr, PzDbBlockGripExprImpl>(),
    concreteClassCase<PzDbBlockLinearGrip, PzDbBlockGrip, PzDbBlockLinearGripImpl>(),
    abstractClassCase<PzDbBlock2PtParameter, PzDbBlockParameter>(),
    concreteClassCase<PzDbBlockLinearParameter, PzDbBlock2PtParameter,
                      PzDbBlockLinearParameterImpl>(),
    concreteClassCase<PzDbBlockPolarParameter, PzDbBlock2PtParameter,
                      PzDbBlockPolarParameterImpl>(),
    concreteClassCase<PzDbBlockPolarGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    concreteClassCase<PzDbBlockRotationParameter, PzDbBlock2PtParameter,
                      PzDbBlockRotationParameterImpl>(),
    concreteClassCase<PzDbBlockRotationGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    concreteClassCase<PzDbBlockFlipParameter, PzDbBlock2PtParameter, PzDbBlockFlipParameterImpl>(),
    concreteClassCase<PzDbBlockFlipGrip, PzDbBlockGrip, PzDbBlockFlipGripImpl>(),
    concreteClassCase<PzDbBlockXYParameter, PzDbBlock2PtParameter, PzDbBlockXYParameterImpl>(),
    concreteClassCase<PzDbBlockLookUpParameter, PzDbBlock1PtParameter,
                      PzDbBlockLookUpParameterImpl>(),
    concreteClassCase<PzDbBlockLookupGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    concreteClassCase<PzDbBlockAlignmentParameter, PzDbBlock2PtParameter,
                      PzDbBlockAlignmentParameterImpl>(),
    concreteClassCase<PzDbBlockAlignmentGrip, PzDbBlockGrip, PzDbBlockAlignmentGripImpl>(),
    concreteClassCase<PzDbBlockBasepointParameter, PzDbBlock1PtParameter,
                      PzDbBlockBasepointParameterImpl>(),
    concreteClassCase<PzDbBlockVisibilityParameter, PzDbBlock1PtParameter,
                      PzDbBlockVisibilityParameterImpl>(),
    concreteClassCase<PzDbBlockVisibilityGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
    abstractClassCase<PzDbBlockConstraintParameter, PzDbBlock2PtParameter>(),
    concreteClassCase<PzDbBlockLinearConstraintParameter, PzDbBlockConstraintParameter,
                      KuDbBlockLinearConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockHorizontalConstraintParameter, PzDbBlockLinearConstraintParameter,
                      KuDbBlockHorizontalConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockVerticalConstraintParameter, PzDbBlockLinearConstraintParameter,
                      KuDbBlockVerticalConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockAlignedConstraintParameter, PzDbBlockLinearConstraintParameter,
                      KuDbBlockLinearConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockAngularConstraintParameter, PzDbBlockConstraintParameter,
                      PzDbBlockAngularConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockDiametricConstraintParameter, PzDbBlockConstraintParameter,
                      KuDbBlockLinearConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockRadialConstraintParameter, PzDbBlockConstraintParameter,
                      KuDbBlockLinearConstraintParameterImpl>(),
    concreteClassCase<PzDbBlockUserParameter, PzDbBlock1PtParameter, PzDbBlockUserParameterImpl>(),
    concreteClassCase<PzDbBlockPropertiesTable, PzDbBlock1PtParameter,
                      PzDbBlockPropertiesTableImpl>(),
    concreteClassCase<PzDbBlockPropertiesTableGrip, PzDbBlockGrip, PzDbBlockGripImpl>(),
};

// Covers the abstract rows as well, since an abstract class is registered with a name and a parent
// like the others.
TEST_F(ParameterClasses, RegisteredUnderTheirRows) {
  for (const ModuleClassCase& row : kParameterRows)
    expectRegisteredAsRow(row);
}

TEST_F(ParameterClasses, ObjectsStandOnTheirOwnImplementation) {
  // Rows from abstractClassCase, such as PzDbBlock1PtParameter, have no factory in `make`; there
  // is no object to check, so they are skipped here and covered by the registration test alone.
  for (const ModuleClassCase& row : kParameterRows)
    if (row.make)
      expectObjectsOfRow(row);
}

TEST_F(ParameterClasses, LookUpParameterIsFoundUnderItsLowerCaseRegisteredName) {
  // The registered name spells "Lookup" with a small u, while the C++ class and the marker it
  // files, AcDbBlockLookUpParameter, spell "LookUp". Lookup by name must use the registered
  // spelling, so neither of the other two can be derived from it or replace it.
  EXPECT_EQ(pzrxClassByRegisteredName(L"AcDbBlockLookupParameter"),
            PzDbBlockLookUpParameter::desc());
}

// A default object's exact DXF data, family by family: every parameter
// files its element and parameter parts and the part of its point base,
// every grip its element and grip parts, then its own marker (with the
// orientation for the orientation grips), the grip expression its
// expression part.
DxfItems defaultParameterItems(const DxfItems& pointBase) {
  // The order is the order of filing, from the host part down to the point base, and the
  // comparison is exact, so parts cannot be swapped. `pointBase` is the one-point or two-point
  // part; the caller appends the sections of the concrete class after the result.
  return joined({defaultHostDxfItems(), defaultExpressionDxfItems(), defaultElementDxfItems(),
                 defaultParameterDxfItems(), pointBase});
}

// `own` is all that differs between grips. It may be empty: the properties table grip adds no
// marker, so its data ends with the grip part.
DxfItems defaultGripItems(const DxfItems& own) {
  return joined({defaultHostDxfItems(), defaultExpressionDxfItems(), defaultElementDxfItems(),
                 defaultGripDxfItems(), own});
}

/// An empty text under each of `codes`.
DxfItems emptyTexts(std::initializer_list<int> codes) {
  // The items keep the order in which the codes are given: {305, 306} becomes (305, "") and then
  // (306, "").
  DxfItems items;
  for (int code : codes)
    items.emplace_back(code, "");
  return items;
}

/// The origin as a point item under `code` (x, then y and z 10 and 20 on).
DxfItems originAt(int code) {
  // For example, code 1011 gives 1011, 1021 and 1031, each with the text "0".
  return {{code, "0"}, {code + 10, "0"}, {code + 20, "0"}};
}

/// A value set without rules under its codes: the marker text, the flags,
/// the minimum, maximum and increment under `firstReal` and on, the count
/// of listed values.
DxfItems emptyValueSet(int marker, int flags, int firstReal, int count) {
  // With 307, 96, 141 and 175 this gives 307 empty, 96 as 0, then 141, 142 and 143 as 0 for
  // minimum, maximum and increment, and 175 as 0. As the count is 0, no item for a listed value
  // follows it.
  return {{marker, ""},         {flags, "0"},         {firstReal, "0"},
          {firstReal + 1, "0"}, {firstReal + 2, "0"}, {count, "0"}};
}

TEST_F(ParameterClasses, DefaultObjectsFileExactlyTheirDefaults) {
  // The leading parts common to a whole family are built once here, so that each case below spells
  // out just what its class adds.
  const DxfItems onePoint = defaultParameterItems(defaultOnePointDxfItems());
  const DxfItems twoPoint = defaultParameterItems(defaultTwoPointDxfItems());
  // The constraint section sits between the two-point part and the section of the concrete class.
  // Its 330 holds the handle of the constraint, and "0" is the null handle of a parameter that has
  // none yet.
  const DxfItems constraint =
      joined({twoPoint, {{100, "AcDbBlockConstraintParameter"}, {330, "0"}}});
  // The section that holds name (305), description (306), offset (140) and value set. The marker
  // is a parameter because the diametric and radial constraints file the same items under their
  // own markers, without a linear section before them.
  const auto distanceConstraint = [](const char* marker) {
    return joined(
        {{{100, marker}}, emptyTexts({305, 306}), {{140, "0"}}, emptyValueSet(307, 96, 141, 175)});
  };
  // Horizontal, vertical and aligned constraints file this whole section under the linear marker
  // first and then add their own marker with nothing after it, so their cases reuse it unchanged.
  const DxfItems linearConstraint = distanceConstraint("AcDbBlockLinearConstraintParameter");
  // The orientation grips' orientation starts as the zero vector.
  const DxfItems zeroOrientation = {{140, "0"}, {141, "0"}, {142, "0"}};
  // Each case pairs a factory with the complete item list expected of a fresh object. Codes shift
  // with the number of texts a class has: the linear parameter uses 305 and 306, so its value set
  // starts at 307, while the polar parameter has four texts up to 308 and puts its two sets at 309
  // and 410. Order matters too: the XY parameter files 141 before 140 and the visibility parameter
  // 93 before 92. In the properties table the 2 under 90 and the 1 under 291 are defaults that are
  // not zero.
  const DefaultFilingCase cases[] = {
      // One-point parameters.
      {"point", &makeDbObject<PzDbBlockPointParameter>,
       joined(
           {onePoint, {{100, "AcDbBlockPointParameter"}}, emptyTexts({303, 304}), originAt(1011)})},
      {"lookup", &makeDbObject<PzDbBlockLookUpParameter>,
       joined(
           {onePoint, {{100, "AcDbBlockLookUpParameter"}}, emptyTexts({303, 304}), {{94, "0"}}})},
      {"base point", &makeDbObject<PzDbBlockBasepointParameter>,
       joined({onePoint, {{100, "AcDbBlockBasepointParameter"}}, originAt(1011), originAt(1012)})},
      {"visibility", &makeDbObject<PzDbBlockVisibilityParameter>,
       joined({onePoint,
               {{100, "AcDbBlockVisibilityParameter"}, {281, "0"}},
               emptyTexts({301, 302}),
               {{91, "0"}, {93, "0"}, {92, "0"}}})},
      {"user", &makeDbObject<PzDbBlockUserParameter>,
       joined({onePoint,
               {{100, "AcDbBlockUserParameter"},
                {90, "0"},
                {330, "0"},
                {301, ""},
                {309, "AcDbEvalVariant NULL = -9999"},
                {170, "0"}}})},
      {"properties table", &makeDbObject<PzDbBlockPropertiesTable>,
       joined({onePoint,
               {{100, "AcDbBlockPropertiesTable"}, {90, "2"}},
               emptyTexts({300, 301}),
               {{91, "0"}, {92, "0"}, {93, "0"}, {290, "0"}, {291, "1"}, {292, "0"}}})},
      // Two-point parameters.
      {"linear", &makeDbObject<PzDbBlockLinearParameter>,
       joined({twoPoint,
               {{100, "AcDbBlockLinearParameter"}},
               emptyTexts({305, 306}),
               {{140, "0"}},
               emptyValueSet(307, 96, 141, 175)})},
      {"polar", &makeDbObject<PzDbBlockPolarParameter>,
       joined({twoPoint,
               {{100, "AcDbBlockPolarParameter"}},
               emptyTexts({305, 306, 307, 308}),
               {{140, "0"}},
               // The distance set, then the angle set.
               emptyValueSet(309, 96, 141, 175),
               emptyValueSet(410, 97, 145, 176)})},
      {"rotation", &makeDbObject<PzDbBlockRotationParameter>,
       joined({twoPoint,
               {{100, "AcDbBlockRotationParameter"}},
               emptyTexts({305, 306}),
               originAt(1011),
               {{140, "0"}},
               emptyValueSet(307, 96, 141, 175)})},
      {"flip", &makeDbObject<PzDbBlockFlipParameter>,
       joined({twoPoint,
               {{100, "AcDbBlockFlipParameter"}},
               emptyTexts({305, 306, 307, 308}),
               originAt(1012),
               {{309, ""}, {96, "0"}}})},
      {"XY", &makeDbObject<PzDbBlockXYParameter>,
       joined({twoPoint,
               {{100, "AcDbBlockXYParameter"}},
               emptyTexts({305, 306, 307, 308}),
               {{141, "0"}, {140, "0"}},
               // The Y set, then the X set.
               emptyValueSet(309, 97, 146, 176),
               emptyValueSet(410, 96, 142, 175)})},
      {"alignment", &makeDbObject<PzDbBlockAlignmentParameter>,
       joined({twoPoint, {{100, "AcDbBlockAlignmentParameter"}, {280, "0"}}})},
      // Constraint parameters: no constraint, then the distance or angle
      // section without a name, description, offset or value set rules.
      {"linear constraint", &makeDbObject<PzDbBlockLinearConstraintParameter>,
       joined({constraint, linearConstraint})},
      {"horizontal constraint", &makeDbObject<PzDbBlockHorizontalConstraintParameter>,
       joined({constraint, linearConstraint, {{100, "AcDbBlockHorizontalConstraintParameter"}}})},
      {"vertical constraint", &makeDbObject<PzDbBlockVerticalConstraintParameter>,
       joined({constraint, linearConstraint, {{100, "AcDbBlockVerticalConstraintParameter"}}})},
      {"aligned constraint", &makeDbObject<PzDbBlockAlignedConstraintParameter>,
       joined({constraint, linearConstraint, {{100, "AcDbBlockAlignedConstraintParameter"}}})},
      {"angular constraint", &makeDbObject<PzDbBlockAngularConstraintParameter>,
       joined({constraint,
               {{100, "AcDbBlockAngularConstraintParameter"}},
               emptyTexts({305, 306}),
               originAt(1011),
               originAt(1012),
               {{140, "0"}, {280, "0"}},
               emptyValueSet(307, 96, 141, 175)})},
      {"diametric constraint", &makeDbObject<PzDbBlockDiametricConstraintParameter>,
       joined({constraint, distanceConstraint("AcDbBlockDiametricConstraintParameter")})},
      {"radial constraint", &makeDbObject<PzDbBlockRadialConstraintParameter>,
       joined({constraint, distanceConstraint("AcDbBlockRadialConstraintParameter")})},
      // Grips and the grip expression.
      {"XY grip", &makeDbObject<PzDbBlockXYGrip>, defaultGripItems({{100, "AcDbBlockXYGrip"}})},
      {"polar grip", &makeDbObject<PzDbBlockPolarGrip>,
       defaultGripItems({{100, "AcDbBlockPolarGrip"}})},
      {"rotation grip", &makeDbObject<PzDbBlockRotationGrip>,
       defaultGripItems({{100, "AcDbBlockRotationGrip"}})},
      {"linear grip", &makeDbObject<PzDbBlockLinearGrip>,
       defaultGripItems(joined({{{100, "AcDbBlockLinearGrip"}}, zeroOrientation}))},
      {"alignment grip", &makeDbObject<PzDbBlockAlignmentGrip>,
       defaultGripItems(joined({{{100, "AcDbBlockAlignmentGrip"}}, zeroOrientation}))},
      {"flip grip", &makeDbObject<PzDbBlockFlipGrip>,
       defaultGripItems(joined({{{100, "AcDbBlockFlipGrip"}}, zeroOrientation, {{93, "0"}}}))},
      {"lookup grip", &makeDbObject<PzDbBlockLookupGrip>,
       defaultGripItems({{100, "AcDbBlockLookUpGrip"}})},
      {"visibility grip", &makeDbObject<PzDbBlockVisibilityGrip>,
       defaultGripItems({{100, "AcDbBlockVisibilityGrip"}})},
      {"properties table grip", &makeDbObject<PzDbBlockPropertiesTableGrip>, defaultGripItems({})},
      {"grip expression", &makeDbObject<PzDbBlockGripExpr>,
       // No expression part: the host part, then its one connection.
       joined({defaultHostDxfItems(), {{100, "AcDbBlockGripExpr"}, {91, "0"}, {300, ""}}})},
  };
  // The helper makes the object through the case's factory, so no state passes from one case to
  // the next.
  for (const DefaultFilingCase& c : cases)
    expectDefaultFiling(c);
}

TEST_F(ParameterClasses, PropertiesTableColumnStartsEditableAndRemovable) {
  // A column is a plain value that needs neither a table nor a database. Of its five flags just
  // `editable` and `removable` start as true, so code that builds a column must clear them itself
  // to lock it.
  const PzDbBlockPropertiesTable::Column column;
  EXPECT_TRUE(column.paramId.isNull());
  EXPECT_EQ(column.unk1, 0);
  // Starts at -1, unlike the 0 of `unk1`; zero-filling a column would therefore not give the
  // default state.
  EXPECT_EQ(column.unk2, -1);
  EXPECT_EQ(column.nodeId, 0u);
  // Both value pointers start null, so a new column has neither an unmatched nor a default value,
  // and code that reads them has to test for null first.
  EXPECT_EQ(column.unmatchedValue, nullptr);
  EXPECT_EQ(column.defaultValue, nullptr);
  EXPECT_FALSE(column.constant);
  EXPECT_TRUE(column.editable);
  EXPECT_TRUE(column.removable);
  EXPECT_FALSE(column.isAngular);
  EXPECT_FALSE(column.isAttribute);
  EXPECT_TRUE(column.customProperties.isNull());
}

TEST_F(ParameterClasses, ConnectionRecordsCarryTheirTablesUnconnected) {
  // Each case gives a factory, a function that takes the records out of that implementation type,
  // and the expected table as pairs of name and DWG type. The extractor is instantiated per
  // implementation because the records live in different types. Both tables have a single entry:
  // "Flip" as a 16-bit integer, and "DeltaX" as a real.
  const ConnectionCase cases[] = {
      {"flip parameter",
       &makeDbObject<PzDbBlockFlipParameter>,
       &connectionRecordsOf<PzDbBlockFlipParameterImpl>,
       {{L"Flip", PzDb::kDwgInt16}}},
      {"grip expression",
       &makeDbObject<PzDbBlockGripExpr>,
       &connectionRecordsOf<PzDbBlockGripExprImpl>,
       {{L"DeltaX", PzDb::kDwgReal}}},
  };
  for (const ConnectionCase& c : cases)
    expectUnconnectedRecords(c);
}

TEST_F(ParameterClasses, GripComponentIsTheSlotHoldingTheGripId) {
  struct Case {
    const char* name;
    // The slot index decides the component: 0 is the base, 1 the end, 2 base X with end Y, and 3
    // end X with base Y. Reordering the slots would change what each grip moves.
    std::array<unsigned, 4> slots;
    unsigned gripId;
    PzDbBlockParameter::ParameterComponent component;
  };
  // The search runs from slot 0 and stops at the first match. In {0, 5, 0, 9}, id 5 is found at
  // index 1, the end, and id 9 at index 3. Id 0 gets no special treatment: in {3, 5, 0, 0} it
  // matches the empty slot at index 2, and in {1, 2, 3, 4} it matches nothing. Callers must
  // therefore not take a component other than kNoComponent as proof that a grip exists.
  const Case cases[] = {
      {"end slot", {0, 5, 0, 9}, 5, PzDbBlockParameter::kEndComponent},
      {"last slot", {0, 5, 0, 9}, 9, PzDbBlockParameter::kEndXBaseYComponent},
      {"id 0 names the first empty slot", {3, 5, 0, 0}, 0, PzDbBlockParameter::kBaseXEndYComponent},
      {"first of two equal slots", {4, 4, 0, 0}, 4, PzDbBlockParameter::kBaseComponent},
      {"id in no slot", {0, 5, 0, 9}, 7, PzDbBlockParameter::kNoComponent},
      {"id 0 with every slot taken", {1, 2, 3, 4}, 0, PzDbBlockParameter::kNoComponent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockLinearParameter> parameter = makeObject<PzDbBlockLinearParameter>();
    // The slots are written straight into the two-point implementation, which owns them, so the
    // test needs no grips and no evaluation graph. The linear parameter serves as a concrete
    // class, as the two-point class itself is abstract.
    implOf<PzDbBlock2PtParameterImpl>(parameter.get())->gripIds = c.slots;
    EXPECT_EQ(parameter->getComponentForGrip(c.gripId), c.component);
  }
}

// The one-point counterpart of the slot test: with a single stored id the answer is the base
// component or none.
TEST_F(ParameterClasses, OnePointGripComponentIsTheBaseForItsGripOnly) {
  struct Case {
    const char* name;
    unsigned storedGripId;
    unsigned gripId;
    PzDbBlockParameter::ParameterComponent component;
  };
  // A plain comparison of ids, again without a special case for 0: with no grip stored, 0 equals 0
  // and gives the base, while with grip 7 stored, id 0 gives no component.
  const Case cases[] = {
      {"its grip", 7, 7, PzDbBlockParameter::kBaseComponent},
      {"another grip", 7, 8, PzDbBlockParameter::kNoComponent},
      {"id 0 without grip", 0, 0, PzDbBlockParameter::kBaseComponent},
      {"id 0 with a grip", 7, 0, PzDbBlockParameter::kNoComponent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockPointParameter> parameter = makeObject<PzDbBlockPointParameter>();
    // The id belongs to the one-point implementation, so the cast goes to that base and not to the
    // point parameter's own implementation.
    implOf<PzDbBlock1PtParameterImpl>(parameter.get())->gripId = c.storedGripId;
    EXPECT_EQ(parameter->getComponentForGrip(c.gripId), c.component);
  }
}

} // namespace
