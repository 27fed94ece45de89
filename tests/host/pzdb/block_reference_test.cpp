// Block references: the reference lists of the records they show, the
// block transform and transforms, owned attributes, the module's two
// counted slots, clones and filing; attributes built from definitions.
#include "block_test_support.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace blocktest;

namespace {

constexpr double kPi = std::numbers::pi;

// Write mode is the default because the callers mostly change the reference they open. Pass
// PzDb::kForRead where the state is only looked at.
PzSmartPtr<PzDbBlockReference> openReference(const PzDbObjectId& id,
                                             PzDb::OpenMode mode = PzDb::kForWrite) {
  return pzdbOpen<PzDbBlockReference>(id, mode);
}

// Collects ids through the reference's own iterator, so the result has the iterator's order and
// leaves out erased attributes. An attribute outside a drawing would appear as a null id.
std::vector<PzDbObjectId> attributeIdsOf(const PzDbBlockReference* reference) {
  std::vector<PzDbObjectId> ids;
  for (auto it = reference->attributeIterator(); !it->done(); it->step())
    ids.push_back(it->objectId());
  return ids;
}

// The attribute belongs to no drawing yet, and the returned pointer holds it. Callers that pass
// newAttribute(...).get() straight to appendAttribute let that pointer go at the end of the
// statement, so the reference must have taken hold of the attribute by then.
PzSmartPtr<PzDbAttribute> newAttribute(const PzString& tag, const PzGePoint3d& position) {
  PzSmartPtr<PzDbAttribute> attribute = pzMakeCounted<PzDbAttribute>();
  // EXPECT is used because ASSERT returns without a value, which a function with a result can't
  // do.
  EXPECT_EQ(attribute->setTag(tag), Pzen::eOk);
  attribute->setPosition(position);
  return attribute;
}

// A drawing with two blocks, A and B, and model space.
class ReferenceLists : public ::testing::Test {
protected:
  // Must stay the first member: the ids below are initialised from it in order of declaration.
  PzDbDatabase db;
  PzDbObjectId a = addBlock(db, L"A");
  PzDbObjectId b = addBlock(db, L"B");
  PzDbObjectId model = modelSpaceId(db);
};

TEST_F(ReferenceLists, NewReferenceIsListedByItsRecord) {
  PzDbObjectId reference = addReference(model, a);
  EXPECT_EQ(referencesOf(a), std::vector<PzDbObjectId>{reference});
  EXPECT_TRUE(referencesOf(b).empty());
}

TEST_F(ReferenceLists, RepointingMovesTheReferenceBetweenLists) {
  PzDbObjectId reference = addReference(model, a);
  PzDbObjectId other = addReference(model, a);
  // One call has to do both halves of the move, taking the id off A's list and putting it on B's,
  // while the other reference to A stays where it was.
  ASSERT_EQ(openReference(reference)->setBlockTableRecord(b), Pzen::eOk);
  EXPECT_EQ(referencesOf(a), std::vector<PzDbObjectId>{other});
  EXPECT_EQ(referencesOf(b), std::vector<PzDbObjectId>{reference});
  ASSERT_EQ(openReference(reference)->setBlockTableRecord(b), Pzen::eOk); // the same record
  // Reads the list held by the record's implementation object, where a second entry for the same
  // id would show after the repeated call above.
  EXPECT_EQ(implOf<PzDbImpBlockTableRecord>(pzdbOpen<PzDbBlockTableRecord>(b, PzDb::kForRead).get())
                ->referenceIds(),
            (PzArray<PzDbObjectId>{reference}));
  // A null id is accepted and detaches the reference, which leaves it on no list.
  ASSERT_EQ(openReference(reference)->setBlockTableRecord(PzDbObjectId()), Pzen::eOk);
  EXPECT_TRUE(referencesOf(b).empty());
}

// An erased reference keeps its target but is on no list. Erasing takes the id off, repointing in
// that state changes only the stored target, and restoring puts the id on the list of the record
// it shows by then, B and not A.
TEST_F(ReferenceLists, ErasedReferencesAreTakenOffAndBackOn) {
  PzDbObjectId reference = addReference(model, a);
  auto opened = openReference(reference);
  ASSERT_EQ(opened->erase(), Pzen::eOk);
  EXPECT_TRUE(referencesOf(a).empty());
  ASSERT_EQ(opened->setBlockTableRecord(b), Pzen::eOk); // erased: listed by neither
  EXPECT_TRUE(
      implOf<PzDbImpBlockTableRecord>(pzdbOpen<PzDbBlockTableRecord>(b, PzDb::kForRead).get())
          ->referenceIds()
          .isEmpty());
  ASSERT_EQ(opened->erase(false), Pzen::eOk);
  EXPECT_EQ(referencesOf(b), std::vector<PzDbObjectId>{reference});
  EXPECT_TRUE(referencesOf(a).empty());
}

TEST_F(ReferenceLists, NestedReferencesAreFollowedOutwardWithoutLooping) {
  PzDbObjectId c = addBlock(db, L"C");
  PzDbObjectId aInB = addReference(b, a);
  PzDbObjectId bInC = addReference(c, b);
  PzDbObjectId cInModel = addReference(model, c);
  PzDbObjectId bInA = addReference(a, b); // A and B show each other
  EXPECT_EQ(referencesOf(a), std::vector<PzDbObjectId>{aInB});
  // With false the search also goes outward through the blocks that hold each reference, level by
  // level. A is shown by aInB, which sits in B; B is shown by bInC and bInA; C is shown by
  // cInModel. bInA leads back to A, which has been seen, so the search ends there.
  EXPECT_EQ(referencesOf(a, false), (std::vector<PzDbObjectId>{aInB, bInC, bInA, cInModel}));
  ASSERT_EQ(openReference(bInC)->erase(), Pzen::eOk);
  // bInC was the only way from B to C, so without it neither that reference nor cInModel is
  // reached.
  EXPECT_EQ(referencesOf(a, false), (std::vector<PzDbObjectId>{aInB, bInA}));
}

TEST_F(ReferenceLists, PurgeKeepsOnlyBlocksNoLiveReferenceShows) {
  PzDbObjectId reference = addReference(model, a);
  PzDbDatabase other;
  // Just one entry may pass: A has a live reference, model space is not purgeable, the reference
  // is no block record, one id is null, and the last belongs to another drawing although its block
  // is also named A.
  PzArray<PzDbObjectId> ids{a, b, model, reference, PzDbObjectId(), addBlock(other, L"A")};
  ASSERT_EQ(db.purge(ids), Pzen::eOk);
  // The answer comes back in the same array, which is why it is filled afresh before the second
  // call.
  EXPECT_EQ(ids, PzArray<PzDbObjectId>{b});
  ASSERT_EQ(openReference(reference)->erase(), Pzen::eOk);
  ids = PzArray<PzDbObjectId>{a, b};
  ASSERT_EQ(db.purge(ids), Pzen::eOk);
  // An erased reference no longer holds its block, so A passes now too.
  EXPECT_EQ(ids, (PzArray<PzDbObjectId>{a, b}));
}

TEST_F(ReferenceLists, UndoRestoresTheReferenceAndBothLists) {
  PzDbObjectId reference = addReference(model, a);
  // Recording starts after the reference was added, so undoing to the mark takes back the
  // repointing and leaves the reference in place.
  db.setUndoRecording(true);
  db.undoMark();
  ASSERT_EQ(openReference(reference)->setBlockTableRecord(b), Pzen::eOk);
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(openReference(reference, PzDb::kForRead)->blockTableRecord(), a);
  EXPECT_EQ(referencesOf(a), std::vector<PzDbObjectId>{reference});
  // The undo must also clear B's stored list, not just the target in the reference, or B would
  // still name a reference that shows A.
  EXPECT_TRUE(
      implOf<PzDbImpBlockTableRecord>(pzdbOpen<PzDbBlockTableRecord>(b, PzDb::kForRead).get())
          ->referenceIds()
          .isEmpty());
}

// Of the 40 references, 14 move to B (i = 0, 3, ... 39), 13 are erased (1, 4, ... 37) and 13 stay
// (2, 5, ... 38). Removals from the middle must keep the order of the rest, and undo must put each
// id back in its old place, not at the end.
TEST_F(ReferenceLists, ManyReferencesKeepTheirOrderThroughMovesErasesAndUndo) {
  std::vector<PzDbObjectId> references;
  for (int i = 0; i < 40; ++i)
    references.push_back(addReference(model, a));
  const auto listOf = [](const PzDbObjectId& record) {
    // The ids are copied in this statement because the temporary pointer to the opened record goes
    // away at its end.
    PzArray<PzDbObjectId> ids = implOf<PzDbImpBlockTableRecord>(
                                    pzdbOpen<PzDbBlockTableRecord>(record, PzDb::kForRead).get())
                                    ->referenceIds();
    return std::vector<PzDbObjectId>(ids.begin(), ids.end());
  };
  db.setUndoRecording(true);
  db.undoMark();
  std::vector<PzDbObjectId> stay, moved;
  for (std::size_t i = 0; i < references.size(); ++i) {
    if (i % 3 == 0) {
      ASSERT_EQ(openReference(references[i])->setBlockTableRecord(b), Pzen::eOk);
      moved.push_back(references[i]);
    } else if (i % 3 == 1) {
      ASSERT_EQ(openReference(references[i])->erase(), Pzen::eOk);
    } else {
      stay.push_back(references[i]);
    }
  }
  EXPECT_EQ(listOf(a), stay);
  EXPECT_EQ(listOf(b), moved);
  // One undo goes back to the mark and so reverses all 27 changes together; the redo below applies
  // them again as one step.
  ASSERT_EQ(db.undo(), Pzen::eOk);
  EXPECT_EQ(listOf(a), references);
  EXPECT_TRUE(listOf(b).empty());
  ASSERT_EQ(db.redo(), Pzen::eOk);
  EXPECT_EQ(listOf(a), stay);
  EXPECT_EQ(listOf(b), moved);
}

TEST_F(ReferenceLists, PointingAtABadRecordAnswersStatus) {
  PzDbDatabase other;
  PzDbObjectId line = addLine(a, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  PzDbObjectId erased = addBlock(db, L"Erased");
  ASSERT_EQ(pzdbOpen<PzDbBlockTableRecord>(erased, PzDb::kForWrite)->erase(), Pzen::eOk);
  PzDbObjectId foreign = addBlock(other, L"Foreign");
  // Declared outside the inner block so that the id outlives its drawing, which is destroyed at
  // the closing brace.
  PzDbObjectId dead;
  {
    PzDbDatabase gone;
    dead = addBlock(gone, L"Gone");
  }
  struct Case {
    const char* name;
    PzDbObjectId record;
    Pzen::ErrorStatus status;
  } cases[] = {
      {"not a block record", line, Pzen::eWrongObjectType},
      {"erased record", erased, Pzen::eWasErased},
      {"record of another drawing", foreign, Pzen::eInvalidInput},
      {"id of a destroyed drawing", dead, Pzen::eInvalidObjectId},
  };
  PzDbObjectId reference = addReference(model, a);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = openReference(reference);
    // Each refusal has its own status and must come before any change: the target and A's list are
    // checked after every row, and the same reference serves for the next one.
    EXPECT_EQ(opened->setBlockTableRecord(c.record), c.status);
    EXPECT_EQ(opened->blockTableRecord(), a);
    EXPECT_EQ(referencesOf(a), std::vector<PzDbObjectId>{reference});
  }
}

TEST_F(ReferenceLists, ReferenceOutsideDrawingIsListedWhenItJoins) {
  PzSmartPtr<PzDbBlockReference> reference = pzMakeCounted<PzDbBlockReference>();
  ASSERT_EQ(reference->setBlockTableRecord(a), Pzen::eOk);
  // A record lists references by id, and this one has no id until it joins a drawing, though its
  // target is already stored.
  EXPECT_TRUE(referencesOf(a).empty());
  PzSmartPtr<PzDbAttribute> attribute = newAttribute(L"NAME", PzGePoint3d(1, 1, 0));
  PzDbObjectId id;
  ASSERT_EQ(reference->appendAttribute(id, attribute.get()), Pzen::eOk);
  // The append succeeds outside a drawing, but there is no id to give back yet.
  EXPECT_TRUE(id.isNull());
  // Joining the drawing completes what was put off: the reference gets its id and enters A's list,
  // and its attribute joins with it and gets that id as its owner.
  PzDbObjectId referenceId = appendEntity(model, reference.get());
  EXPECT_EQ(referencesOf(a), std::vector<PzDbObjectId>{referenceId});
  EXPECT_EQ(attribute->ownerId(), referenceId);
  EXPECT_EQ(attributeIdsOf(reference.get()), std::vector<PzDbObjectId>{attribute->objectId()});
}

// ---------------------------------------------------------------------------
// Geometry

TEST(BlockReferenceGeometry, BlockTransformScalesThenRotatesThenMoves) {
  PzDbBlockReference reference;
  ASSERT_EQ(reference.setPosition(PzGePoint3d(10, 20, 0)), Pzen::eOk);
  ASSERT_EQ(reference.setScaleFactors(PzGeScale3d(2, 3, 1)), Pzen::eOk);
  ASSERT_EQ(reference.setRotation(kPi / 2), Pzen::eOk);
  PzGeMatrix3d transform = reference.blockTransform();
  EXPECT_TRUE((transform * PzGePoint3d(1, 1, 0)).isEqualTo(PzGePoint3d(7, 22, 0)))
      << "(1,1) scaled to (2,3), turned to (-3,2), moved by (10,20)";
  // The Z scale is 1 and the rotation is about Z, so the height of 5 passes unchanged and only the
  // move shows.
  EXPECT_TRUE((transform * PzGePoint3d(0, 0, 5)).isEqualTo(PzGePoint3d(10, 20, 5)));
  // The factors are 2, 3 and 1, and scale() answers the largest.
  EXPECT_DOUBLE_EQ(transform.scale(), 3.0);
}

TEST(BlockReferenceGeometry, BlockTransformFollowsTheNormal) {
  PzDbBlockReference reference;
  // Any nonzero length is taken and the direction is stored as a unit vector. The zero vector
  // below has no direction and is refused, leaving the earlier normal in force.
  ASSERT_EQ(reference.setNormal(PzGeVector3d(0, 0, -2)), Pzen::eOk);
  EXPECT_EQ(reference.normal(), PzGeVector3d(0, 0, -1));
  EXPECT_EQ(reference.setNormal(PzGeVector3d()), Pzen::eInvalidInput);
  // Position, scale and rotation are still at their defaults, so turning the block's plane to the
  // normal is all the transform has to do.
  PzGeMatrix3d expected = PzGeMatrix3d::planeToWorld(PzGeVector3d(0, 0, -1));
  EXPECT_TRUE(reference.blockTransform().isEqualTo(expected));
}

// transformBy(M) leaves blockTransform() == M * before, for every matrix a
// reference takes.
TEST(BlockReferenceGeometry, TransformByComposesWithTheBlockTransform) {
  // Each matrix moves, turns, mirrors or scales evenly, so the block's axes stay at right angles
  // and the product can again be expressed as a position, normal, rotation and scale factors. The
  // last row starts with a negative X scale, so a mirror meets a reference that is already
  // mirrored.
  struct Case {
    const char* name;
    PzGeMatrix3d matrix;
    PzGeScale3d scale;
  } cases[] = {
      {"translation", PzGeMatrix3d::translation(PzGeVector3d(5, -1, 2)), PzGeScale3d(2, 3, 1)},
      {"rotation about Z", PzGeMatrix3d::rotation(kPi / 3, PzGeVector3d::kZAxis),
       PzGeScale3d(2, 3, 1)},
      {"rotation about X", PzGeMatrix3d::rotation(kPi / 2, PzGeVector3d::kXAxis),
       PzGeScale3d(2, 3, 1)},
      {"uniform scale", PzGeMatrix3d::scaling(2.5, PzGePoint3d(1, 1, 0)), PzGeScale3d(2, 3, 1)},
      {"negative scale", PzGeMatrix3d::scaling(-2.0), PzGeScale3d(2, 3, 1)},
      {"mirror in the YZ plane",
       PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kXAxis)),
       PzGeScale3d(2, 3, 1)},
      {"mirror in a slanted plane",
       PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d(1, 0, 0), PzGeVector3d(1, 1, 0))),
       PzGeScale3d(-1, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbBlockReference reference;
    ASSERT_EQ(reference.setPosition(PzGePoint3d(3, 4, 0)), Pzen::eOk);
    ASSERT_EQ(reference.setScaleFactors(c.scale), Pzen::eOk);
    ASSERT_EQ(reference.setRotation(kPi / 6), Pzen::eOk);
    // Computed before the call, because transformBy changes the very transform used here.
    PzGeMatrix3d expected = c.matrix * reference.blockTransform();
    ASSERT_EQ(reference.transformBy(c.matrix), Pzen::eOk);
    // The product is split into separate values and rebuilt from them, so it is compared within a
    // tolerance.
    EXPECT_TRUE(reference.blockTransform().isEqualTo(expected, PzGeTol(1e-9, 1e-9)));
    // Whatever angle results is brought into the range from 0 up to, but not including, a full
    // turn.
    EXPECT_GE(reference.rotation(), 0.0);
    EXPECT_LT(reference.rotation(), 2 * kPi);
  }
}

