// The visibility parameter and its grip: the state list, the property, the
// evaluation that hides and shows the entities paired in a reference's
// anonymous block (through a representation context standing in for the
// reference's), the membership of the current visibility set in a
// definition graph and in a working copy, the grip it builds, instance
// data, and the DWG and DXF data with every reader status.
#include "parameters/visibility_parameter.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/representation_link.h"
#include "parameters/grip_expression.h"
#include "parameters/grips.h"
#include "parameters/linear_parameter.h"
#include "pzdb/attribute.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/registered_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Parameter = PzSmartPtr<PzDbBlockVisibilityParameter>;
using IdList = PzArray<PzDbObjectId>;

// Has two different non-zero coordinates, so a point left at the origin, or X taken for Y, shows
// up in the tests. The moved point (4, 5) used later differs from it in both.
const PzGePoint3d kDefinition(1.0, 2.0, 0.0);

// State names travel as text under group code 1, both as the property's value and in instance
// data.
PzSmartPtr<PzResBuf> text(const wchar_t* value) {
  return PzResBuf::newRb(1, value);
}

// Reads the names back in row order. The lists are made anew for each row because visibilityState
// appends to what it is given.
std::vector<std::wstring> stateNames(const PzDbBlockVisibilityParameter* parameter) {
  std::vector<std::wstring> names;
  for (int i = 0; i < parameter->numberOfVisibilityStates(); ++i) {
    PzString name;
    IdList entities;
    IdList elements;
    parameter->visibilityState(i, name, entities, elements);
    names.push_back(name.str());
  }
  return names;
}

std::vector<PzDbObjectId> idsOf(const IdList& ids) {
  return std::vector<PzDbObjectId>(ids.begin(), ids.end());
}

class VisibilityParameter : public RegisteredModuleClasses {
protected:
  /// A parameter at kDefinition with the states "Open", "Closed", "Half".
  static Parameter makeParameter() {
    // The definition, current and updated points start equal, so a test can tell from a difference
    // between them which one a load has moved.
    Parameter parameter = pzMakeCounted<PzDbBlockVisibilityParameter>();
    parameter->setDefinitionPoint(kDefinition);
    parameter->setPoint(kDefinition);
    parameter->setUpdatedPoint(kDefinition);
    parameter->setVisibilityName(L"Visibility1");
    parameter->setVisibilityDescription(L"Door states");
    // Each name is written to the row just past the end, so the list grows by one at a time:
    // "Open" is row 0, "Closed" row 1 and "Half" row 2.
    for (const wchar_t* name : {L"Open", L"Closed", L"Half"})
      parameter->setVisibilityState(parameter->numberOfVisibilityStates(), name, {}, {});
    parameter->setCurrentVisibilityState(0);
    return parameter;
  }
};

// ---------------------------------------------------------------------------
// The state list

TEST_F(VisibilityParameter, StartsWithoutStatesAtStateZero) {
  Parameter parameter = pzMakeCounted<PzDbBlockVisibilityParameter>();
  EXPECT_EQ(parameter->numberOfVisibilityStates(), 0);
  // A new parameter stands at row 0 even though no such row exists, whereas clearing the list
  // later gives -1. Listing the visible entities must cope with both.
  EXPECT_EQ(parameter->currentVisibilityState(), 0);
  IdList visible;
  parameter->listVisibleEntities(visible);
  EXPECT_TRUE(visible.isEmpty());
  EXPECT_TRUE(implOf<PzDbBlockVisibilityParameterImpl>(parameter.get())->hasInstanceData());
  EXPECT_TRUE(parameter->historyRequired());
}

