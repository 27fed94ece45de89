// The action base's data, the angle-offset base and the base-point base,
// through the move action and the scale action: DWG and DXF round trips
// and reader statuses, instance data, transforms, and the base point
// computed from its connections. Then what the two base-point actions,
// rotate and scale, share: their records by index, their round trips,
// their instance data and their DXF reader statuses, in tables over both.
#include "actions/move_action.h"
#include "actions/rotate_action.h"
#include "actions/scale_action.h"

#include "framework/eval_graph.h"
#include "parameters/linear_parameter.h"
#include "pzdb/curves.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/geometry_expect.h"
#include "support/module/base_point_actions.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/graph_fixture.h"
#include "support/module/registered_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// The fixture holds no action itself. Each test builds one with filledMove or filledScale, sends
// it through a filer bound to the database, and compares DXF text or the fields of the
// implementation object.
class ActionFiling : public RegisteredModuleClasses {
protected:
  // The lines serve only to give two valid object ids. A selection set drops null ids, so the
  // fixture needs ids of objects that are in the database, and the same database must be passed to
  // the filers that read them back.
  void SetUp() override {
    for (PzDbObjectId* id : {&firstId, &secondId}) {
      auto line = pzMakeCounted<PzDbLine>(PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
      ASSERT_EQ(database.addPzDbObject(*id, line.get()), Pzen::eOk);
    }
  }

  /// A move action with every field set.
  PzSmartPtr<PzDbBlockMoveAction> filledMove() const {
    // The values differ from the defaults of a fresh action (multiplier 1, angle 0, distance type
    // 0), so a field lost on the way shows up as a difference in the filed data.
    auto move = pzMakeCounted<PzDbBlockMoveAction>();
    move->setName(L"Move1");
    move->setDisplayLocation(PzGePoint3d(1, 2, 3));
    move->setSelectionSet(PzArray<PzDbObjectId>{firstId, secondId});
    move->setElementsSelectionSet(PzArray<unsigned>{7, 9});
    move->setConnections(PzDbConnectionPoint(4, L"EndXDelta", L"DeltaX", PzDb::kDwgReal), 0);
    move->setConnections(PzDbConnectionPoint(5, L"EndYDelta", L"DeltaY", PzDb::kDwgReal), 1);
    move->setDistanceMultiplier(-2.5);
    move->setAngleOffset(0.3);
    // The updated angle offset is set on the implementation object to a value other than the 0.3
    // above, which lets a test tell which of the two angles a reader put there.
    implOf<PzDbBlockMoveActionImpl>(move.get())->updatedAngleOffset = 1.25;
    move->setDistanceType(PzDbBlockAction::kY);
    return move;
  }

  /// A scale action whose base point is computed, with every field set.
  static PzSmartPtr<PzDbBlockScaleAction> filledScale() {
    auto scale = pzMakeCounted<PzDbBlockScaleAction>();
    // The mode is chosen before the base point is set, as a fresh scale action is dependent and
    // its updated point follows the base point.
    scale->setDependent(false);
    scale->setBasePoint(PzGePoint3d(1, 2, 0));
    scale->setOffset(PzGePoint3d(0.5, 0.5, 0.25));
    scale->setConnections(PzDbConnectionPoint(3, L"UpdatedBaseX", L"BaseX", PzDb::kDwgReal), 0);
    scale->setConnections(PzDbConnectionPoint(3, L"UpdatedBaseY", L"BaseY", PzDb::kDwgReal), 1);
    // This point is neither the base point (1, 2, 0) nor the base point plus the offset (1.5, 2.5,
    // 0.25), so a read that yields (6, 7, 8) can only have carried the stored value across.
    implOf<PzDbBlockScaleActionImpl>(scale.get())->updatedBasePoint = PzGePoint3d(6, 7, 8);
    return scale;
  }

  /// `object`'s DWG data through a filer of `type`, read into a fresh
  /// object of its class; the reader must answer eOk.
  PzSmartPtr<PzDbObject> throughDwg(const PzDbObject* object, PzDb::FilerType type) {
    // One filer is both written and read, so it must be rewound in between. Its type matters to
    // the result: copy and undo filers carry the updated values, a file filer leaves the reader to
    // derive them.
    PzDbMemoryDwgFiler filer(type, &database);
    EXPECT_EQ(object->dwgOutFields(&filer), Pzen::eOk);
    filer.rewind();
    PzSmartPtr<PzDbObject> read(object->isA()->create());
    EXPECT_EQ(read->dwgInFields(&filer), Pzen::eOk);
    return read;
  }

  // The text comes from the same helper the tests compare with, so a second pass through dxfTextOf
  // shows whether the reader took every item that the writer filed.
  PzSmartPtr<PzDbObject> throughDxf(const PzDbObject* object) {
    PzDbAsciiDxfFiler reader(dxfTextOf(object), &database);
    PzSmartPtr<PzDbObject> read(object->isA()->create());
    EXPECT_EQ(read->dxfInFields(&reader), Pzen::eOk);
    return read;
  }

  static PzSmartPtr<PzDbBlockMoveAction> asMove(const PzSmartPtr<PzDbObject>& object) {
    return PzSmartPtr<PzDbBlockMoveAction>(PzDbBlockMoveAction::cast(object.get()));
  }

  PzDbDatabase database;
  PzDbObjectId firstId;
  PzDbObjectId secondId;
};

TEST_F(ActionFiling, MoveActionRoundTripsThroughEveryFiler) {
  PzSmartPtr<PzDbBlockMoveAction> move = filledMove();
  // The DXF text does not show the updated angle offset: the reads below that end with 0.3 instead
  // of 1.25 still give the same text. That field therefore needs its own checks on the
  // implementation object.
  const std::string written = dxfTextOf(move.get());
  EXPECT_EQ(dxfTextOf(throughDwg(move.get(), PzDb::kCopyFiler).get()), written);
  EXPECT_EQ(dxfTextOf(throughDxf(move.get()).get()), written);
  // The updated angle offset travels in copies; a drawing-file or DXF read
  // takes the filed angle offset.
  EXPECT_EQ(implOf<PzDbBlockMoveActionImpl>(asMove(throughDwg(move.get(), PzDb::kUndoFiler)).get())
                ->updatedAngleOffset,
            1.25);
  for (const PzSmartPtr<PzDbObject>& read :
       {throughDwg(move.get(), PzDb::kFileFiler), throughDxf(move.get())}) {
    EXPECT_EQ(implOf<PzDbBlockMoveActionImpl>(asMove(read).get())->updatedAngleOffset, 0.3);
    EXPECT_EQ(dxfTextOf(read.get()), written);
  }
}

TEST_F(ActionFiling, MoveActionDwgItems) {
  PzSmartPtr<PzDbBlockMoveAction> move = filledMove();
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &database);
  ASSERT_EQ(move->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  // The element's items come first in the stream and are not the subject here. From this point the
  // reads must follow the writer's order exactly, since the filer hands out items by position.
  skipElementPart(filer);
  expectNear(filer.rdPoint3d(), PzGePoint3d(1, 2, 3));
  EXPECT_EQ(filer.rdInt32(), 2);
  EXPECT_EQ(filer.rdSoftPointerId(), firstId);
  EXPECT_EQ(filer.rdSoftPointerId(), secondId);
  EXPECT_EQ(filer.rdInt32(), 2);
  EXPECT_EQ(filer.rdInt32(), 7);
  EXPECT_EQ(filer.rdInt32(), 9);
  // A connection record files just its node id and source name. The record's own name, such as
  // DeltaX, and its value type are not in the stream, so the next item is already the Y record's
  // node id.
  EXPECT_EQ(filer.rdInt32(), 4);
  EXPECT_EQ(filer.rdString(), PzString(L"EndXDelta"));
  EXPECT_EQ(filer.rdInt32(), 5);
  EXPECT_EQ(filer.rdString(), PzString(L"EndYDelta"));
  EXPECT_EQ(filer.rdDouble(), -2.5);
  EXPECT_EQ(filer.rdDouble(), 0.3);
  // This item is the updated angle offset, filed right after the angle offset it may differ from.
  // It is what lets a copy keep 1.25 where a drawing-file read falls back to 0.3.
  EXPECT_EQ(filer.rdDouble(), 1.25);
  EXPECT_EQ(filer.rdInt8(), PzDbBlockAction::kY);
  EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
}

TEST_F(ActionFiling, DwgReadOfTruncatedDataChangesNothing) {
  PzSmartPtr<PzDbBlockMoveAction> move = filledMove();
  PzDbMemoryDwgFiler full(PzDb::kCopyFiler, &database);
  ASSERT_EQ(move->dwgOutFields(&full), Pzen::eOk);
  PzDbMemoryDwgFiler before(PzDb::kCopyFiler, &database);
  // The qualified call runs the base class writer alone, without virtual dispatch. Its output is
  // the data up to the move's own section, so comparing it with the full data shows where that
  // section starts and where cuts may be made.
  ASSERT_EQ(move->PzDbBlockAction::dwgOutFields(&before), Pzen::eOk);
  // The move's section as a fresh action files it.
  auto moveSection = [](const PzDbBlockMoveAction* action) {
    const std::string text = dxfTextOf(action);
    // The text is taken from the move marker to the end because the base sections are read whole
    // before the cut and do change the object. If the marker were not found, substr would throw
    // instead of comparing the wrong text.
    return text.substr(text.find("100\nAcDbBlockMoveAction"));
  };
  const std::string fresh = moveSection(pzMakeCounted<PzDbBlockMoveAction>().get());
  for (const std::vector<std::uint8_t>& bytes : cutsInsideLastSection(full, before)) {
    PzDbMemoryDwgFiler reader = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kCopyFiler, &database);
    auto read = pzMakeCounted<PzDbBlockMoveAction>();
    EXPECT_NE(read->dwgInFields(&reader), Pzen::eOk);
    // The move's section is taken whole or not at all: however many of its items were read before
    // the data ran out, the object still files the defaults.
    EXPECT_EQ(moveSection(read.get()), fresh);
  }
}