TEST(BlockReferenceGeometry, MirrorNegatesTheXScale) {
  PzDbBlockReference reference;
  ASSERT_EQ(reference.setScaleFactors(PzGeScale3d(2, 3, 4)), Pzen::eOk);
  ASSERT_EQ(reference.transformBy(
                PzGeMatrix3d::mirroring(PzGePlane(PzGePoint3d::kOrigin, PzGeVector3d::kYAxis))),
            Pzen::eOk);
  // The mirror flips Y, so the product is diag(2, -3, 4). The minus is kept on X instead: a half
  // turn, diag(-1, -1, 1), times (-2, 3, 4) gives the same matrix, which is why the rotation
  // becomes pi and the normal stays on Z.
  EXPECT_TRUE(reference.scaleFactors().isEqualTo(PzGeScale3d(-2, 3, 4)));
  EXPECT_NEAR(reference.rotation(), kPi, 1e-12);
  EXPECT_TRUE(reference.normal().isEqualTo(PzGeVector3d::kZAxis));
}

TEST(BlockReferenceGeometry, CollapsingAndNonUniformMatrices) {
  PzDbBlockReference reference;
  ASSERT_EQ(reference.setPosition(PzGePoint3d(3, 4, 0)), Pzen::eOk);
  ASSERT_EQ(reference.setRotation(1.0), Pzen::eOk);
  // The reference is turned by 1 radian, so stretching Y alone would skew the block's axes, and no
  // rotation with scale factors can express that. The call is refused and the position stays as it
  // was.
  EXPECT_EQ(reference.transformBy(PzGeMatrix3d::scaling(PzGeScale3d(1, 2, 1))),
            Pzen::eInvalidInput);
  EXPECT_EQ(reference.position(), PzGePoint3d(3, 4, 0));
  // A zero scale is accepted, unlike an uneven one. Every point falls onto the centre (1,1,1) and
  // all factors become 0.
  ASSERT_EQ(reference.transformBy(PzGeMatrix3d::scaling(0.0, PzGePoint3d(1, 1, 1))), Pzen::eOk);
  EXPECT_EQ(reference.position(), PzGePoint3d(1, 1, 1));
  EXPECT_EQ(reference.scaleFactors(), PzGeScale3d(0, 0, 0));
  // A matrix of zeros holds no angle to read back, so the old rotation is kept.
  EXPECT_EQ(reference.rotation(), 1.0);
}