TEST_F(VisibilityParameter, StateListEdits) {
  TestDefinitionGraph drawing;
  const PzDbObjectId a = addTestObject(drawing.database());
  const PzDbObjectId b = addTestObject(drawing.database());
  const PzDbObjectId element = addTestObject(drawing.database());
  Parameter parameter = makeParameter();

  // Growing past the end fills the rows between with empty states.
  parameter->setVisibilityState(5, L"Far", IdList{a, b}, IdList{element});
  EXPECT_EQ(stateNames(parameter.get()),
            (std::vector<std::wstring>{L"Open", L"Closed", L"Half", L"", L"", L"Far"}));
  // A negative row changes nothing.
  parameter->setVisibilityState(-1, L"Nowhere", IdList{a}, {});
  EXPECT_EQ(parameter->numberOfVisibilityStates(), 6);

  PzString name(L"kept");
  // The list starts with b in it to show that results are added behind what is there: b, then a
  // and b from the state. The name, in contrast, is replaced.
  IdList entities{b};
  IdList elements;
  parameter->visibilityState(5, name, entities, elements);
  EXPECT_EQ(name.str(), L"Far");
  EXPECT_EQ(idsOf(entities), (std::vector<PzDbObjectId>{b, a, b})); // appended
  EXPECT_EQ(idsOf(elements), (std::vector<PzDbObjectId>{element}));
  // With six states the valid rows are 0 to 5, so these are the nearest rows outside on either
  // side. Both outputs must stay as they were passed in.
  for (int row : {-1, 6}) {
    SCOPED_TRACE(row);
    PzString untouched(L"kept");
    IdList none;
    parameter->visibilityState(row, untouched, none, none);
    EXPECT_EQ(untouched.str(), L"kept");
    EXPECT_TRUE(none.isEmpty());
  }

  struct Case {
    const char* name;
    int index;
    int current;
    const wchar_t* currentName;
  };
  // The cases run in order on one parameter. An index outside the list leaves the current row
  // alone, so the second and third expect the 5 set by the first.
  const Case cases[] = {
      {"in range", 5, 5, L"Far"},
      {"negative", -1, 5, L"Far"},
      {"past the end", 6, 5, L"Far"},
      {"first", 0, 0, L"Open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parameter->setCurrentVisibilityState(c.index);
    EXPECT_EQ(parameter->currentVisibilityState(), c.current);
    EXPECT_EQ(parameter->getPropertyValue(L"VisibilityState")->getString().str(), c.currentName);
  }
  // The last case left row 0 current, so row 5 is chosen again before its entities are listed.
  parameter->setCurrentVisibilityState(5);
  IdList visible;
  parameter->listVisibleEntities(visible);
  EXPECT_EQ(idsOf(visible), (std::vector<PzDbObjectId>{a, b}));

  parameter->clearListOfVisibilityStates();
  EXPECT_EQ(parameter->numberOfVisibilityStates(), 0);
  // Clearing moves the current row to -1, meaning no state. The property still answers with a text
  // value then, an empty one, and not with null.
  EXPECT_EQ(parameter->currentVisibilityState(), -1);
  EXPECT_EQ(parameter->getPropertyValue(L"VisibilityState")->getString().str(), L"");
  // Emptied first because listVisibleEntities adds to the list; the ids found earlier would
  // otherwise make the check fail.
  visible.removeAll();
  parameter->listVisibleEntities(visible);
  EXPECT_TRUE(visible.isEmpty());
}

TEST_F(VisibilityParameter, AccessorsCheckAccess) {
  PzDbDatabase database;
  PzDbObjectId id;
  {
    // The inner scope lets go of the pointer that created the object before it is opened again for
    // reading.
    Parameter parameter = makeParameter();
    ASSERT_EQ(database.addPzDbObject(id, parameter.get()), Pzen::eOk);
  }
  auto reading = pzdbSafeOpen<PzDbBlockVisibilityParameter>(id, PzDb::kForRead);
  EXPECT_EQ(reading->numberOfVisibilityStates(), 3);
  // Setters that must report eNotOpenForWrite by throwing when the object is open for reading. The
  // current state's setter is tested apart from them because it behaves differently.
  const std::function<void()> setters[] = {
      [&] { reading->setVisibilityState(0, L"x", {}, {}); },
      [&] { reading->clearListOfVisibilityStates(); },
      [&] { reading->setBlockEntityList({}); },
      [&] { reading->setVisibilityName(L"x"); },
      [&] { reading->setVisibilityDescription(L"x"); },
      [&] { reading->setInitiaized(true); },
      [&] { reading->setUnk1(true); },
  };
  for (const auto& setter : setters)
    EXPECT_EQ(thrownStatus(setter), Pzen::eNotOpenForWrite);
  // The current state's setter swallows the refusal.
  EXPECT_EQ(thrownStatus([&] { reading->setCurrentVisibilityState(1); }), Pzen::eOk);
  // Nothing was thrown, so these checks are what shows that the call had no effect: row 0 is still
  // current and the names are unchanged.
  EXPECT_EQ(reading->currentVisibilityState(), 0);
  EXPECT_EQ(stateNames(reading.get()), (std::vector<std::wstring>{L"Open", L"Closed", L"Half"}));
}

// ---------------------------------------------------------------------------
// The property

TEST_F(VisibilityParameter, DescribesOnePropertyWithTheStateNames) {
  Parameter parameter = makeParameter();
  parameter->setShowProperties(false);
  PzArray<PzDbBlkParamPropertyDescriptor> descriptors;
  parameter->getPropertyDescription(descriptors);
  ASSERT_EQ(descriptors.length(), 1);
  PzDbBlkParamPropertyDescriptor expected;
  expected.propertyName = L"Visibility1";
  expected.connectionName = L"VisibilityState";
  expected.propertyType = 1;
  expected.readOnly = false;
  expected.show = false;
  expected.description = L"Door states";
  expected.hasValueList = true;
  expected.unitsType = 0;
  // The allowed values are the state names in row order, so a choice list built from them has the
  // order of the states.
  for (const wchar_t* name : {L"Open", L"Closed", L"Half"})
    expected.allowedValues.append(PzDbEvalVariant(name));
  EXPECT_TRUE(descriptors[0] == expected);

  PzArray<PzString> names;
  ASSERT_EQ(parameter->getConnectionNames(names), Pzen::eOk);
  // Six connections come before "VisibilityState", which is last, at index 6. Code that adds a
  // connection shifts these positions.
  ASSERT_EQ(names.length(), 7);
  EXPECT_EQ(names[6].str(), L"VisibilityState");
  PzSmartPtr<PzResBuf> value = parameter->getConnectionValue(L"visibilitystate");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->restype(), 1);
  EXPECT_EQ(value->getString().str(), L"Open");
  // UpdatedX is a connection but not a property: it can be read as a connection value, 1.0 from
  // kDefinition, while getPropertyValue returns null for it.
  EXPECT_EQ(parameter->getConnectionValue(L"UpdatedX")->getDouble(), 1.0);
  EXPECT_FALSE(parameter->getPropertyValue(L"UpdatedX"));
}