TEST_F(ActionFiling, DxfReaderStatusesAndWhatTheyLeave) {
  const std::string first = dxfHandleText(firstId);
  // The text of the parts up to PzDbBlockElement comes from a fresh action, so each case has to
  // spell out just the action and move sections that follow it.
  const std::string actionPart =
      dxfTextAs<PzDbBlockElement>(pzMakeCounted<PzDbBlockMoveAction>().get());
  const std::string action = "100\nAcDbBlockAction\n";
  const std::string moveMarker = "100\nAcDbBlockMoveAction\n";
  // The expected items are those the object files after the read, not those in the input. This
  // shows what a failed read leaves behind as well as what a good one takes.
  struct Case {
    const char* name;
    std::string sections;
    Pzen::ErrorStatus status;
    DxfItems actionItems; // of the action section as read, after the marker
    DxfItems moveItems;   // of the move section as read, after the marker
  };
  const DxfItems defaultAction = {{70, "0"}, {71, "0"}, {1010, "0"}, {1020, "0"}, {1030, "0"}};
  const DxfItems defaultMove = {{92, "0"},  {301, ""},  {93, "0"}, {302, ""},
                                {140, "1"}, {141, "0"}, {280, "0"}};
  // In the first case the count says 2 but one 91 item follows. The reader looks for the second,
  // uses up the 330 item and drops it, so the object files a count of 1, the id 5 and an empty
  // selection. In the last case the 92 item is valid but is lost with the refused distance type,
  // while a missing move marker leaves the action section already read in place.
  const Case cases[] = {
      {"a short run of node ids consumes the item that ends it",
       action + "70\n2\n91\n5\n330\n" + first + "\n" + moveMarker,
       Pzen::eOk,
       {{70, "1"}, {91, "5"}, {71, "0"}, {1010, "0"}, {1020, "0"}, {1030, "0"}},
       defaultMove},
      {"a selection run",
       action + "71\n1\n330\n" + first + "\n1010\n4\n1020\n5\n1030\n6\n" + moveMarker,
       Pzen::eOk,
       {{70, "0"}, {71, "1"}, {330, first}, {1010, "4"}, {1020, "5"}, {1030, "6"}},
       defaultMove},
      {"the move's items in another order",
       action + moveMarker + "280\n1\n140\n3\n301\nUpdatedEndX\n92\n12\n141\n0.5\n",
       Pzen::eOk,
       defaultAction,
       {{92, "12"},
        {301, "UpdatedEndX"},
        {93, "0"},
        {302, ""},
        {140, "3"},
        {141, "0.5"},
        {280, "1"}}},
      {"no action marker", moveMarker, Pzen::eBadDxfData, defaultAction, defaultMove},
      {"no move marker",
       action + "70\n1\n91\n5\n",
       Pzen::eBadDxfData,
       {{70, "1"}, {91, "5"}, {71, "0"}, {1010, "0"}, {1020, "0"}, {1030, "0"}},
       defaultMove},
      {"a distance type out of range", action + moveMarker + "92\n12\n280\n3\n", Pzen::eBadDxfData,
       defaultAction, defaultMove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = pzMakeCounted<PzDbBlockMoveAction>();
    PzDbAsciiDxfFiler reader(actionPart + c.sections, &database);
    EXPECT_EQ(read->dxfInFields(&reader), c.status);
    // The object is filed again and split into items, so the comparison covers the whole object,
    // including the sections that a case expects to stay at their defaults.
    const DxfItems items = dxfItemsOf(dxfTextOf(read.get()));
    const DxfItems expected = joined({dxfItemsOf(actionPart),
                                      {{100, "AcDbBlockAction"}},
                                      c.actionItems,
                                      {{100, "AcDbBlockMoveAction"}},
                                      c.moveItems});
    EXPECT_EQ(items, expected);
  }
}

TEST_F(ActionFiling, DwgReaderRefusesADistanceTypeOutOfRange) {
  PzSmartPtr<PzDbBlockMoveAction> move = filledMove();
  // The value is written straight to the implementation object because the setter does not keep a
  // type out of range. The writer does not check it and answers eOk, so the reader is the one that
  // must refuse it.
  implOf<PzDbBlockMoveActionImpl>(move.get())->distanceType = 3;
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler, &database);
  ASSERT_EQ(move->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  auto read = pzMakeCounted<PzDbBlockMoveAction>();
  EXPECT_EQ(read->dwgInFields(&filer), Pzen::eFilerError);
  EXPECT_EQ(read->distanceType(), PzDbBlockAction::kXY);
  // The action's own section read whole and was taken.
  EXPECT_EQ(read->getSelectionSet(), (PzArray<PzDbObjectId>{firstId, secondId}));
  // The setter keeps the types a byte files.
  read->setDistanceType(static_cast<PzDbBlockAction::PzDbBlockActionXYType>(256));
  EXPECT_EQ(read->distanceType(), PzDbBlockAction::kXY);
}

TEST_F(ActionFiling, SelectionKeepsOnlyValidIds) {
  PzSmartPtr<PzDbBlockMoveAction> move = filledMove();
  // The null id stands between the valid ones to show that it is removed without cutting the list
  // short or changing the order of the rest.
  move->setSelectionSet(PzArray<PzDbObjectId>{firstId, PzDbObjectId(), secondId});
  EXPECT_EQ(move->getSelectionSet(), (PzArray<PzDbObjectId>{firstId, secondId}));
}

TEST_F(ActionFiling, BasePointRoundTripsAndADependentOneFollowsTheFiledPoint) {
  PzSmartPtr<PzDbBlockScaleAction> scale = filledScale();
  const std::string written = dxfTextOf(scale.get());
  EXPECT_EQ(dxfTextOf(throughDwg(scale.get(), PzDb::kCopyFiler).get()), written);
  EXPECT_EQ(dxfTextOf(throughDxf(scale.get()).get()), written);
  auto updatedOf = [](const PzSmartPtr<PzDbObject>& read) {
    return implOf<PzDbBlockScaleActionImpl>(PzDbBlockScaleAction::cast(read.get()))
        ->updatedBasePoint;
  };
  // Not dependent: the drawing-file read keeps what the object held.
  expectNear(updatedOf(throughDwg(scale.get(), PzDb::kCopyFiler)), PzGePoint3d(6, 7, 8));
  // The read object is fresh and the action is not dependent, so nothing sets its updated point
  // and it stays at the origin. The stored (6, 7, 8) does not travel through a file filer.
  expectNear(updatedOf(throughDwg(scale.get(), PzDb::kFileFiler)), PzGePoint3d(0, 0, 0));
  scale->setDependent(true);
  // For a dependent action the reader copies the filed base point (1, 2, 0) to the updated point,
  // so (6, 7, 8) is lost here too, but the result is usable without an evaluation.
  expectNear(updatedOf(throughDwg(scale.get(), PzDb::kFileFiler)), PzGePoint3d(1, 2, 0));
  expectNear(updatedOf(throughDxf(scale.get())), PzGePoint3d(1, 2, 0));
  // The text was made before the action became dependent. The flag under code 280 is thus the
  // reverse of dependent(): 1 is filed for a base point that is computed from its connections.
  EXPECT_NE(written.find("280\n1\n"), std::string::npos);
}

TEST_F(ActionFiling, BasePointDxfReadsTheRecordsOnlyAsItsFirstItems) {
  const std::string before =
      dxfTextAs<PzDbBlockAction>(pzMakeCounted<PzDbBlockScaleAction>().get());
  const std::string marker = "100\nAcDbBlockActionWithBasePt\n";
  const std::string scaleMarker = "100\nAcDbBlockScaleAction\n";
  struct Case {
    const char* name;
    std::string section;
    unsigned xNode;
    bool dependent;
  };
  // In the second case the 280 item comes first, so the 92 item after it is passed over and the X
  // node stays 0, yet the read still answers eOk. With the marker alone the defaults remain: no
  // node, and a dependent base point.
  const Case cases[] = {
      {"records first", marker + "92\n3\n301\nX\n280\n1\n", 3, false},
      {"records after another item are ignored", marker + "280\n1\n92\n3\n", 0, false},
      {"marker only", marker, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = pzMakeCounted<PzDbBlockScaleAction>();
    // The scale marker has to follow each section, because the scale action's reader runs after
    // the base-point reader and answers eBadDxfData when its own marker is missing.
    PzDbAsciiDxfFiler reader(before + c.section + scaleMarker, &database);
    EXPECT_EQ(read->dxfInFields(&reader), Pzen::eOk);
    PzDbConnectionPoint record;
    read->getConnections(record, 0);
    EXPECT_EQ(record.nodeId, c.xNode);
    EXPECT_EQ(read->dependent(), c.dependent);
  }
  auto read = pzMakeCounted<PzDbBlockScaleAction>();
  // Here the base-point marker itself is missing. Unlike misplaced records, which are ignored,
  // this fails the read.
  PzDbAsciiDxfFiler reader(before + "92\n3\n", &database);
  EXPECT_EQ(read->dxfInFields(&reader), Pzen::eBadDxfData);
}

// ---------------------------------------------------------------------------
// Instance data and transforms

TEST_F(ActionFiling, InstanceDataOfEachBase) {
  PzSmartPtr<PzDbBlockMoveAction> move = filledMove();
  EXPECT_TRUE(move->hasInstanceData());
  PzSmartPtr<PzResBuf> expected = instanceDataHeader(L"AcDbBlockMoveAction");
  // The one item after the header is the updated angle, 1.25, and not the angle offset 0.3. The
  // scale action does the same below with its updated base point under code 10.
  expected->append(PzResBuf::newRb(40, 1.25));
  EXPECT_EQ(rbItems(move->saveInstanceData().get()), rbItems(expected.get()));

  PzSmartPtr<PzDbBlockScaleAction> scale = filledScale();
  expected = instanceDataHeader(L"AcDbBlockScaleAction");
  expected->append(PzResBuf::newRb(10, PzGePoint3d(6, 7, 8)));
  EXPECT_EQ(rbItems(scale->saveInstanceData().get()), rbItems(expected.get()));
}

TEST_F(ActionFiling, InstanceDataLoadersRefuseAMissingOrWrongItem) {
  struct Case {
    const char* name;
    // A function is kept rather than an item, because append links an item into a list. The move
    // data and the scale data each need an item of their own.
    PzSmartPtr<PzResBuf> (*item)(); // after the header; null for none
    bool moveTakes;
    bool scaleTakes;
  };
  const Case cases[] = {
      {"an angle", [] { return PzResBuf::newRb(40, 2.0); }, true, false},
      {"a point", [] { return PzResBuf::newRb(10, PzGePoint3d(1, 1, 1)); }, false, true},
      {"nothing", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockMoveAction> move = filledMove();
    PzSmartPtr<PzResBuf> moveData = instanceDataHeader(L"AcDbBlockMoveAction");
    PzSmartPtr<PzDbBlockScaleAction> scale = filledScale();
    PzSmartPtr<PzResBuf> scaleData = instanceDataHeader(L"AcDbBlockScaleAction");
    if (c.item) {
      moveData->append(c.item());
      scaleData->append(c.item());
    }
    EXPECT_EQ(move->loadInstanceData(moveData.get(), false), c.moveTakes);
    // A refused load must leave the earlier value alone: the angle becomes 2.0 only when the item
    // is an angle, and otherwise remains the 1.25 set by filledMove.
    EXPECT_EQ(implOf<PzDbBlockMoveActionImpl>(move.get())->updatedAngleOffset,
              c.moveTakes ? 2.0 : 1.25);
    EXPECT_EQ(scale->loadInstanceData(scaleData.get(), false), c.scaleTakes);
    expectNear(implOf<PzDbBlockScaleActionImpl>(scale.get())->updatedBasePoint,
               c.scaleTakes ? PzGePoint3d(1, 1, 1) : PzGePoint3d(6, 7, 8));
  }
}

TEST_F(ActionFiling, MirroringTurnsTheAngleOffsetAndARotationLeavesIt) {
  PzSmartPtr<PzDbBlockMoveAction> move = filledMove();
  auto* impl = implOf<PzDbBlockMoveActionImpl>(move.get());
  const PzGeMatrix3d mirror =
      PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis));
  ASSERT_EQ(move->transformBy(mirror), Pzen::eOk);
  // A mirroring reverses the sense of angles, and the result is kept positive: 1.25 becomes 2π −
  // 1.25, about 5.033, rather than −1.25. The second mirroring brings back 1.25.
  EXPECT_DOUBLE_EQ(impl->updatedAngleOffset, 2 * kPi - 1.25);
  ASSERT_EQ(move->transformBy(mirror), Pzen::eOk);
  EXPECT_DOUBLE_EQ(impl->updatedAngleOffset, 1.25);
  ASSERT_EQ(move->transformBy(PzGeMatrix3d::rotation(0.7, PzGeVector3d::kZAxis)), Pzen::eOk);
  EXPECT_DOUBLE_EQ(impl->updatedAngleOffset, 1.25);
  // Transforms act on the updated angle alone. The filed angle offset belongs to the definition
  // and keeps its value through all three of them.
  EXPECT_EQ(move->angleOffset(), 0.3);
}

TEST_F(ActionFiling, DependentBasePointFollowsTransformsStretchesAndTheFiledPoint) {
  for (bool dependent : {true, false}) {
    SCOPED_TRACE(dependent ? "dependent" : "computed");
    auto scale = pzMakeCounted<PzDbBlockScaleAction>();
    scale->setDependent(dependent);
    scale->setBasePoint(PzGePoint3d(1, 2, 0));
    ASSERT_EQ(scale->transformBy(PzGeMatrix3d::translation({1, 0, 0})), Pzen::eOk);
    scale->moveStretchPointsAt(PzArray<int>{5}, PzGeVector3d(0, 1, 0));
    // The dependent point adds up both steps: (1, 2, 0) moved by (1, 0, 0) and then by (0, 1, 0)
    // gives (2, 3, 0). A computed one ignores the base point, the transform and the stretch, and
    // waits at the origin for its evaluation.
    expectNear(implOf<PzDbBlockScaleActionImpl>(scale.get())->updatedBasePoint,
               dependent ? PzGePoint3d(2, 3, 0) : PzGePoint3d(0, 0, 0));
    EXPECT_EQ(scale->dependent(), dependent);
  }
}

// ---------------------------------------------------------------------------
// The rotate and scale actions: what the two base-point actions share

/// What `make` makes, as a base-point action.
template <auto make> PzSmartPtr<PzDbBlockActionWithBasePt> asBasePointAction() {
  // The factories return smart pointers to different classes, so their addresses have different
  // types and cannot share a table column. Passing each as a template argument yields functions of
  // one type, with the conversion to the base class done here.
  return make();
}

// A test written against this fixture runs over both actions. To cover a change in one of them,
// extend its entry in cases() rather than adding a separate test.
class BasePointActions : public RegisteredModuleClasses {
protected:
  /// Node id and record name a record reads at one index; 77 and
  /// "untouched" where the index names no record and the record is left.
  struct RecordRow {
    int index;
    unsigned nodeId;
    const wchar_t* name;
  };
  struct Case {
    const char* name;
    PzSmartPtr<PzDbBlockActionWithBasePt> (*filled)();
    PzSmartPtr<PzDbBlockActionWithBasePt> (*fresh)();
    const wchar_t* className;
    bool historyRequired;
    std::vector<RecordRow> records;
  };
  // Records 0 and 1 are the X and Y of the base point in both actions, and the action's own
  // records start at 2. Rotate therefore ends at index 2 and scale at index 4; the rows past the
  // end and at -1 check that such an index is refused.
  static std::vector<Case> cases() {
    return {
        {"rotate",
         &asBasePointAction<&filledRotateAction>,
         &asBasePointAction<&pzMakeCounted<PzDbBlockRotateAction>>,
         L"AcDbBlockRotateAction",
         false,
         {{0, 3, L"BaseX"},
          {1, 3, L"BaseY"},
          {2, 4, L"DeltaRotation"},
          {3, 77, L"untouched"},
          {-1, 77, L"untouched"}}},
        {"scale",
         &asBasePointAction<&filledScaleAction>,
         &asBasePointAction<&pzMakeCounted<PzDbBlockScaleAction>>,
         L"AcDbBlockScaleAction",
         true,
         {{0, 0, L"BaseX"},
          {1, 0, L"BaseY"},
          {2, 4, L"Scale"},
          {3, 5, L"XScale"},
          {4, 6, L"YScale"},
          {5, 77, L"untouched"},
          {-1, 77, L"untouched"}}},
    };
  }
  PzDbDatabase database;
};

TEST_F(BasePointActions, RecordsByIndex) {
  for (const Case& c : cases()) {
    const PzSmartPtr<PzDbBlockActionWithBasePt> action = c.filled();
    for (const RecordRow& row : c.records) {
      SCOPED_TRACE(std::string(c.name) + " record " + std::to_string(row.index));
      // The record starts with values no action holds. If an index names no record, getConnections
      // must leave them as they are, which is how the test tells a refused index from one that was
      // read.
      PzDbConnectionPoint record(77, L"x", L"untouched", PzDb::kDwgInt16);
      action->getConnections(record, row.index);
      EXPECT_EQ(record.nodeId, row.nodeId);
      EXPECT_EQ(record.name, PzString(row.name));
    }
  }
}

TEST_F(BasePointActions, RoundTripThroughEveryDwgFilerAndDxf) {
  for (const Case& c : cases()) {
    const PzSmartPtr<PzDbBlockActionWithBasePt> action = c.filled();
    const std::string written = dxfTextOf(action.get());
    // The text comparison is made for each filer kind, as what a filer carries depends on its
    // type. The filed fields must survive in all of them, even where the updated values do not.
    for (PzDb::FilerType type : kDwgFilerKinds) {
      SCOPED_TRACE(std::string(c.name) + " filer " + std::to_string(type));
      const PzSmartPtr<PzDbBlockActionWithBasePt> read = c.fresh();
      expectDwgRoundTrip(action.get(), read.get(), type, &database);
      EXPECT_EQ(dxfTextOf(read.get()), written);
    }
    SCOPED_TRACE(std::string(c.name) + " DXF");
    const PzSmartPtr<PzDbBlockActionWithBasePt> read = c.fresh();
    PzDbAsciiDxfFiler reader(written, &database);
    EXPECT_EQ(read->dxfInFields(&reader), Pzen::eOk);
    EXPECT_EQ(dxfTextOf(read.get()), written);
  }
}

TEST_F(BasePointActions, HistoryFlagAndTheUpdatedBasePointAsInstanceData) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const PzSmartPtr<PzDbBlockActionWithBasePt> action = c.fresh();
    auto* impl = implOf<PzDbBlockActionWithBasePtImpl>(action.get());
    EXPECT_EQ(impl->historyRequired(), c.historyRequired);
    EXPECT_TRUE(action->hasInstanceData());
    // The point is set directly on the implementation object, and the base point is left at its
    // default. Finding (3, 4, 5) in the instance data shows that the updated point is saved, not
    // the filed one.
    impl->updatedBasePoint = PzGePoint3d(3, 4, 5);
    PzSmartPtr<PzResBuf> expected = instanceDataHeader(c.className);
    expected->append(PzResBuf::newRb(10, PzGePoint3d(3, 4, 5)));
    EXPECT_EQ(rbItems(action->saveInstanceData().get()), rbItems(expected.get()));
  }
}