TEST(BlockReferenceGeometry, AttributesMoveWithTheReference) {
  PzDbDatabase db;
  PzDbObjectId referenceId = addReference(modelSpaceId(db), addBlock(db, L"A"));
  auto reference = openReference(referenceId);
  PzSmartPtr<PzDbAttribute> attribute = newAttribute(L"NAME", PzGePoint3d(1, 0, 0));
  ASSERT_EQ(reference->appendAttribute(attribute.get()), Pzen::eOk);
  PzGeMatrix3d turn = PzGeMatrix3d::rotation(kPi / 2, PzGeVector3d::kZAxis);
  ASSERT_EQ(reference->transformBy(turn), Pzen::eOk);
  // The local pointer still names the attribute that was appended, so the change made through the
  // reference shows here: a quarter turn takes (1,0,0) to (0,1,0) and adds to the attribute's own
  // rotation.
  EXPECT_TRUE(attribute->position().isEqualTo(PzGePoint3d(0, 1, 0)));
  EXPECT_NEAR(attribute->rotation(), kPi / 2, 1e-12);
  PzArray<PzGePoint3d> points;
  // The insertion point is the only stretch point; the attribute adds none.
  ASSERT_EQ(reference->getStretchPoints(points), Pzen::eOk);
  EXPECT_EQ(points, (PzArray<PzGePoint3d>{PzGePoint3d::kOrigin}));
  // The 0 is an index into the points just read. Moving that point moves the whole reference, and
  // the attribute goes along from (0,1,0) to (2,1,0).
  ASSERT_EQ(reference->moveStretchPointsAt({0}, PzGeVector3d(2, 0, 0)), Pzen::eOk);
  EXPECT_EQ(reference->position(), PzGePoint3d(2, 0, 0));
  EXPECT_TRUE(attribute->position().isEqualTo(PzGePoint3d(2, 1, 0)));
}