TEST_F(VisibilityParameter, SettingTheStateMatchesNamesCaseBlind) {
  struct Case {
    const char* name;
    const wchar_t* connection;
    PzSmartPtr<PzResBuf> value;
    bool taken;
    int current;
    const wchar_t* readBack;
  };
  // Refused inputs must leave row 0 current. The real 2.0 is refused as well: a number is not
  // taken as a row index, although row 2 exists.
  const Case cases[] = {
      {"exact", L"VisibilityState", text(L"Half"), true, 2, L"Half"},
      {"other letter case kept as given", L"visibilitystate", text(L"cLoSeD"), true, 1, L"cLoSeD"},
      {"no such state", L"VisibilityState", text(L"Ajar"), false, 0, L"Open"},
      {"another property", L"UpdatedX", text(L"Half"), false, 0, L"Open"},
      {"no value", L"VisibilityState", nullptr, false, 0, L"Open"},
      {"a number", L"VisibilityState", PzResBuf::newRb(40, 2.0), false, 0, L"Open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new parameter for each case, so a refusal is measured against row 0 and not against what
    // the case before it chose.
    Parameter parameter = makeParameter();
    // For "cLoSeD" the row is found whatever the letter case, and the text read back is the one
    // given, not the spelling in the state list. Loading instance data behaves differently, as
    // shown further down.
    EXPECT_EQ(parameter->setPropertyValue(c.connection, c.value.get()), c.taken);
    EXPECT_EQ(parameter->currentVisibilityState(), c.current);
    EXPECT_EQ(parameter->getPropertyValue(L"VisibilityState")->getString().str(), c.readBack);
  }
}

// ---------------------------------------------------------------------------
// Evaluation: hiding and showing through a representation context

// Pairs definition entities with copies outside any drawing, as a
// reference's anonymous block holds them, and attribute definitions with
// attributes.
class PairingLink : public PzDbRepresentationLink {
public:
  void addUndoRecord(PzDbObject*) override {}
  void releaseWorkingGraph() override {}
  void restoreIds(const PzDbObjectId&, const PzDbObjectId&, const PzDbObjectId&,
                  const PzDbObjectId&) override {}
  bool getRepresentationEntities(const IdList& ids, PzArray<PzSmartPtr<PzDbEntity>>& out,
                                 bool skipArrayCopies) override {
    // Kept so a test can see which value the evaluation passed in; the pairing itself does not
    // depend on it here.
    skippedArrayCopies = skipArrayCopies;
    // One entry goes out for each id, null where there is no copy, so position i of the output
    // still belongs to position i of the ids.
    for (const PzDbObjectId& id : ids) {
      auto found = copies.find(id);
      out.append(found == copies.end() ? PzSmartPtr<PzDbEntity>() : found->second);
    }
    // The list is filled even when the answer is false. That lets a test check that the evaluation
    // obeys the result and does not use the entries anyway.
    return pairs;
  }
  PzSmartPtr<PzDbAttribute> getAttribute(PzDbAttributeDefinition* definition) override {
    // Looked up by the address of the definition object. The fixture registers the copy from the
    // block, so the evaluation finds an attribute if it asks with the copy and gets null if it
    // asks with the drawing's own definition.
    auto found = attributes.find(definition);
    return found == attributes.end() ? nullptr : found->second;
  }
  bool hasArrayAction() const override { return arrayAction; }

  std::map<PzDbObjectId, PzSmartPtr<PzDbEntity>> copies;
  std::map<const PzDbAttributeDefinition*, PzSmartPtr<PzDbAttribute>> attributes;
  bool pairs = true;
  bool arrayAction = false;
  bool skippedArrayCopies = false;
};

class VisibilityParameterEvaluation : public VisibilityParameter {
protected:
  // Doubles as the index into ids, copies and attributes, with kEntities as their size. In
  // attributes the two tag slots alone are filled; the others stay null.
  enum Entity { kDoor, kFrame, kSwing, kConstruction, kLockedTag, kLooseTag, kEntities };

  // Makes each entity twice: a definition that goes into the drawing and gets an id, and a copy
  // outside it that the link pairs with that id. The evaluation should change the copies and leave
  // the definitions as they are.
  void SetUp() override {
    for (int i = 0; i < kEntities; ++i) {
      PzSmartPtr<PzDbEntity> definition;
      PzSmartPtr<PzDbEntity> copy;
      if (i == kLockedTag || i == kLooseTag) {
        auto tag = pzMakeCounted<PzDbAttributeDefinition>();
        ASSERT_EQ(tag->setTag(i == kLockedTag ? L"LOCKED" : L"LOOSE"), Pzen::eOk);
        auto copied = pzMakeCounted<PzDbAttributeDefinition>();
        auto attribute = pzMakeCounted<PzDbAttribute>();
        // The two attributes differ in their lock setting. In the cases below both follow the
        // visibility of their tag's copy all the same.
        ASSERT_EQ(attribute->setLockPositionInBlock(i == kLockedTag), Pzen::eOk);
        link.attributes[copied.get()] = attribute;
        attributes[i] = attribute;
        definition = tag;
        copy = copied;
      } else {
        definition = pzMakeCounted<PzDbLine>(PzGePoint3d::kOrigin, PzGePoint3d(i, 1.0, 0.0));
        copy = pzMakeCounted<PzDbLine>(PzGePoint3d::kOrigin, PzGePoint3d(i, 1.0, 0.0));
      }
      if (i == kConstruction) {
        // The mark is put on the copy and not on the definition line, so the evaluation has to
        // look at the copy to recognise a construction entity.
        auto mark = pzdbBuildChain(
            {PzResBuf::newRb(1001, L"ACAD_BCONSTRUCTION"), PzResBuf::newRb(1070, std::int16_t{1})});
        ASSERT_EQ(copy->setXData(mark.get()), Pzen::eOk);
      }
      ASSERT_EQ(drawing.database().addPzDbObject(ids[i], definition.get()), Pzen::eOk);
      link.copies[ids[i]] = copy;
      copies[i] = copy;
    }
    parameter = makeParameter();
    // The controlled list holds all six, and a state shows a part of it. What is on this list but
    // not in the current state gets hidden; row 2, "Half", shows none of them.
    parameter->setBlockEntityList(IdList{ids[kDoor], ids[kFrame], ids[kSwing], ids[kConstruction],
                                         ids[kLockedTag], ids[kLooseTag]});
    parameter->setVisibilityState(0, L"Open", IdList{ids[kDoor], ids[kSwing], ids[kLooseTag]}, {});
    // The construction line is listed in "Closed" on purpose: being part of the current state must
    // not make it visible either.
    parameter->setVisibilityState(1, L"Closed", IdList{ids[kDoor], ids[kConstruction]}, {});
    PzDbEvalGraphShadow(drawing.graph()).addNode(parameter.get());
  }

  // Evaluates with the link entered under the evaluation key. A null link leaves the context
  // empty, which is a different case from passing no context at all.
  Pzen::ErrorStatus evaluate(PzDbRepresentationLink* withLink) {
    PzStaticRxObject<PzDbEvalContext> context;
    if (withLink)
      context.insertAt(PzDbEvalContextPair(pzdyn::kEvaluateContextKey, withLink));
    return parameter->evaluate(&context);
  }

  /// The visibility of every copy, in Entity order, then the two attributes.
  std::vector<int> visibilities() const {
    std::vector<int> out;
    // Yields eight numbers, the six copies followed by the two attributes, in which 0 is visible
    // and 1 is invisible.
    for (const auto& copy : copies)
      out.push_back(copy->visibility());
    out.push_back(attributes[kLockedTag]->visibility());
    out.push_back(attributes[kLooseTag]->visibility());
    return out;
  }

  // Puts the copies and both attributes in one known condition first, so that whatever differs
  // afterwards was changed by the evaluation.
  void setAll(PzDb::Visibility visibility) {
    for (const auto& copy : copies)
      ASSERT_EQ(copy->setVisibility(visibility), Pzen::eOk);
    ASSERT_EQ(attributes[kLockedTag]->setVisibility(visibility), Pzen::eOk);
    ASSERT_EQ(attributes[kLooseTag]->setVisibility(visibility), Pzen::eOk);
  }

  TestDefinitionGraph drawing;
  PairingLink link;
  PzDbObjectId ids[kEntities];
  PzSmartPtr<PzDbEntity> copies[kEntities];
  PzSmartPtr<PzDbAttribute> attributes[kEntities];
  Parameter parameter;
};

TEST_F(VisibilityParameterEvaluation, ShowsTheCurrentStateAndHidesTheRest) {
  constexpr int kShown = PzDb::kVisible;
  constexpr int kHidden = PzDb::kInvisible;
  struct Case {
    const char* name;
    int state;
    PzDb::Visibility before;
    // door, frame, swing, construction, locked tag, loose tag, then the
    // attributes of the locked and the loose tag
    std::vector<int> after;
  };
  // Starting once from all shown and once from all hidden proves that the evaluation works in both
  // directions. In "open" the door, swing and loose tag are shown while the frame and locked tag
  // are hidden. The construction line keeps its starting condition in all four cases.
  const Case cases[] = {
      {"open, from all shown",
       0,
       PzDb::kVisible,
       {kShown, kHidden, kShown, kShown, kHidden, kShown, kHidden, kShown}},
      {"closed, from all shown",
       1,
       PzDb::kVisible,
       {kShown, kHidden, kHidden, kShown, kHidden, kHidden, kHidden, kHidden}},
      // The construction line is neither hidden nor shown.
      {"closed, from all hidden",
       1,
       PzDb::kInvisible,
       {kShown, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden}},
      {"open, from all hidden",
       0,
       PzDb::kInvisible,
       {kShown, kHidden, kShown, kHidden, kHidden, kShown, kHidden, kShown}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setAll(c.before);
    // Choosing the state does not touch the entities by itself; the evaluation on the next line
    // applies it.
    parameter->setCurrentVisibilityState(c.state);
    ASSERT_EQ(evaluate(&link), Pzen::eOk);
    EXPECT_EQ(visibilities(), c.after);
    // The definition's own entities never change.
    for (const PzDbObjectId& id : ids)
      EXPECT_EQ(pzdbSafeOpen<PzDbEntity>(id, PzDb::kForRead)->visibility(), PzDb::kVisible);
  }
}

TEST_F(VisibilityParameterEvaluation, ArrayCopiesAreSkippedWhenTheGraphHoldsAnArrayAction) {
  // The link's answer to hasArrayAction should arrive unchanged as the skipArrayCopies argument.
  // Both values are tried in turn, since a fixed argument would pass one of them.
  for (bool arrayAction : {false, true}) {
    SCOPED_TRACE(arrayAction);
    link.arrayAction = arrayAction;
    ASSERT_EQ(evaluate(&link), Pzen::eOk);
    EXPECT_EQ(link.skippedArrayCopies, arrayAction);
  }
}

TEST_F(VisibilityParameterEvaluation, WithoutAStateOrAContextOnlyHiding) {
  setAll(PzDb::kVisible);
  parameter->clearListOfVisibilityStates();
  ASSERT_EQ(evaluate(&link), Pzen::eOk);
  // With no state nothing is exempt, so all controlled copies and both attributes are hidden. The
  // single 0, at index 3, is the construction line.
  EXPECT_EQ(visibilities(), (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 1}));
  // Without a representation context nothing is hidden or shown.
  setAll(PzDb::kVisible);
  // An empty context and a null one both count as success with nothing to do, since a definition
  // can be evaluated when there is no reference to update.
  EXPECT_EQ(evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(visibilities(), (std::vector<int>(8, 0)));
}

TEST_F(VisibilityParameterEvaluation, EntitiesThatDoNotPairFailTheEvaluation) {
  setAll(PzDb::kVisible);
  link.pairs = false;
  EXPECT_EQ(evaluate(&link), Pzen::eFailed);
  // The failure has to be found before the first entity is changed: all eight are still visible
  // although the link did fill its list.
  EXPECT_EQ(visibilities(), (std::vector<int>(8, 0)));
  // A definition entity without a copy is left out.
  link.pairs = true;
  // Removes the pairing, not the entity, so the door's copy still exists but is out of the
  // evaluation's reach.
  link.copies.erase(ids[kDoor]);
  ASSERT_EQ(evaluate(&link), Pzen::eOk);
  // With "Open" current, the frame (index 1), the locked tag (4) and its attribute (6) are hidden.
  // The entry after the missing door still matches the right id, so the null did not shift the
  // pairing.
  EXPECT_EQ(visibilities(), (std::vector<int>{0, 1, 0, 0, 1, 0, 1, 0}));
}

// ---------------------------------------------------------------------------
// Membership of the current visibility set

// A definition graph holding the parameter, its visibility grip, a linear
// parameter with a linear grip and a rotation grip; state "Open" holds the
// linear parameter, "Closed" the rotation grip.
class VisibilityMembership : public VisibilityParameter {
protected:
  // The order fixes the node ids the tests count on: with the parameter at p, its grip is p+1, two
  // grip expressions take p+2 and p+3, and then come the linear parameter p+4, the linear grip p+5
  // and the rotation grip p+6.
  void SetUp() override {
    parameter = makeParameter();
    PzDbEvalGraphShadow shadow(drawing.graph());
    parameterId = shadow.addNode(parameter.get());
    ASSERT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), parameterId + 1);
    linear = pzMakeCounted<PzDbBlockLinearParameter>();
    linearGrip = pzMakeCounted<PzDbBlockLinearGrip>();
    rotationGrip = pzMakeCounted<PzDbBlockRotationGrip>();
    // The list's type is spelled out because the three pointers have different types, from which
    // none could be deduced.
    for (PzDbEvalExpr* node :
         std::initializer_list<PzDbEvalExpr*>{linear.get(), linearGrip.get(), rotationGrip.get()})
      shadow.addNode(node);
    // States refer to elements by object id, so they are filled in after the nodes have been
    // added. The elements go in the second list; the entity list stays empty.
    parameter->setVisibilityState(0, L"Open", {}, IdList{linear->objectId()});
    parameter->setVisibilityState(1, L"Closed", {}, IdList{rotationGrip->objectId()});
  }

  /// Membership of: the parameter, its grip, the linear parameter, its grip, the rotation grip.
  std::vector<bool> members(PzDbEvalGraph* graph) const {
    std::vector<bool> out;
    PzDbEvalGraphShadow shadow(graph);
    for (unsigned id :
         {parameterId, parameterId + 1, parameterId + 4, parameterId + 5, parameterId + 6}) {
      // An element that does not open gives a null pointer and counts as no member, so the result
      // has five entries in any case.
      PzSmartPtr<PzDbBlockElement> element(shadow.getNode(id, PzDb::kForRead));
      out.push_back(element && element->isMemberOfCurrentVisibilitySet());
    }
    return out;
  }

  TestDefinitionGraph drawing;
  Parameter parameter;
  PzSmartPtr<PzDbBlockLinearParameter> linear;
  PzSmartPtr<PzDbBlockLinearGrip> linearGrip;
  PzSmartPtr<PzDbBlockRotationGrip> rotationGrip;
  unsigned parameterId = 0;
};

