// The dynamic block reference on real drawings: which definition and which
// anonymous block a reference resolves to along each route (the record
// itself, the tag chain through older copies, the representation data),
// the sound answers for broken drawings (erased or missing targets,
// dangling records, definitions without their graph, cycles), the test
// that a record is a dynamic block definition, and the constructors.
#include "references/dyn_block_reference.h"

#include "pzbase/registry.h"
#include "pzdb/curves.h"
#include "pzdb/dictionary.h"
#include "references/representation_data.h"
#include "support/module/dynamic_block_drawing.h"
#include "support/module/registered_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TrueNameApp = DynamicBlockDrawing::TrueNameApp;

// The drawing sits behind a pointer so that the table tests can swap in an empty one before each
// case; a DOOR block left by one case then cannot be found by the next.
class DynBlockReference : public RegisteredModuleClasses {
protected:
  std::unique_ptr<DynamicBlockDrawing> m_drawing = std::make_unique<DynamicBlockDrawing>();
  DynamicBlockDrawing& drawing() { return *m_drawing; }
};

// What one scene's reference resolves to.
struct Resolved {
  PzDbObjectId reference;
  PzDbObjectId definition; // expected; null when not dynamic
  // Null when the reference points at the definition itself, and also when the definition is known
  // only through representation data. A copy is reported only when its tags lead to a definition.
  PzDbObjectId anonymous;  // expected
};

struct ResolutionCase {
  const char* name;
  std::function<Resolved(DynamicBlockDrawing&)> build;
};