// ---------------------------------------------------------------------------
// Attributes

TEST(BlockReferenceAttributes, AppendedAttributesAreOwnedAndWalkedWithoutErasedOnes) {
  PzDbDatabase db;
  auto reference = openReference(addReference(modelSpaceId(db), addBlock(db, L"A")));
  PzDbObjectId first, second;
  // The temporary pointer is gone after this statement, so the attribute must be kept through the
  // reference and found again by the id that comes back.
  ASSERT_EQ(reference->appendAttribute(first, newAttribute(L"ONE", {}).get()), Pzen::eOk);
  ASSERT_EQ(reference->appendAttribute(second, newAttribute(L"TWO", {}).get()), Pzen::eOk);
  EXPECT_EQ(pzdbOpen<PzDbAttribute>(first, PzDb::kForRead)->ownerId(), reference->objectId());
  // Appending an attribute the reference already owns has a status of its own, so it can't be
  // walked twice.
  EXPECT_EQ(reference->appendAttribute(pzdbOpen<PzDbAttribute>(first, PzDb::kForRead).get()),
            Pzen::eAlreadyPresent);
  EXPECT_EQ(reference->appendAttribute(nullptr), Pzen::eInvalidInput);
  // Only the attribute is erased, not its place under the reference; it is the walk that passes
  // over it.
  ASSERT_EQ(pzdbOpen<PzDbAttribute>(first, PzDb::kForWrite)->erase(), Pzen::eOk);
  EXPECT_EQ(attributeIdsOf(reference.get()), std::vector<PzDbObjectId>{second});
}