TEST_F(VisibilityMembership, TheCurrentStatesElementsAreMembers) {
  struct Case {
    const char* name;
    int state; // -1: the states cleared
    std::vector<bool> members;
  };
  // The parameter and its own grip are members throughout; otherwise the user could not switch
  // back. The linear grip is out even in "Open", because that state lists the linear parameter and
  // not its grip.
  const Case cases[] = {
      {"open", 0, {true, true, true, false, false}},
      {"closed", 1, {true, true, false, false, true}},
      {"half, which holds none", 2, {true, true, false, false, false}},
      {"no states", -1, {true, true, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.state < 0)
      parameter->clearListOfVisibilityStates();
    else
      parameter->setCurrentVisibilityState(c.state);
    // Membership is marked without a representation context too. That differs from showing and
    // hiding entities, which needs one.
    ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
    EXPECT_EQ(members(drawing.graph()), c.members);
  }
}

TEST_F(VisibilityMembership, AWorkingCopyMarksItsOwnElements) {
  PzSmartPtr<PzDbEvalGraph> copy(drawing.graph()->clone());
  ASSERT_TRUE(copy);
  // The same node id finds the counterpart in the copy, so the original parameter is not involved
  // in what follows.
  auto copied = PzSmartPtr<PzDbBlockVisibilityParameter>(
      PzDbEvalGraphShadow(copy.get()).getNode(parameterId, PzDb::kForWrite));
  ASSERT_TRUE(copied);
  copied->setCurrentVisibilityState(1);
  ASSERT_EQ(copied->evaluate(nullptr), Pzen::eOk);
  EXPECT_EQ(members(copy.get()), (std::vector<bool>{true, true, false, false, true}));
  // The original graph was not evaluated, so all five are still members, as they were at the
  // start. Marks set through shared object ids would have reached it and shown here.
  EXPECT_EQ(members(drawing.graph()), (std::vector<bool>(5, true)));
}

TEST_F(VisibilityMembership, ElementsThatNoLongerOpenAreSkipped) {
  ASSERT_EQ(pzdbSafeOpen<PzDbObject>(linear->objectId(), PzDb::kForWrite)->erase(), Pzen::eOk);
  ASSERT_EQ(parameter->evaluate(nullptr), Pzen::eOk);
  // Index 4 is the rotation grip, which "Open" does not hold. That it was unmarked shows the
  // evaluation went through the other elements although one in the state's list was erased.
  EXPECT_EQ(members(drawing.graph())[4], false);
}

TEST_F(VisibilityMembership, AddGripBuildsTheGripItsExpressionsAndEdges) {
  // SetUp added the first grip: node ids parameter + 1 to + 3.
  const unsigned first = parameterId + 1;
  auto grip = pzdbSafeOpen<PzDbBlockVisibilityGrip>(
      PzDbEvalGraphShadow(drawing.graph()).getNode(first, PzDb::kForRead)->objectId(),
      PzDb::kForRead);
  EXPECT_EQ(grip->location(), kDefinition);
  // The grip remembers the nodes of its two expressions: the first supplies X from UpdatedX and
  // the second Y from UpdatedY.
  EXPECT_EQ(grip->getNodeId1(), first + 1);
  EXPECT_EQ(grip->getNodeId2(), first + 2);
  for (unsigned expressionId : {first + 1, first + 2}) {
    SCOPED_TRACE(expressionId);
    PzSmartPtr<PzDbBlockGripExpr> expression(
        PzDbEvalGraphShadow(drawing.graph()).getNode(expressionId, PzDb::kForRead));
    ASSERT_TRUE(expression);
    // The expression's link back: it names the parameter's node and the connection it reads there,
    // which is how the grip follows the updated point.
    const PzDbConnectionPoint& record =
        implOf<PzDbBlockGripExprImpl>(expression.get())->connectionPoint(0);
    EXPECT_EQ(record.nodeId, parameterId);
    EXPECT_EQ(record.sourceName.str(), expressionId == first + 1 ? L"UpdatedX" : L"UpdatedY");
  }
  std::vector<std::string> edges = edgeSummary(drawing.impl());
  // One edge leads from the grip to the parameter and two lead from the parameter to the
  // expressions. The expressions thus depend on the parameter, and the parameter on the grip.
  const std::vector<std::string> expected = {
      std::to_string(first) + ">" + std::to_string(parameterId) + " x1",
      std::to_string(parameterId) + ">" + std::to_string(first + 1) + " x1",
      std::to_string(parameterId) + ">" + std::to_string(first + 2) + " x1"};
  EXPECT_EQ(edges, expected);
  EXPECT_EQ(parameter->getGripId(), first);

  // Another component builds nothing; a second base grip becomes the grip.
  const unsigned lastNode = drawing.impl().lastNodeId;
  // A visibility parameter has a grip at its base component alone. For these two the answer is
  // 0xFFFFFFFF, and the unchanged last node id shows that no node was made and thrown away.
  for (auto component : {PzDbBlockParameter::kEndComponent, PzDbBlockParameter::kNoComponent}) {
    EXPECT_EQ(parameter->addGrip(component), 0xFFFFFFFFu);
    EXPECT_EQ(drawing.impl().lastNodeId, lastNode);
  }
  // With lastNode at p+6 the second grip becomes p+7 and its expressions p+8 and p+9. The earlier
  // grip stays in the graph, hence six edges, but getGripId names the new one.
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), lastNode + 1);
  EXPECT_EQ(parameter->getGripId(), lastNode + 1);
  EXPECT_EQ(drawing.impl().lastNodeId, lastNode + 3);
  EXPECT_EQ(edgeSummary(drawing.impl()).size(), 6u);
  EXPECT_EQ(edgeTableFault(drawing.impl()), "");
}