// The rows up to the one with usable representation data must find a definition, and the rows
// after it must find nothing. The last row settles which route wins when both could answer. Empty
// braces in a result stand for null ids.
const ResolutionCase kResolutionCases[] = {
    {"the record is the definition",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       return Resolved{d.addReference(door), door, {}};
     }},
    {"the definition carries the second true-name application",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR", TrueNameApp::kSecond);
       return Resolved{d.addReference(door), door, {}};
     }},
    {"an anonymous copy tagged back to the definition",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       PzDbObjectId copy = d.addAnonymousCopy(door);
       return Resolved{d.addReference(copy), door, copy};
     }},
    {"a copy tagged to an older copy whose true name is the definition's",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       // The older copy is tagged to UNRELATED, which is not dynamic, so its tag is a dead end.
       // Only its true name leads to DOOR, and the row fails if the tag is preferred to the name.
       PzDbObjectId older = d.addAnonymousCopy(d.addBlock(L"UNRELATED"), L"DOOR");
       PzDbObjectId copy = d.addAnonymousCopy(older);
       return Resolved{d.addReference(copy), door, copy};
     }},
    {"a chain of two older copies tagged back to the definition",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       // Three hops are needed: copy to older, older to oldest, oldest to the definition. The
       // anonymous block reported is the one the reference shows, not one met on the way.
       PzDbObjectId oldest = d.addAnonymousCopy(door);
       PzDbObjectId older = d.addAnonymousCopy(oldest);
       PzDbObjectId copy = d.addAnonymousCopy(older);
       return Resolved{d.addReference(copy), door, copy};
     }},
    {"a true name under the second application leads on",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       PzDbObjectId older = d.addAnonymousCopy(d.addBlock(L"UNRELATED"));
       // The name is in lower case while the block is DOOR, so the step from a true name to a
       // block has to ignore case.
       d.setTrueName(older, L"door", TrueNameApp::kSecond);
       PzDbObjectId copy = d.addAnonymousCopy(older);
       return Resolved{d.addReference(copy), door, copy};
     }},
    {"an untagged copy whose representation data names the definition",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       // Nothing tags this record, so the reference's own representation data is the only link to
       // the definition. The anonymous id is expected null although a *U block is shown.
       PzDbObjectId reference = d.addReference(d.addBlock(L"*U"));
       d.addRepresentationData(reference, door);
       return Resolved{reference, door, {}};
     }},
    {"a plain block",
     [](DynamicBlockDrawing& d) {
       return Resolved{d.addReference(d.addBlock(L"PLAIN")), {}, {}};
     }},
    {"a block with a graph but no true name",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       d.removeXData(door, kPzDbDynamicBlockTrueNameApp);
       return Resolved{d.addReference(door), {}, {}};
     }},
    {"a tag naming a block that is not dynamic",
     [](DynamicBlockDrawing& d) {
       // The tag can be followed, but it ends on a block that fails the definition test. The copy
       // is then not reported either.
       PzDbObjectId copy = d.addAnonymousCopy(d.addBlock(L"PLAIN"));
       return Resolved{d.addReference(copy), {}, {}};
     }},
    {"a tag naming an erased definition",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       PzDbObjectId copy = d.addAnonymousCopy(door);
       PzDbObjectId reference = d.addReference(copy);
       d.erase(door);
       return Resolved{reference, {}, {}};
     }},
    {"a tag naming an erased older copy",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       PzDbObjectId older = d.addAnonymousCopy(door);
       PzDbObjectId copy = d.addAnonymousCopy(older);
       // The definition itself is still alive. Only the middle link is gone, and the walk must not
       // step through an erased record to what lies behind it.
       d.erase(older);
       return Resolved{d.addReference(copy), {}, {}};
     }},
    {"a tag naming a handle the drawing does not hold",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId copy = d.addBlock(L"*U");
       // A handle well past the next free one: adding the reference below uses up new handles, and
       // the margin of 100 keeps the tag's target from coming into being by accident.
       d.tagRecord(copy, PzDbHandle(d.database().nextHandle().value() + 100));
       return Resolved{d.addReference(copy), {}, {}};
     }},
    {"a tag naming an object that is no block record",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId line =
           pzdbSafeOpen<PzDbBlockTableRecord>(d.addDefinition(L"DOOR"), PzDb::kForRead)
               ->newIterator()
               ->objectId();
       PzDbObjectId copy = d.addBlock(L"*U");
       d.tagRecord(copy, line.handle());
       return Resolved{d.addReference(copy), {}, {}};
     }},
    {"a tag whose last item is no handle",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       PzDbObjectId copy = d.addBlock(L"*U");
       // The definition's handle is in the tag, but an integer follows it. The target is taken
       // from the last item, so the valid handle before it must not be picked up.
       PzSmartPtr<PzResBuf> tag = pzdbBuildChain({PzResBuf::newRb(1001, ACDBBLOCKREPBTAG),
                                                  PzResBuf::newRb(1005, door.handle()),
                                                  PzResBuf::newRb(1070, std::int16_t{1})});
       d.writeXData(copy, tag.get());
       return Resolved{d.addReference(copy), {}, {}};
     }},
    {"a cycle of two tags",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId first = d.addBlock(L"*U");
       PzDbObjectId second = d.addAnonymousCopy(first);
       // The second block was tagged to the first when it was made, so this tag closes the loop.
       // Neither is a definition, and the lookup has to end by itself.
       d.tagRecord(first, second.handle());
       return Resolved{d.addReference(first), {}, {}};
     }},
    {"a cycle of true names",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId first = d.addBlock(L"*U");
       PzDbObjectId second = d.addBlock(L"*U");
       // Each block takes the other's actual name as its true name. The names are read back from
       // the records because both were added under the same text. From the copy, the walk goes to
       // first, second, then first again.
       d.setTrueName(first, pzdbSafeOpen<PzDbBlockTableRecord>(second, PzDb::kForRead)->getName());
       d.setTrueName(second, pzdbSafeOpen<PzDbBlockTableRecord>(first, PzDb::kForRead)->getName());
       PzDbObjectId copy = d.addAnonymousCopy(first);
       return Resolved{d.addReference(copy), {}, {}};
     }},
    {"representation data naming a definition that lost its graph",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       d.removeGraph(door);
       PzDbObjectId reference = d.addReference(d.addBlock(L"*U"));
       d.addRepresentationData(reference, door);
       return Resolved{reference, {}, {}};
     }},
    {"representation data naming an erased definition",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       PzDbObjectId reference = d.addReference(d.addBlock(L"*U"));
       d.addRepresentationData(reference, door);
       d.erase(door);
       return Resolved{reference, {}, {}};
     }},
    {"another class under the representation data's key",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       PzDbObjectId reference = d.addReference(d.addBlock(L"*U"));
       PzDbObjectId data = d.addRepresentationData(reference, door);
       // The data's owner is the dictionary that holds it, so the entry can be replaced under its
       // own key. The lookup then meets a PzDbXrecord and must give no answer instead of letting
       // an error out.
       PzSmartPtr<PzDbDictionary> representation = pzdbSafeOpen<PzDbDictionary>(
           pzdbSafeOpen<PzDbObject>(data, PzDb::kForRead)->ownerId(), PzDb::kForWrite);
       PzSmartPtr<PzDbXrecord> other = pzMakeCounted<PzDbXrecord>();
       EXPECT_EQ(representation->setAt(kRepresentationDataKey, other.get()), Pzen::eOk);
       return Resolved{reference, {}, {}};
     }},
    {"a tag wins over representation data",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       // A second definition shows which route was used: DOOR can come only from the tag, WINDOW
       // only from the representation data.
       PzDbObjectId window = d.addDefinition(L"WINDOW");
       PzDbObjectId copy = d.addAnonymousCopy(door);
       PzDbObjectId reference = d.addReference(copy);
       d.addRepresentationData(reference, window);
       return Resolved{reference, door, copy};
     }},
};