TEST(BlockReferenceAttributes, ErasingTheReferenceErasesItsAttributes) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"A");
  auto reference = openReference(addReference(modelSpaceId(db), block));
  PzDbObjectId attribute;
  ASSERT_EQ(reference->appendAttribute(attribute, newAttribute(L"ONE", {}).get()), Pzen::eOk);
  ASSERT_EQ(reference->erase(), Pzen::eOk);
  // The erase reaches the attribute through its owner, without the attribute being opened here.
  // The restore below brings it back the same way.
  EXPECT_TRUE(attribute.isErased());
  EXPECT_TRUE(referencesOf(block).empty());
  ASSERT_EQ(reference->erase(false), Pzen::eOk);
  EXPECT_FALSE(attribute.isErased());
}

TEST(BlockReferenceAttributes, CloneCopiesTheAttributesOutsideTheDrawing) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"A");
  auto reference = openReference(addReference(modelSpaceId(db), block, PzGePoint3d(5, 0, 0)));
  PzDbObjectId attribute;
  ASSERT_EQ(reference->appendAttribute(attribute, newAttribute(L"ONE", PzGePoint3d(6, 0, 0)).get()),
            Pzen::eOk);
  // Filled so that the copy can be seen not to take it over. The object put in is the reference
  // itself, which then holds a count on itself, so the slot is cleared right after cloning.
  reference->setCachedRepresentationContext(reference.get());
  PzSmartPtr<PzDbBlockReference> copy(reference->clone());
  reference->clearCachedRepresentationContext();
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->isDatabaseResident());
  EXPECT_EQ(copy->blockTableRecord(), block);
  EXPECT_EQ(copy->position(), PzGePoint3d(5, 0, 0));
  EXPECT_EQ(copy->cachedRepresentationContext(), nullptr);
  auto it = copy->attributeIterator();
  ASSERT_FALSE(it->done());
  // The copied attributes have no ids, as the copy is outside the drawing, so they can be reached
  // only through the iterator's entity().
  EXPECT_TRUE(it->objectId().isNull());
  PzSmartPtr<PzDbAttribute> attributeCopy(it->entity());
  EXPECT_EQ(attributeCopy->tag().str(), L"ONE");
  // Attribute positions are not relative to the reference, so the copy keeps (6,0,0) although the
  // insertion point is (5,0,0).
  EXPECT_EQ(attributeCopy->position(), PzGePoint3d(6, 0, 0));
  // Still one: the copy shows the block but is not on its list.
  EXPECT_EQ(referencesOf(block).size(), 1u);
}

TEST(Attribute, SetAttributeFromBlockCopiesTheDefinitionTransformed) {
  PzDbAttributeDefinition definition;
  ASSERT_EQ(definition.setTag(L"SIZE"), Pzen::eOk);
  definition.setTextString(L"10");
  ASSERT_EQ(definition.setConstant(true), Pzen::eOk);
  ASSERT_EQ(definition.setLockPositionInBlock(true), Pzen::eOk);
  ASSERT_EQ(definition.setMTextAttribute(true), Pzen::eOk);
  ASSERT_EQ(definition.setMTextContents(L"line 1\\Pline 2"), Pzen::eOk);
  definition.setPosition(PzGePoint3d(1, 0, 0));
  ASSERT_EQ(definition.setHeight(2.0), Pzen::eOk);
  PzDbDatabase db;
  PzDbObjectId field = addBlock(db, L"FieldStandIn"); // any id: fields are not opened
  PzDbAttribute attribute;
  // The key is matched without case, being set as "text" here and read as "TEXT" below.
  ASSERT_EQ(attribute.setField(L"text", field), Pzen::eOk);
  // The factors apply from right to left. The point (1,0,0) is scaled to (3,0,0), turned to
  // (0,3,0) and moved to (10,3,0). The height takes the scale alone, from 2 to 6.
  PzGeMatrix3d transform = PzGeMatrix3d::translation(PzGeVector3d(10, 0, 0)) *
                           PzGeMatrix3d::rotation(kPi / 2, PzGeVector3d::kZAxis) *
                           PzGeMatrix3d::scaling(3.0);
  ASSERT_EQ(attribute.setAttributeFromBlock(&definition, transform), Pzen::eOk);
  EXPECT_EQ(attribute.tag().str(), L"SIZE");
  EXPECT_EQ(attribute.textString().str(), L"10");
  EXPECT_TRUE(attribute.isConstant());
  EXPECT_TRUE(attribute.lockPositionInBlock());
  EXPECT_TRUE(attribute.isMTextAttribute());
  EXPECT_EQ(attribute.mtextContents().str(), L"line 1\\Pline 2");
  EXPECT_TRUE(attribute.position().isEqualTo(PzGePoint3d(10, 3, 0)));
  EXPECT_DOUBLE_EQ(attribute.height(), 6.0);
  EXPECT_NEAR(attribute.rotation(), kPi / 2, 1e-12);
  PzDbObjectId kept;
  // The definition brings no field, and filling the attribute from it must not drop the one set
  // before.
  EXPECT_EQ(attribute.getField(L"TEXT", kept), Pzen::eOk);
  EXPECT_EQ(kept, field);
  EXPECT_EQ(attribute.setAttributeFromBlock(nullptr, transform), Pzen::eInvalidInput);
  // An uneven scale gives no single factor for the text height, so the call is refused and the
  // height stays 6.
  EXPECT_EQ(
      attribute.setAttributeFromBlock(&definition, PzGeMatrix3d::scaling(PzGeScale3d(1, 2, 1))),
      Pzen::eInvalidInput);
  EXPECT_DOUBLE_EQ(attribute.height(), 6.0);
}