// A grip needs a graph to live in. Without one the answer is the same 0xFFFFFFFF, and the stored
// grip id stays 0.
TEST_F(VisibilityParameter, AddGripOutsideAGraphBuildsNothing) {
  Parameter parameter = makeParameter();
  EXPECT_EQ(parameter->addGrip(PzDbBlockParameter::kBaseComponent), 0xFFFFFFFFu);
  EXPECT_EQ(parameter->getGripId(), 0u);
}

// ---------------------------------------------------------------------------
// Instance data

TEST_F(VisibilityParameter, InstanceDataIsTheUpdatedPointAndTheStateName) {
  Parameter parameter = makeParameter();
  parameter->setUpdatedPoint(PzGePoint3d(4.0, 5.0, 0.0));
  parameter->setCurrentVisibilityState(2);
  // The expected chain is the class header, then the updated point under 10 and the current
  // state's name under 1. The state is saved by name, so it can still be found after the rows have
  // been reordered.
  RbItems expected = rbItems(instanceDataHeader(L"AcDbBlockVisibilityParameter").get());
  expected.emplace_back(10, PzGePoint3d(4.0, 5.0, 0.0));
  expected.emplace_back(1, PzString(L"Half"));
  PzSmartPtr<PzResBuf> saved = parameter->saveInstanceData();
  EXPECT_EQ(rbItems(saved.get()), expected);

  struct Case {
    const char* name;
    const wchar_t* stored;
    bool keepDefinitionValues;
    int current;
    const wchar_t* currentName;
    PzGePoint3d point;
  };
  // A name that is gone does not fail the load: the point is taken and row 0 stays. Keeping the
  // definition values affects the current point alone, which remains at kDefinition while the
  // state still changes to "Half".
  const Case cases[] = {
      {"the stored state", L"Half", false, 2, L"Half", {4.0, 5.0, 0.0}},
      {"named in another letter case", L"CLOSED", false, 1, L"Closed", {4.0, 5.0, 0.0}},
      {"a state that is gone", L"Ajar", false, 0, L"Open", {4.0, 5.0, 0.0}},
      {"current values kept", L"Half", true, 2, L"Half", kDefinition},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzResBuf> chain =
        pzdbBuildChain({instanceDataHeader(L"AcDbBlockVisibilityParameter"),
                        PzResBuf::newRb(10, PzGePoint3d(4.0, 5.0, 0.0)), text(c.stored)});
    Parameter loaded = makeParameter();
    EXPECT_TRUE(
        loaded->loadInstanceData(throughCopyFiler(chain.get()).get(), c.keepDefinitionValues));
    EXPECT_EQ(loaded->currentVisibilityState(), c.current);
    // "CLOSED" reads back as "Closed": loading takes the spelling from the state list, whereas
    // setting the property keeps the text as it was given.
    EXPECT_EQ(loaded->getPropertyValue(L"VisibilityState")->getString().str(), c.currentName);
    EXPECT_EQ(loaded->point(), c.point);
    // The stored updated point is kept, current values or not.
    EXPECT_EQ(loaded->updatedPoint(), PzGePoint3d(4.0, 5.0, 0.0));
  }
}