TEST_F(DynBlockReference, ResolvesEveryRouteToALiveDynamicDefinitionOrToNothing) {
  for (const ResolutionCase& c : kResolutionCases) {
    SCOPED_TRACE(c.name);
    m_drawing = std::make_unique<DynamicBlockDrawing>();
    const Resolved expected = c.build(drawing());
    PzDbDynBlockReference reference(expected.reference);
    EXPECT_EQ(reference.blockId(), expected.reference);
    EXPECT_EQ(reference.dynamicBlockTableRecord(), expected.definition);
    EXPECT_EQ(reference.anonymousBlockTableRecord(), expected.anonymous);
    EXPECT_EQ(reference.isDynamicBlock(), !expected.definition.isNull());

    // The same answer from the object, and from the resolution alone.
    PzSmartPtr<PzDbBlockReference> object =
        pzdbSafeOpen<PzDbBlockReference>(expected.reference, PzDb::kForRead);
    PzDbDynBlockReference fromObject(object.get());
    EXPECT_EQ(fromObject.dynamicBlockTableRecord(), expected.definition);
    EXPECT_EQ(fromObject.anonymousBlockTableRecord(), expected.anonymous);
    PzDbDynBlockReferenceImpl impl;
    // A reference's own id is the right answer in no row, so a lookup that leaves the field
    // untouched when it fails is caught even where null is expected.
    impl.dynamicBlockId = object->objectId(); // overwritten by the resolution
    pzdyn::resolveBlockTableRecords(impl, object.get());
    EXPECT_EQ(impl.dynamicBlockId, expected.definition);
    EXPECT_EQ(impl.anonymousBlockId, expected.anonymous);
  }
}

// Both fields start out filled with a real definition, so a lookup that merely returns early on
// null, without clearing them, fails here.
TEST_F(DynBlockReference, ResolvesNothingForANullReference) {
  PzDbDynBlockReferenceImpl impl;
  impl.dynamicBlockId = drawing().addDefinition(L"DOOR");
  impl.anonymousBlockId = impl.dynamicBlockId;
  pzdyn::resolveBlockTableRecords(impl, nullptr);
  EXPECT_TRUE(impl.dynamicBlockId.isNull());
  EXPECT_TRUE(impl.anonymousBlockId.isNull());
}