TEST(Attribute, FieldIsKeptOnlyUnderText) {
  PzDbAttribute attribute;
  PzDbObjectId id;
  EXPECT_FALSE(attribute.hasFields());
  // A missing field has a different status from a key that is not accepted, which the next call
  // gets.
  EXPECT_EQ(attribute.getField(L"TEXT", id), Pzen::eKeyNotFound);
  EXPECT_EQ(attribute.setField(L"OTHER", id), Pzen::eInvalidInput);
  EXPECT_EQ(attribute.setTag(L""), Pzen::eInvalidInput);
  // An empty tag is refused, so the default tag stays.
  EXPECT_EQ(attribute.tag().str(), L"TAG");
}

TEST(Attribute, FilingRoundTripsAndRefusesBrokenData) {
  PzDbDatabase db;
  PzDbObjectId fieldId = addBlock(db, L"FieldStandIn");
  PzDbAttribute source;
  ASSERT_EQ(source.setTag(L"SIZE"), Pzen::eOk);
  source.setTextString(L"12");
  ASSERT_EQ(source.setLockPositionInBlock(true), Pzen::eOk);
  ASSERT_EQ(source.setMTextAttribute(true), Pzen::eOk);
  ASSERT_EQ(source.setMTextContents(L"a\\Pb"), Pzen::eOk);
  ASSERT_EQ(source.setField(L"TEXT", fieldId), Pzen::eOk);
  source.setPosition(PzGePoint3d(1, 2, 3));

  PzDbMemoryDwgFiler dwg(PzDb::kFileFiler, &db);
  ASSERT_EQ(source.dwgOutFields(&dwg), Pzen::eOk);
  // Writing leaves the filer at the end of its data, so it must go back to the start before the
  // same object can be read from.
  dwg.rewind();
  PzDbAttribute fromDwg;
  ASSERT_EQ(fromDwg.dwgInFields(&dwg), Pzen::eOk);
  PzDbAsciiDxfFiler dxfOut(&db);
  ASSERT_EQ(source.dxfOutFields(&dxfOut), Pzen::eOk);
  PzDbAsciiDxfFiler dxfIn(dxfOut.text(), &db);
  PzDbAttribute fromDxf;
  ASSERT_EQ(fromDxf.dxfInFields(&dxfIn), Pzen::eOk);
  // Both formats must give back the same attribute, so the two readers share one set of checks.
  // The field link is included, as both filers were given the drawing that holds its id.
  for (const PzDbAttribute* read : {&fromDwg, &fromDxf}) {
    EXPECT_EQ(read->tag().str(), L"SIZE");
    EXPECT_EQ(read->textString().str(), L"12");
    EXPECT_TRUE(read->lockPositionInBlock());
    EXPECT_TRUE(read->isMTextAttribute());
    EXPECT_EQ(read->mtextContents().str(), L"a\\Pb");
    EXPECT_EQ(read->position(), PzGePoint3d(1, 2, 3));
    PzDbObjectId field;
    EXPECT_EQ(read->getField(L"TEXT", field), Pzen::eOk);
    EXPECT_EQ(field, fieldId);
  }

  std::vector<std::uint8_t> bytes = dwg.bytes();
  // The data ends before the last values, so most of the attribute can be read before the error
  // appears. The target must still have its default tag, hence nothing is stored until the read
  // has succeeded.
  bytes.resize(bytes.size() - 3);
  PzDbMemoryDwgFiler cut = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kFileFiler, &db);
  PzDbAttribute target;
  EXPECT_EQ(target.dwgInFields(&cut), Pzen::eFilerError);
  EXPECT_EQ(target.tag().str(), L"TAG");
  std::string text = dxfOut.text();
  // Both names have 13 characters, so the marker changes and the rest of the text keeps its
  // layout.
  text.replace(text.find("AcDbAttribute"), 13, "AcDbSomething");
  PzDbAsciiDxfFiler noMarker(text, &db);
  EXPECT_EQ(target.dxfInFields(&noMarker), Pzen::eBadDxfData);
  EXPECT_EQ(target.tag().str(), L"TAG");
  // The text section was sound and held (1,2,3), but it is not taken without its attribute
  // section.
  EXPECT_EQ(target.position(), PzGePoint3d::kOrigin);
}