TEST_F(VisibilityParameter, InstanceDataWithoutTheStateNameIsRefused) {
  const wchar_t* const kClass = L"AcDbBlockVisibilityParameter";
  const PzGePoint3d moved(4.0, 5.0, 0.0);
  struct Case {
    const char* name;
    PzSmartPtr<PzResBuf> chain;
  };
  // The point and the name are both required, in that order and under codes 10 and 1. The second
  // chain has the right text under 300, which does not count as the name.
  const Case cases[] = {
      {"no name", pzdbBuildChain({instanceDataHeader(kClass), PzResBuf::newRb(10, moved)})},
      {"a name of another group",
       pzdbBuildChain({instanceDataHeader(kClass), PzResBuf::newRb(10, moved),
                       PzResBuf::newRb(300, L"Half")})},
      {"no point", pzdbBuildChain({instanceDataHeader(kClass), text(L"Half")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter parameter = makeParameter();
    EXPECT_FALSE(parameter->loadInstanceData(c.chain.get(), false));
    // The first two chains do hold a valid new point, so this shows that the whole chain is
    // checked before any part of it is applied.
    EXPECT_EQ(parameter->point(), kDefinition);
    EXPECT_EQ(parameter->updatedPoint(), kDefinition);
    EXPECT_EQ(parameter->currentVisibilityState(), 0);
  }
}

TEST_F(VisibilityMembership, LoadingInstanceDataPutsTheGripOnTheUpdatedPoint) {
  auto grip = PzSmartPtr<PzDbBlockGrip>(
      PzDbEvalGraphShadow(drawing.graph()).getNode(parameter->getGripId(), PzDb::kForWrite));
  ASSERT_TRUE(grip);
  // Sets the grip half a unit from the parameter in X and Y, so keeping the offset can be told
  // apart from placing the grip exactly on the point.
  grip->setDefinitionPoint(kDefinition + PzGeVector3d(0.5, 0.5, 0.0));
  PzSmartPtr<PzResBuf> chain =
      pzdbBuildChain({instanceDataHeader(L"AcDbBlockVisibilityParameter"),
                      PzResBuf::newRb(10, PzGePoint3d(4.0, 5.0, 0.0)), text(L"Closed")});
  // Loading twice puts the grip in the same place: its offset is not added up.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    ASSERT_TRUE(parameter->loadInstanceData(chain.get(), false));
    // The new point (4, 5) plus the offset (0.5, 0.5) gives (4.5, 5.5). If the move of (3, 3) were
    // added to the last position instead, the second load would give (7.5, 8.5).
    EXPECT_EQ(grip->displayLocation(), PzGePoint3d(4.5, 5.5, 0.0));
    EXPECT_EQ(grip->updatedLocation(), PzGePoint3d(4.5, 5.5, 0.0));
  }
}

// ---------------------------------------------------------------------------
// DWG data

class VisibilityParameterFiling : public VisibilityParameter {
protected:
  void SetUp() override {
    for (PzDbObjectId& id : entities)
      id = addTestObject(database);
    element = addTestObject(database);
  }

  /// Every field set: the third state current, unk1 set.
  Parameter filledParameter() const {
    Parameter parameter = makeParameter();
    parameter->setInitiaized(true);
    parameter->setUnk1(true);
    parameter->setBlockEntityList(IdList{entities[0], entities[1], entities[2]});
    // Rewrites rows made by makeParameter. Together with the untouched "Half" the lists have one,
    // two and no entities, and both an empty and a filled element list occur.
    parameter->setVisibilityState(0, L"Open", IdList{entities[0]}, IdList{element});
    parameter->setVisibilityState(1, L"Closed", IdList{entities[1], entities[2]}, {});
    parameter->setCurrentVisibilityState(2);
    return parameter;
  }

  // The current state is left out, because what a reader makes current depends on the kind of
  // filer; the tests check it themselves.
  static void expectSameStates(const PzDbBlockVisibilityParameter* read,
                               const PzDbBlockVisibilityParameter* expected) {
    // The counts must agree before the loop, or the rows of one would be compared with rows the
    // other lacks.
    ASSERT_EQ(read->numberOfVisibilityStates(), expected->numberOfVisibilityStates());
    for (int i = 0; i < read->numberOfVisibilityStates(); ++i) {
      SCOPED_TRACE(i);
      // In these pairs index 0 belongs to the parameter read and index 1 to the expected one.
      PzString name[2];
      IdList entityIds[2];
      IdList elementIds[2];
      read->visibilityState(i, name[0], entityIds[0], elementIds[0]);
      expected->visibilityState(i, name[1], entityIds[1], elementIds[1]);
      EXPECT_EQ(name[0], name[1]);
      EXPECT_EQ(idsOf(entityIds[0]), idsOf(entityIds[1]));
      EXPECT_EQ(idsOf(elementIds[0]), idsOf(elementIds[1]));
    }
    IdList controlled[2];
    read->blockEntityList(controlled[0]);
    expected->blockEntityList(controlled[1]);
    EXPECT_EQ(idsOf(controlled[0]), idsOf(controlled[1]));
    EXPECT_EQ(read->visibilityName(), expected->visibilityName());
    EXPECT_EQ(read->visibilityDescription(), expected->visibilityDescription());
    EXPECT_EQ(read->isInitialized(), expected->isInitialized());
    EXPECT_EQ(read->getUnk1(), expected->getUnk1());
  }

  static PzString currentName(const PzDbBlockVisibilityParameter* parameter) {
    return parameter->getPropertyValue(L"VisibilityState")->getString();
  }

  PzDbDatabase database;
  PzDbObjectId entities[3];
  PzDbObjectId element;
};

TEST_F(VisibilityParameterFiling, DwgRoundTripThroughEveryKindOfFiler) {
  struct Case {
    const char* name;
    PzDb::FilerType type;
    bool unk1;
    int current; // what the reader makes current
  };
  // Row 2 is current in all four when written. Copy and undo filers bring it back, while a drawing
  // file does not: there the reader ends at row 1 if unk1 is set and at row 0 if it is not.
  const Case cases[] = {
      {"drawing file, unk1 set", PzDb::kFileFiler, true, 1},
      {"drawing file", PzDb::kFileFiler, false, 0},
      {"copy", PzDb::kCopyFiler, true, 2},
      {"undo", PzDb::kUndoFiler, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter written = filledParameter();
    written->setUnk1(c.unk1);
    Parameter read = pzMakeCounted<PzDbBlockVisibilityParameter>();
    expectDwgRoundTrip(written.get(), read.get(), c.type, &database);
    expectSameStates(read.get(), written.get());
    EXPECT_EQ(read->currentVisibilityState(), c.current);
    // The name that comes with the current row must match it. A reader that set the row but kept
    // the text for row 2 would answer "Half" here.
    EXPECT_EQ(currentName(read.get()), stateNames(written.get())[c.current]);
  }
}

TEST_F(VisibilityParameterFiling, DrawingFilesAlwaysHoldAState) {
  struct Case {
    const char* name;
    PzDb::FilerType type;
    std::vector<std::wstring> states;
    int current;
  };
  // A parameter without states gains one named "Visibility State" on its way through a drawing
  // file and stands at row 0. A copy stays faithful: no states and row -1.
  const Case cases[] = {
      {"drawing file", PzDb::kFileFiler, {L"Visibility State"}, 0},
      {"copy", PzDb::kCopyFiler, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter written = makeParameter();
    written->clearListOfVisibilityStates();
    // The reader begins with three states of its own, so the result also shows that reading
    // replaces the list and does not add to it.
    Parameter read = makeParameter();
    expectDwgRoundTrip(written.get(), read.get(), c.type, &database);
    EXPECT_EQ(stateNames(read.get()), c.states);
    EXPECT_EQ(read->currentVisibilityState(), c.current);
    // Read back, the parameter files the same data again.
    PzDbMemoryDwgFiler again(c.type, &database);
    ASSERT_EQ(read->dwgOutFields(&again), Pzen::eOk);
    // Writes, reads and writes once more, then compares the bytes. The state added for a drawing
    // file must not lead to a further change the next time round.
    PzDbMemoryDwgFiler twice(c.type, &database);
    Parameter reread = pzMakeCounted<PzDbBlockVisibilityParameter>();
    again.rewind();
    ASSERT_EQ(reread->dwgInFields(&again), Pzen::eOk);
    ASSERT_EQ(reread->dwgOutFields(&twice), Pzen::eOk);
    EXPECT_EQ(twice.bytes(), again.bytes());
  }
}

TEST_F(VisibilityParameterFiling, DrawingFileIdListsDropErasedAndNullIdsAndReadInChunks) {
  // More ids than one chunk holds, with erased and null ids among them.
  constexpr int kIds = 0xFFFF + 10;
  IdList many;
  std::vector<PzDbObjectId> kept;
  for (int i = 0; i < kIds; ++i) {
    // Three entities are repeated over and over, so the comparison also requires that duplicates
    // survive and the order is kept.
    const PzDbObjectId id = i % 1000 == 7 ? PzDbObjectId() : entities[i % 3];
    many.append(id);
    if (!id.isNull())
      kept.push_back(id);
  }
  const PzDbObjectId erased = addTestObject(database);
  ASSERT_EQ(pzdbSafeOpen<PzDbObject>(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  // Added to the full list and not to kept: a drawing file drops it, while a copy must still hold
  // it.
  many.append(erased);
  Parameter written = makeParameter();
  written->setBlockEntityList(many);
  // The same long list serves as a state's entities, so both places where such lists are filed are
  // checked. The short element list behind it would be misread if the long one ended at the wrong
  // spot.
  written->setVisibilityState(1, L"Closed", many, IdList{element});

  struct Case {
    const char* name;
    PzDb::FilerType type;
    std::vector<PzDbObjectId> read;
  };
  std::vector<PzDbObjectId> everything = idsOf(many);
  const Case cases[] = {
      {"drawing file", PzDb::kFileFiler, kept},
      {"copy", PzDb::kCopyFiler, everything},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parameter read = pzMakeCounted<PzDbBlockVisibilityParameter>();
    expectDwgRoundTrip(written.get(), read.get(), c.type, &database);
    IdList controlled;
    read->blockEntityList(controlled);
    EXPECT_EQ(idsOf(controlled), c.read);
    PzString name;
    IdList shown;
    IdList elements;
    read->visibilityState(1, name, shown, elements);
    EXPECT_EQ(idsOf(shown), c.read);
    EXPECT_EQ(idsOf(elements), (std::vector<PzDbObjectId>{element}));
  }
}

TEST_F(VisibilityParameterFiling, DwgReadOfBrokenDataChangesNothing) {
  Parameter written = filledParameter();
  const Parameter untouched = makeParameter();
  // The reader starts as makeParameter leaves it, and after each refused read its states, names
  // and flags must still be those.
  expectCutSectionsRefused<PzDbBlock1PtParameter>(
      written.get(), [&] { return makeParameter(); },
      [&](const PzDbBlockVisibilityParameter* read) { expectSameStates(read, untouched.get()); },
      PzDb::kCopyFiler, &database);

  // A negative id count, and a current state outside the states.
  struct Case {
    const char* name;
    std::int32_t idCount;
    std::int32_t current;
  };
  // With three states the valid rows are 0 to 2, so 3 is the first one outside. Each case breaks
  // one number and leaves the other valid.
  const Case cases[] = {{"negative id count", -1, 0}, {"current state past the states", 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &database);
    // The qualified call writes just the one-point parameter's part. The visibility section is
    // then written by hand, since the real writer would not produce these numbers.
    ASSERT_EQ(untouched->PzDbBlock1PtParameter::dwgOutFields(&filer), Pzen::eOk);
    filer.wrBool(false);
    filer.wrString(L"name");
    filer.wrString(L"description");
    filer.wrBool(false);
    // The count of controlled ids. With 0 no ids follow and the count of states comes next, so the
    // valid case stays in step with the reader.
    filer.wrInt32(c.idCount);
    filer.wrInt32(3);
    // Each state is its name followed by two counts, for entities and elements, both 0 here, so no
    // ids come after them.
    for (const wchar_t* name : {L"A", L"B", L"C"}) {
      filer.wrString(name);
      filer.wrInt32(0);
      filer.wrInt32(0);
    }
    filer.wrString(L"A");
    // The current row is the last item, after everything else has been read. Refusing it therefore
    // has to leave fields alone whose new values were already known.
    filer.wrInt32(c.current);
    filer.rewind();
    Parameter read = makeParameter();
    EXPECT_EQ(read->dwgInFields(&filer), Pzen::eFilerError);
    expectSameStates(read.get(), untouched.get());
  }
}

// ---------------------------------------------------------------------------
// DXF data

std::string idText(const PzDbObjectId& id) {
  return dxfHandleText(id);
}

TEST_F(VisibilityParameterFiling, DxfSection) {
  Parameter parameter = filledParameter();
  // Lists are filed as a count followed by that many ids: 93 with 331 for the controlled entities,
  // and within a state 94 with 332 and 95 with 333. The current row, 2 here, does not appear in
  // the section.
  const std::string expected =
      "100\nAcDbBlockVisibilityParameter\n281\n1\n301\nVisibility1\n302\nDoor states\n91\n1\n"
      "93\n3\n331\n" +
      idText(entities[0]) + "\n331\n" + idText(entities[1]) + "\n331\n" + idText(entities[2]) +
      "\n92\n3\n303\nOpen\n94\n1\n332\n" + idText(entities[0]) + "\n95\n1\n333\n" +
      idText(element) + "\n303\nClosed\n94\n2\n332\n" + idText(entities[1]) + "\n332\n" +
      idText(entities[2]) + "\n95\n0\n303\nHalf\n94\n0\n95\n0\n";
  EXPECT_EQ(dxfTextOf(parameter.get()),
            dxfTextAs<PzDbBlock1PtParameter>(parameter.get()) + expected);
}

TEST_F(VisibilityParameterFiling, DxfReaderStatuses) {
  const std::string e0 = idText(entities[0]);
  const std::string e1 = idText(entities[1]);
  struct Case {
    const char* name;
    std::string section;
    Pzen::ErrorStatus status;
    std::vector<std::wstring> states = {}; // when read
    std::vector<PzDbObjectId> controlled = {};
    int current = 0;
  };
  // The items of the section may come in any order, but within a state the name, the entity list
  // and the element list must follow one another as 303, 94 and 95. A missing or swapped one gives
  // eBadDxfData.
  const Case cases[] = {
      {"reordered, other codes skipped",
       "100\nAcDbBlockVisibilityParameter\n92\n2\n303\nA\n94\n1\n332\n" + e0 +
           "\n95\n0\n303\nB\n94\n0\n95\n0\n40\n1.5\n93\n2\n331\n" + e0 + "\n331\n" + e1 +
           "\n281\n1\n",
       Pzen::eOk,
       {L"A", L"B"},
       {entities[0], entities[1]},
       0},
      // A run that ends early keeps the ids read; the item that ended it
      // is consumed.
      {"id run cut short by another code",
       "100\nAcDbBlockVisibilityParameter\n93\n3\n331\n" + e0 + "\n330\n" + e1 + "\n301\nName\n",
       Pzen::eOk,
       {},
       {entities[0]},
       -1},
      {"no states", "100\nAcDbBlockVisibilityParameter\n", Pzen::eOk, {}, {}, -1},
      {"state without its name", "100\nAcDbBlockVisibilityParameter\n92\n1\n94\n0\n95\n0\n",
       Pzen::eBadDxfData},
      {"state without its element list",
       "100\nAcDbBlockVisibilityParameter\n92\n1\n303\nA\n94\n0\n", Pzen::eBadDxfData},
      {"state lists in the wrong order",
       "100\nAcDbBlockVisibilityParameter\n92\n1\n303\nA\n95\n0\n94\n0\n", Pzen::eBadDxfData},
      {"no marker", "92\n0\n", Pzen::eBadDxfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader starts with three states. A section that names none must therefore leave an empty
    // list and row -1, while a refused one must leave all three and row 0.
    Parameter read = makeParameter();
    const std::string before = dxfTextAs<PzDbBlock1PtParameter>(read.get());
    PzDbAsciiDxfFiler reader(before + c.section, &database);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    if (c.status != Pzen::eOk) {
      expectSameStates(read.get(), makeParameter().get());
      EXPECT_EQ(read->currentVisibilityState(), 0);
      continue;
    }
    // A successful read replaces the reader's own states and makes the first one read current,
    // since the text does not say which was.
    EXPECT_EQ(stateNames(read.get()), c.states);
    IdList controlled;
    read->blockEntityList(controlled);
    EXPECT_EQ(idsOf(controlled), c.controlled);
    EXPECT_EQ(read->currentVisibilityState(), c.current);
    EXPECT_EQ(currentName(read.get()).str(), c.states.empty() ? L"" : c.states[0]);
  }
}

TEST_F(VisibilityParameterFiling, DxfRoundTrip) {
  Parameter written = filledParameter();
  PzDbAsciiDxfFiler reader(dxfTextOf(written.get()), &database);
  Parameter read = pzMakeCounted<PzDbBlockVisibilityParameter>();
  ASSERT_EQ(read->dxfInFields(&reader), Pzen::eOk);
  expectSameStates(read.get(), written.get());
  // The written parameter had row 2 current and unk1 set, yet row 0 comes back. In a drawing file
  // the same unk1 leads to row 1, so the two formats differ here.
  EXPECT_EQ(read->currentVisibilityState(), 0);
  EXPECT_EQ(read->definitionPoint(), kDefinition);
}

// ---------------------------------------------------------------------------
// The grip

TEST_F(VisibilityParameter, GripStaysAMemberOfEveryState) {
  auto grip = pzMakeCounted<PzDbBlockVisibilityGrip>();
  // The request to drop out is ignored by the grip and by the parameter alike. If either could
  // leave the set, the control for choosing another state would vanish with it.
  grip->setMemberOfCurrentVisibilitySet(false);
  EXPECT_TRUE(grip->isMemberOfCurrentVisibilitySet());
  Parameter parameter = makeParameter();
  parameter->setMemberOfCurrentVisibilitySet(false);
  EXPECT_TRUE(parameter->isMemberOfCurrentVisibilitySet());
}

} // namespace