// An object without a drawing has no id to be reopened by, so the handle must keep the object
// itself alive. The test follows the reference count through construction, copy, assignment,
// self-assignment and destruction.
TEST_F(DynBlockReference, ReferenceOutsideAnyDrawingIsHeldAndResolvesTheSameWay) {
  const PzDbObjectId door = drawing().addDefinition(L"DOOR");
  const PzDbObjectId copy = drawing().addAnonymousCopy(door);
  PzSmartPtr<PzDbBlockReference> object = pzMakeCounted<PzDbBlockReference>();
  ASSERT_EQ(object->setBlockTableRecord(copy), Pzen::eOk);
  const long counted = object->numRefs();
  {
    PzDbDynBlockReference reference(object.get());
    EXPECT_TRUE(reference.blockId().isNull());
    EXPECT_EQ(reference.dynamicBlockTableRecord(), door);
    EXPECT_EQ(reference.anonymousBlockTableRecord(), copy);
    EXPECT_EQ(object->numRefs(), counted + 1);
    {
      PzDbDynBlockReference copied(reference);
      EXPECT_EQ(object->numRefs(), counted + 2);
      EXPECT_EQ(copied.dynamicBlockTableRecord(), door);
      EXPECT_EQ(copied.anonymousBlockTableRecord(), copy);
      PzDbDynBlockReference assigned(PzDbObjectId{});
      assigned = reference;
      EXPECT_EQ(object->numRefs(), counted + 3);
      EXPECT_EQ(assigned.anonymousBlockTableRecord(), copy);
      // The alias makes both sides of the assignment one object. The count must stay at three
      // above the start, one each for reference, copied and assigned, and the resolved ids must
      // survive.
      PzDbDynBlockReference& self = assigned;
      assigned = self;
      EXPECT_EQ(object->numRefs(), counted + 3);
      EXPECT_EQ(assigned.dynamicBlockTableRecord(), door);
    }
    EXPECT_EQ(object->numRefs(), counted + 1);
  }
  EXPECT_EQ(object->numRefs(), counted);
}

// For a reference that lives in a drawing the id is enough, so the handle must leave the object's
// open count as it found it.
TEST_F(DynBlockReference, ADrawingReferenceIsNotHeld) {
  const PzDbObjectId referenceId = drawing().addReference(drawing().addDefinition(L"DOOR"));
  PzSmartPtr<PzDbBlockReference> object =
      pzdbSafeOpen<PzDbBlockReference>(referenceId, PzDb::kForRead);
  const int opens = object->openCount();
  PzDbDynBlockReference reference(object.get());
  EXPECT_EQ(reference.blockId(), referenceId);
  EXPECT_EQ(object->openCount(), opens);
  EXPECT_TRUE(reference.isDynamicBlock());
}

// A reference outside any drawing whose record belonged to a drawing that
// is gone: its record id dangles and is not reported as a definition.
TEST_F(DynBlockReference, ADanglingRecordIsNoDefinition) {
  PzSmartPtr<PzDbBlockReference> object = pzMakeCounted<PzDbBlockReference>();
  {
    DynamicBlockDrawing gone;
    ASSERT_EQ(object->setBlockTableRecord(gone.addBlock(L"PLAIN")), Pzen::eOk);
  }
  // Both conditions are needed for the test to mean anything: a null id would give the same empty
  // answers by a simpler path, and a valid one would not be dangling.
  ASSERT_FALSE(object->blockTableRecord().isNull());
  ASSERT_FALSE(object->blockTableRecord().isValid());
  PzDbDynBlockReference reference(object.get());
  EXPECT_FALSE(reference.isDynamicBlock());
  EXPECT_TRUE(reference.dynamicBlockTableRecord().isNull());
  EXPECT_TRUE(reference.anonymousBlockTableRecord().isNull());
}

TEST_F(DynBlockReference, NullArgumentsResolveNothing) {
  PzDbDynBlockReference fromId{PzDbObjectId{}};
  PzDbDynBlockReference fromObject(static_cast<PzDbBlockReference*>(nullptr));
  for (const PzDbDynBlockReference* reference : {&fromId, &fromObject}) {
    EXPECT_TRUE(reference->blockId().isNull());
    EXPECT_FALSE(reference->isDynamicBlock());
    EXPECT_TRUE(reference->dynamicBlockTableRecord().isNull());
    EXPECT_TRUE(reference->anonymousBlockTableRecord().isNull());
  }
}