// What the DXF reader of each base-point action answers for its own
// section after the base parts, and the record it leaves: the node id at
// one index, the source and record names at another.
TEST_F(BasePointActions, DxfReaderStatuses) {
  struct Row {
    const char* name;
    PzSmartPtr<PzDbBlockActionWithBasePt> (*fresh)();
    std::string section;
    Pzen::ErrorStatus status;
    // The node id and the names are looked up at separate indexes so that one row can check two
    // records. In the first scale row, code 96 sets the node of record 4 while code 303 sets the
    // source name of record 2.
    int nodeIndex;
    unsigned nodeId;
    int nameIndex;
    const wchar_t* sourceName;
    const wchar_t* recordName;
  };
  auto* const rotate = &asBasePointAction<&pzMakeCounted<PzDbBlockRotateAction>>;
  auto* const scale = &asBasePointAction<&pzMakeCounted<PzDbBlockScaleAction>>;
  // The rotate section is marked AcDbBlockRotationAction, which is not the class name
  // AcDbBlockRotateAction; the reader refuses the class name and leaves node 0. Within a section
  // the order of items is free and an unknown code is skipped. The record names, such as
  // DeltaRotation, are there even after a failed read because they are not taken from the data.
  const Row rows[] = {
      {"rotate, in another order", rotate, "100\nAcDbBlockRotationAction\n303\nAngleDelta\n94\n5\n",
       Pzen::eOk, 2, 5, 2, L"AngleDelta", L"DeltaRotation"},
      {"rotate, the name only", rotate, "100\nAcDbBlockRotationAction\n303\nAngle\n", Pzen::eOk, 2,
       0, 2, L"Angle", L"DeltaRotation"},
      {"rotate, an unknown item is passed over", rotate,
       "100\nAcDbBlockRotationAction\n95\n7\n94\n5\n", Pzen::eOk, 2, 5, 2, L"", L"DeltaRotation"},
      {"rotate, the registered name as marker", rotate, "100\nAcDbBlockRotateAction\n94\n5\n",
       Pzen::eBadDxfData, 2, 0, 2, L"", L"DeltaRotation"},
      {"rotate, no marker", rotate, "94\n5\n", Pzen::eBadDxfData, 2, 0, 2, L"", L"DeltaRotation"},
      {"scale, in another order", scale, "100\nAcDbBlockScaleAction\n305\nY\n96\n6\n303\nS\n",
       Pzen::eOk, 4, 6, 2, L"S", L"Scale"},
      {"scale, an unknown item is passed over", scale, "100\nAcDbBlockScaleAction\n97\n1\n96\n6\n",
       Pzen::eOk, 4, 6, 2, L"", L"Scale"},
      {"scale, no marker", scale, "96\n6\n", Pzen::eBadDxfData, 4, 0, 2, L"", L"Scale"},
      {"scale, another marker", scale, "100\nAcDbBlockRotationAction\n96\n6\n", Pzen::eBadDxfData,
       4, 0, 2, L"", L"Scale"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PzSmartPtr<PzDbBlockActionWithBasePt> read = row.fresh();
    // The base parts come from a second fresh object, and the base-point section consists of its
    // marker alone. The object under test thus enters its own section with default values, and
    // whatever differs afterwards was read from the row.
    const std::string baseParts =
        dxfTextAs<PzDbBlockAction>(row.fresh().get()) + "100\nAcDbBlockActionWithBasePt\n";
    PzDbAsciiDxfFiler reader(baseParts + row.section, &database);
    EXPECT_EQ(read->dxfInFields(&reader), row.status);
    PzDbConnectionPoint record;
    read->getConnections(record, row.nodeIndex);
    EXPECT_EQ(record.nodeId, row.nodeId);
    read->getConnections(record, row.nameIndex);
    EXPECT_EQ(record.sourceName, PzString(row.sourceName));
    EXPECT_EQ(record.name, PzString(row.recordName));
  }
}

// ---------------------------------------------------------------------------
// The base point computed from its connections

class ComputedBasePoint : public RegisteredModuleClasses {
protected:
  void SetUp() override {
    PzDbEvalGraphShadow shadow(drawing.graph());
    source = pzMakeCounted<PzDbBlockLinearParameter>();
    source->setUpdatedBasePoint(PzGePoint3d(2, 3, 0));
    // The source must be added first, because the id that the graph gives it goes into both
    // connection records of the scale action below.
    sourceId = shadow.addNode(source.get());
    scale = pzMakeCounted<PzDbBlockScaleAction>();
    scale->setDependent(false);
    // As the action is already not dependent, this does not reach the updated point, which stays
    // at the origin until updateBasePoint runs. The tests of failed updates rely on that starting
    // value.
    scale->setBasePoint(PzGePoint3d(0, 0, 10));
    scale->setOffset(PzGePoint3d(1, 1, 0.5));
    scale->setConnections(PzDbConnectionPoint(sourceId, L"UpdatedBaseX", L"BaseX", PzDb::kDwgReal),
                          0);
    scale->setConnections(PzDbConnectionPoint(sourceId, L"UpdatedBaseY", L"BaseY", PzDb::kDwgReal),
                          1);
    (void)shadow.addNode(scale.get());
  }
  PzGePoint3d update() {
    auto* impl = implOf<PzDbBlockScaleActionImpl>(scale.get());
    impl->updateBasePoint();
    return impl->updatedBasePoint;
  }

  TestDefinitionGraph drawing;
  PzSmartPtr<PzDbBlockLinearParameter> source;
  PzSmartPtr<PzDbBlockScaleAction> scale;
  unsigned sourceId = 0;
};

TEST_F(ComputedBasePoint, ConnectedValuesPlusTheOffsetAndNoDrift) {
  // X and Y come from the connected outputs plus the offset, 2 + 1 and 3 + 1. Z has no connection
  // and comes from the base point, 10 + 0.5.
  expectNear(update(), PzGePoint3d(3, 4, 10.5));
  // The second update must start again from the same inputs. If the offset were added to the
  // previous result, Z would now be 11.
  expectNear(update(), PzGePoint3d(3, 4, 10.5));
}

TEST_F(ComputedBasePoint, AnUnreadableValueChangesNothing) {
  struct Case {
    const char* name;
    int record;
    unsigned nodeId;
    const wchar_t* output;
  };
  // Two node ids are codes, since the source's id is not known until SetUp has run: 0 stands for
  // the source and 0xFFFFFFFF for no connection. The id 99 is used as it is.
  const Case cases[] = {
      {"X not a number", 0, 0, L"UpdatedBase"},
      {"Y not a number", 1, 0, L"UpdatedBase"},
      {"Y from a node the graph does not hold", 1, 99, L"UpdatedBaseY"},
      {"Y unconnected", 1, 0xFFFFFFFFu, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an updated point at the origin and intact connections, so the setup runs
    // again. It adds a new source and a new scale action to the same graph and renews sourceId.
    SetUp();
    const unsigned node = c.nodeId == 0 ? sourceId : c.nodeId == 0xFFFFFFFFu ? 0 : c.nodeId;
    PzDbConnectionPoint record;
    // The record is read, changed and put back, so that its name and value type stay as SetUp gave
    // them and only the connection differs.
    scale->getConnections(record, c.record);
    record.nodeId = node;
    record.sourceName = c.output;
    scale->setConnections(record, c.record);
    // X and Y are taken together or not at all. With only Y unreadable, X alone would give 2 + 1 =
    // 3, yet the whole point stays at the origin.
    expectNear(update(), PzGePoint3d(0, 0, 0));
  }
}

TEST_F(ComputedBasePoint, ADependentBasePointIsNotComputed) {
  scale->setDependent(true);
  scale->setBasePoint(PzGePoint3d(7, 7, 7));
  // The connections are still in place, so a computed point would be (3, 4, 7.5). Getting (7, 7,
  // 7) shows that neither they nor the offset are used while the action is dependent.
  expectNear(update(), PzGePoint3d(7, 7, 7));
  scale->setDependent(false);
  scale->setBasePoint(PzGePoint3d(1, 1, 1));
  // Leaving the dependent mode does not clear the updated point, and a new base point no longer
  // changes it. No update is run here, so the value is the one kept from before.
  expectNear(implOf<PzDbBlockScaleActionImpl>(scale.get())->updatedBasePoint, PzGePoint3d(7, 7, 7));
}

} // namespace