// The text and the attribute part read together: a broken attribute part
// leaves the text as it was too.
TEST(Attribute, ReadersTakeTheTextAndTheAttributePartTogether) {
  const std::string entity = "100\nAcDbEntity\n8\n0\n";
  // Group codes and values alternate line by line: 10, 20 and 30 carry the point (7,8,9), and 1
  // carries the text.
  const std::string text = "100\nAcDbText\n10\n7\n20\n8\n30\n9\n1\nnew\n";
  struct Case {
    const char* name;
    std::string attribute;
    Pzen::ErrorStatus status;
  };
  const Case cases[] = {
      {"empty tag", "100\nAcDbAttribute\n2\n\n", Pzen::eBadDxfData},
      {"vertical mode out of range", "100\nAcDbAttribute\n2\nT\n74\n9\n", Pzen::eBadDxfData},
      {"no attribute section", "", Pzen::eBadDxfData},
      {"the definition's marker", "100\nAcDbAttributeDefinition\n2\nT\n", Pzen::eBadDxfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbAttribute target;
    target.setTextString(L"old");
    // The first two sections are sound in every row, so a failure can come only from the attribute
    // section. No drawing is needed, since nothing here links to another object.
    PzDbAsciiDxfFiler in(entity + text + c.attribute, nullptr);
    EXPECT_EQ(target.dxfInFields(&in), c.status);
    EXPECT_EQ(target.textString().str(), L"old");
    EXPECT_EQ(target.position(), PzGePoint3d::kOrigin);
    EXPECT_EQ(target.tag().str(), L"TAG");
  }
  PzDbAttribute target;
  // The vertical mode comes before the tag, so the reader must not count on the tag being first.
  // The value 3 is accepted and reads as top, while the 9 in the table is refused.
  PzDbAsciiDxfFiler in(entity + text + "100\nAcDbAttribute\n74\n3\n2\nT\n", nullptr);
  ASSERT_EQ(target.dxfInFields(&in), Pzen::eOk);
  EXPECT_EQ(target.textString().str(), L"new");
  EXPECT_EQ(target.position(), PzGePoint3d(7, 8, 9));
  EXPECT_EQ(target.verticalMode(), PzDb::kTextTop);
  EXPECT_EQ(target.tag().str(), L"T");
}

// ---------------------------------------------------------------------------
// The module's slots

// A counted object that reports its destruction.
class Flagged : public PzRxObject {
public:
  explicit Flagged(bool* destroyed) : m_destroyed(destroyed) {}
  ~Flagged() override { *m_destroyed = true; }

private:
  // Not owned: the bool must outlive the object, since the destructor writes to it. The callers
  // therefore declare their flags before the pointers and references that hold the object.
  bool* m_destroyed;
};

// The returned pointer holds the only count, so a later numRefs() shows exactly what a slot has
// added.
PzSmartPtr<PzRxObject> newFlagged(bool* destroyed) {
  return PzSmartPtr<PzRxObject>(pzMakeCounted<Flagged>(destroyed));
}

TEST(BlockReferenceSlots, CachedContextHoldsOneCountAndReleasesIt) {
  bool firstGone = false;
  bool secondGone = false;
  PzDbBlockReference reference;
  PzSmartPtr<PzRxObject> first = newFlagged(&firstGone);
  reference.setCachedRepresentationContext(first.get());
  // One count belongs to the local pointer and one to the slot.
  EXPECT_EQ(first->numRefs(), 2);
  reference.setCachedRepresentationContext(first.get()); // the same object: no second count
  EXPECT_EQ(first->numRefs(), 2);
  EXPECT_EQ(reference.cachedRepresentationContext(), first.get());
  // Replacing the object gives back the slot's count on the first one. The temporary pointer ends
  // with this statement, so from here the slot alone keeps the second object alive.
  reference.setCachedRepresentationContext(newFlagged(&secondGone).get());
  EXPECT_EQ(first->numRefs(), 1);
  EXPECT_FALSE(secondGone);
  // Clearing drops the last count, so the second object is destroyed at once and not only when the
  // reference goes.
  reference.clearCachedRepresentationContext();
  EXPECT_TRUE(secondGone);
  EXPECT_EQ(reference.cachedRepresentationContext(), nullptr);
  first = nullptr;
  EXPECT_TRUE(firstGone);
}

TEST(BlockReferenceSlots, DestroyingTheReferenceReleasesBothSlots) {
  bool contextGone = false;
  {
    PzDbDatabase db;
    PzDbObjectId block = addBlock(db, L"A");
    auto reference = openReference(addReference(modelSpaceId(db), block));
    reference->setCachedRepresentationContext(newFlagged(&contextGone).get());
    PzSmartPtr<PzDbBlockTableRecord> clone(
        pzdbOpen<PzDbBlockTableRecord>(block, PzDb::kForRead)->clone());
    reference->setNonResidentBlockClone(clone);
    // The local pointer and the slot hold one count each; clearing the slot takes the count back
    // to 1.
    EXPECT_EQ(clone->numRefs(), 2);
    EXPECT_EQ(reference->nonResidentBlockClone(), clone);
    reference->clearNonResidentBlockClone();
    EXPECT_EQ(clone->numRefs(), 1);
    // Filled again so that both slots are in use when the reference is destroyed with its drawing
    // at the end of this block.
    reference->setNonResidentBlockClone(clone);
    EXPECT_FALSE(contextGone);
  }
  EXPECT_TRUE(contextGone);
  // The same for a reference outside a drawing, which is destroyed when its last pointer goes.
  bool outsideGone = false;
  {
    PzSmartPtr<PzDbBlockReference> outside = pzMakeCounted<PzDbBlockReference>();
    outside->setCachedRepresentationContext(newFlagged(&outsideGone).get());
  }
  EXPECT_TRUE(outsideGone);
}

// ---------------------------------------------------------------------------
// Filing

TEST(BlockReferenceFiling, DwgAndDxfRoundTripsKeepRecordGeometryAndAttributes) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"A");
  auto reference = openReference(addReference(modelSpaceId(db), block, PzGePoint3d(1, 2, 3)));
  ASSERT_EQ(reference->setScaleFactors(PzGeScale3d(2, 2, 2)), Pzen::eOk);
  ASSERT_EQ(reference->setRotation(0.5), Pzen::eOk);
  PzDbObjectId attribute;
  ASSERT_EQ(reference->appendAttribute(attribute, newAttribute(L"ONE", {}).get()), Pzen::eOk);

  // This kind of filer carries links to other objects as well as plain values, so the record and
  // the attribute can be compared by id after reading.
  PzDbMemoryDwgFiler dwg(PzDb::kIdXlateFiler, &db);
  ASSERT_EQ(reference->dwgOutFields(&dwg), Pzen::eOk);
  dwg.rewind();
  PzDbBlockReference fromDwg;
  ASSERT_EQ(fromDwg.dwgInFields(&dwg), Pzen::eOk);
  PzDbAsciiDxfFiler dxfOut(&db);
  ASSERT_EQ(reference->dxfOutFields(&dxfOut), Pzen::eOk);
  PzDbAsciiDxfFiler dxfIn(dxfOut.text(), &db);
  PzDbBlockReference fromDxf;
  ASSERT_EQ(fromDxf.dxfInFields(&dxfIn), Pzen::eOk);
  for (const PzDbBlockReference* read : {&fromDwg, &fromDxf}) {
    EXPECT_EQ(read->blockTableRecord(), block);
    EXPECT_EQ(read->position(), PzGePoint3d(1, 2, 3));
    EXPECT_EQ(read->scaleFactors(), PzGeScale3d(2, 2, 2));
    // Compared exactly: the angle must come back from both formats without loss.
    EXPECT_EQ(read->rotation(), 0.5);
    EXPECT_EQ(attributeIdsOf(read), std::vector<PzDbObjectId>{attribute});
  }
  // The two objects that were read show the block too, but they are outside the drawing and must
  // not enter its list.
  EXPECT_EQ(referencesOf(block), std::vector<PzDbObjectId>{reference->objectId()});
}