// Unlike a null id, an id that names something unusable throws while the handle is being built.
// The error tells the causes apart: an erased reference, a drawing that is gone, or an object of
// another class.
TEST_F(DynBlockReference, ConstructionFromAnIdThatIsNoReferenceThrows) {
  const PzDbObjectId door = drawing().addDefinition(L"DOOR");
  const PzDbObjectId erasedReference = drawing().addReference(door);
  drawing().erase(erasedReference);
  PzDbObjectId gone;
  {
    DynamicBlockDrawing other;
    gone = other.addReference(other.addBlock(L"PLAIN"));
  }
  EXPECT_EQ(thrownStatus([&] { PzDbDynBlockReference reference(erasedReference); }),
            Pzen::eWasErased);
  EXPECT_EQ(thrownStatus([&] { PzDbDynBlockReference reference(gone); }), Pzen::eInvalidObjectId);
  EXPECT_THROW(PzDbDynBlockReference reference(door), PzError_NotThatKindOfClass);
}

// A missing entity-data reader, or one of another class, leaves the
// representation-data route without an answer.
TEST_F(DynBlockReference, RepresentationDataRouteNeedsTheEntityDataReader) {
  const PzDbObjectId door = drawing().addDefinition(L"DOOR");
  const PzDbObjectId referenceId = drawing().addReference(drawing().addBlock(L"*U"));
  drawing().addRepresentationData(referenceId, door);
  PzDbEntGetXFunction reader = pzdyn::findEntityDataReader();
  // This is the last check that ends the test early. From here on the shared registry is changed,
  // and the later checks only record a failure, so a failed one does not keep the entry from being
  // put back.
  ASSERT_NE(reader, nullptr);

  PzRxDictionary* registry = pzrxSysRegistry();
  // Removing the entry hands its reference over to the caller, so it is attached without counting
  // once more. Holding it keeps the reader's dictionary alive until it goes back.
  PzSmartPtr<PzRxObject> installed(registry->remove(kPzDbEntityDataDictionaryKey), kPzAttach);
  EXPECT_EQ(pzdyn::findEntityDataReader(), nullptr);
  EXPECT_FALSE(PzDbDynBlockReference(referenceId).isDynamicBlock());

  PzSmartPtr<PzRxDictionary> emptyDictionary = pzMakeCounted<PzRxDictionary>();
  // putAt returns the object it displaces, and the caller has to release it. A dictionary that is
  // present but empty counts as having no reader, just like a missing one.
  pzrxRelease(registry->putAt(kPzDbEntityDataDictionaryKey, emptyDictionary.get()));
  EXPECT_EQ(pzdyn::findEntityDataReader(), nullptr);

  PzSmartPtr<PzDbLine> otherClass = pzMakeCounted<PzDbLine>();
  pzrxRelease(registry->putAt(kPzDbEntityDataDictionaryKey, otherClass.get()));
  // The finder itself throws for an object of the wrong class, but the constructor on the next
  // line must turn that into a plain answer of not dynamic.
  EXPECT_THROW(pzdyn::findEntityDataReader(), PzError_NotThatKindOfClass);
  EXPECT_FALSE(PzDbDynBlockReference(referenceId).isDynamicBlock());

  pzrxRelease(registry->putAt(kPzDbEntityDataDictionaryKey, installed.get()));
  EXPECT_EQ(pzdyn::findEntityDataReader(), reader);
  EXPECT_EQ(PzDbDynBlockReference(referenceId).dynamicBlockTableRecord(), door);
}

struct DefinitionCase {
  const char* name;
  std::function<PzDbObjectId(DynamicBlockDrawing&)> build;
  bool dynamic;
};