TEST(BlockReferenceFiling, ReaderKeepsNoLinkToMissingObjectsOrObjectsOfAnotherClass) {
  PzDbDatabase db;
  for (int i = 0; i < 5; ++i)
    (void)addBlock(db, PzString::format(L"Filler%d", i)); // handles the other drawing lacks
  PzDbObjectId block = addBlock(db, L"A");
  PzDbObjectId line = addLine(block, PzGePoint3d(0, 0, 0), PzGePoint3d(1, 0, 0));
  auto source = openReference(addReference(modelSpaceId(db), block));
  ASSERT_EQ(source->appendAttribute(newAttribute(L"ONE", {}).get()), Pzen::eOk);
  PzDbMemoryDwgFiler dwg(PzDb::kIdXlateFiler, &db);
  ASSERT_EQ(source->dwgOutFields(&dwg), Pzen::eOk);

  PzDbDatabase other;
  // Guards the premise: if this handle existed in the other drawing, the link would lead to some
  // object there and the checks below would prove nothing.
  ASSERT_FALSE(other.getPzDbObjectId(block.handle()).isValid());
  PzDbMemoryDwgFiler elsewhere =
      PzDbMemoryDwgFiler::fromBytes(dwg.bytes(), PzDb::kIdXlateFiler, &other);
  PzDbBlockReference fromOther;
  // A link that finds no object is no error. The read succeeds and the record is left null.
  ASSERT_EQ(fromOther.dwgInFields(&elsewhere), Pzen::eOk);
  EXPECT_TRUE(fromOther.blockTableRecord().isNull());
  EXPECT_TRUE(attributeIdsOf(&fromOther).empty());

  // A 360 item naming a line is no attribute.
  PzDbAsciiDxfFiler out(&db);
  ASSERT_EQ(openReference(addReference(modelSpaceId(db), block))->dxfOutFields(&out), Pzen::eOk);
  // The reference written here has no attributes, so the added item is the only candidate. The
  // line exists in the drawing, so the link is dropped for the object's class and not for a
  // missing handle.
  PzDbAsciiDxfFiler in(
      out.text() + "360\n" + PzString::format(L"%llX", line.handle().value()).toUtf8() + "\n", &db);
  PzDbBlockReference fromDxf;
  ASSERT_EQ(fromDxf.dxfInFields(&in), Pzen::eOk);
  EXPECT_EQ(fromDxf.blockTableRecord(), block);
  EXPECT_TRUE(attributeIdsOf(&fromDxf).empty());
}

TEST(BlockReferenceFiling, BrokenDataAnswersStatusAndChangesNothing) {
  PzDbDatabase db;
  PzDbObjectId block = addBlock(db, L"A");
  auto source = openReference(addReference(modelSpaceId(db), block));
  PzDbMemoryDwgFiler dwg(PzDb::kIdXlateFiler, &db);
  ASSERT_EQ(source->dwgOutFields(&dwg), Pzen::eOk);
  std::vector<std::uint8_t> bytes = dwg.bytes();
  // Cut at the end, so the position has been read by the time the data runs out. The target must
  // still keep (9,9,9).
  bytes.resize(bytes.size() - 5);
  PzDbMemoryDwgFiler cut = PzDbMemoryDwgFiler::fromBytes(bytes, PzDb::kIdXlateFiler, &db);
  PzDbBlockReference target;
  ASSERT_EQ(target.setPosition(PzGePoint3d(9, 9, 9)), Pzen::eOk);
  EXPECT_EQ(target.dwgInFields(&cut), Pzen::eFilerError);
  EXPECT_EQ(target.position(), PzGePoint3d(9, 9, 9));
  EXPECT_TRUE(target.blockTableRecord().isNull());

  PzDbAsciiDxfFiler out(&db);
  ASSERT_EQ(source->dxfOutFields(&out), Pzen::eOk);
  // Each row changes one spot in sound text. The added X means the section marker no longer
  // matches, and a Z part of 0 turns the normal (0,0,1) into the zero vector, which has no
  // direction.
  struct Case {
    const char* name;
    std::string from, to;
    Pzen::ErrorStatus status;
  } cases[] = {
      {"missing marker", "AcDbBlockReference", "AcDbBlockReferenceX", Pzen::eBadDxfData},
      {"zero normal", "230\n1\n", "230\n0\n", Pzen::eBadDxfData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = out.text();
    // Without a match, find() gives npos and replace() would throw, so a change in what the writer
    // puts out shows here as a plain failure.
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    PzDbAsciiDxfFiler in(text, &db);
    EXPECT_EQ(target.dxfInFields(&in), c.status);
    EXPECT_EQ(target.position(), PzGePoint3d(9, 9, 9));
  }
}

} // namespace