// Two conditions decide: a graph reached through the extension dictionary, and data under one of
// the two true-name applications. Rows take these away one at a time, then try ids that are no
// block records.
const DefinitionCase kDefinitionCases[] = {
    {"graph and true name", [](DynamicBlockDrawing& d) { return d.addDefinition(L"DOOR"); }, true},
    {"graph and the second true name",
     [](DynamicBlockDrawing& d) { return d.addDefinition(L"DOOR", TrueNameApp::kSecond); }, true},
    {"an erased definition, whose extension dictionary went with it",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       d.erase(door);
       return door;
     },
     false},
    {"an erased definition whose extension dictionary stayed",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       PzSmartPtr<PzDbObject> record = pzdbSafeOpen<PzDbObject>(door, PzDb::kForWrite);
       PzDbObjectId extension = record->extensionDictionary();
       record = nullptr;
       d.erase(door);
       // Passing false brings the dictionary back, since erasing the record took it along. The
       // expected answer is then true: the test looks for the graph and the true name and does not
       // ask whether the record itself is erased.
       d.erase(extension, false);
       return door;
     },
     true},
    {"a true name without text still counts",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       // The stored name is replaced by a bare integer under the same application. What counts is
       // that the application has data, not that a name can be read from it.
       PzSmartPtr<PzResBuf> chain =
           pzdbBuildChain({PzResBuf::newRb(1001, kPzDbDynamicBlockTrueNameApp),
                           PzResBuf::newRb(1070, std::int16_t{1})});
       d.writeXData(door, chain.get());
       return door;
     },
     true},
    {"no graph",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       d.removeGraph(door);
       return door;
     },
     false},
    {"no true name",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       d.removeXData(door, kPzDbDynamicBlockTrueNameApp);
       return door;
     },
     false},
    {"a true name but no extension dictionary",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId plain = d.addBlock(L"PLAIN");
       d.setTrueName(plain, L"PLAIN");
       return plain;
     },
     false},
    {"an object that is no block record",
     [](DynamicBlockDrawing& d) {
       PzDbObjectId door = d.addDefinition(L"DOOR");
       // An entity's id gives false here, whereas the constructor throws for an id of the wrong
       // class.
       return pzdbSafeOpen<PzDbBlockTableRecord>(door, PzDb::kForRead)->newIterator()->objectId();
     },
     false},
    {"a null id", [](DynamicBlockDrawing&) { return PzDbObjectId(); }, false},
};

TEST_F(DynBlockReference, IsDynamicBlockNeedsTheGraphEntryAndATrueName) {
  for (const DefinitionCase& c : kDefinitionCases) {
    SCOPED_TRACE(c.name);
    m_drawing = std::make_unique<DynamicBlockDrawing>();
    EXPECT_EQ(PzDbDynBlockReference::isDynamicBlock(c.build(drawing())), c.dynamic);
  }
}

// Drives the walk alone. The chain is copy, older, plain; the walk starts at older and moves
// dynamicBlockId along until it reaches a block that is not anonymous.
TEST_F(DynBlockReference, TheWalkStopsAtTheFirstNamedRecord) {
  const PzDbObjectId door = drawing().addDefinition(L"DOOR");
  const PzDbObjectId plain = drawing().addBlock(L"PLAIN");
  const PzDbObjectId older = drawing().addAnonymousCopy(plain);
  const PzDbObjectId copy = drawing().addAnonymousCopy(older);
  PzDbDynBlockReferenceImpl impl;
  impl.anonymousBlockId = copy;
  impl.dynamicBlockId = older;
  impl.followAnonymousChain();
  // PLAIN is accepted although it is not dynamic. In a full lookup a tag to such a block ends in
  // nothing, so whoever uses the walk must still test the block it stops at.
  EXPECT_EQ(impl.dynamicBlockId, plain) << "named, though not dynamic";

  impl.dynamicBlockId = door;
  impl.followAnonymousChain();
  EXPECT_EQ(impl.dynamicBlockId, door);

  // Null is an end too: the walk must not fall back to the anonymous copy.
  impl.dynamicBlockId = PzDbObjectId();
  impl.followAnonymousChain();
  EXPECT_TRUE(impl.dynamicBlockId.isNull());
}

} // namespace
