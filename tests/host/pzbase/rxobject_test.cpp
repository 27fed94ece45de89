// Runtime objects: counted lifetimes, counted pointers, class records and
// lookup, protocol extensions, the system registry, services, the abort
// handler and the host's exception types.
#include "pzbase/module.h"
#include "pzbase/registry.h"
#include "support/abort_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Counts how often it was deleted, so a test sees "deleted exactly once".
class Tracked : public PzRxObject {
public:
  // The counter belongs to the test and must outlive the object, because the destructor writes to
  // it. Copies share the same counter.
  explicit Tracked(int* deletions) : m_deletions(deletions) {}
  ~Tracked() override { ++*m_deletions; }

private:
  int* m_deletions;
};

// A small hierarchy whose class records each test registers afresh.
class TestShape : public PzRxObject {
public:
  // Each class declares its own s_desc, desc and isA, which hide those of the parent. Without them
  // a circle or line would report the record of TestShape. The pointer is null outside a running
  // ShapeClasses test.
  static inline PzRxClass* s_desc = nullptr;
  static PzRxClass* desc() { return s_desc; }
  PzRxClass* isA() const override { return s_desc; }
};

class TestCircle : public TestShape {
public:
  static inline PzRxClass* s_desc = nullptr;
  static PzRxClass* desc() { return s_desc; }
  PzRxClass* isA() const override { return s_desc; }
  // An object of another class, or null, leaves the radius as it was. Cloning relies on this
  // method to fill the object that the factory made.
  void copyFrom(const PzRxObject* other) override {
    if (auto* circle = dynamic_cast<const TestCircle*>(other))
      radius = circle->radius;
  }
  // The default differs from the 4.5 used in the clone test, so a clone that skipped copyFrom
  // would show.
  double radius = 1.0;
};

class TestLine : public TestShape {
public:
  static inline PzRxClass* s_desc = nullptr;
  static PzRxClass* desc() { return s_desc; }
  PzRxClass* isA() const override { return s_desc; }
};

// The new object starts with a count of one, which passes to whoever calls the factory.
PzRxObject* makeCircle() {
  return new TestCircle;
}
PzRxObject* makeLine() {
  return new TestLine;
}
// Does nothing, because the tests only compare its address with the one the record stored.
void renameApp(const PzRxClass*, wchar_t*&, int) {}

// Registers TestShape, TestCircle and TestLine under names unique to the
// running test and deletes every class it registered when the test ends.
class ShapeClasses : public ::testing::Test {
protected:
  // The parent is registered first because newPzRxClass finds it by name at that moment; an
  // unknown name would leave the children without a parent.
  void SetUp() override {
    shapeName = uniqueName(L"Shape");
    circleName = uniqueName(L"Circle");
    lineName = uniqueName(L"Line");
    // TestShape gets no factory, so the tests have a class for which create and clone answer null
    // and createObject throws.
    TestShape::s_desc = registerClass(shapeName, L"PzRxObject", nullptr);
    TestCircle::s_desc = registerClass(circleName, shapeName, &makeCircle);
    TestLine::s_desc = registerClass(lineName, shapeName, &makeLine);
  }
  // Deletes in reverse order of registration, so children go before the parent they point to. The
  // static pointers are then cleared, since the records behind them are gone.
  void TearDown() override {
    for (auto it = m_classes.rbegin(); it != m_classes.rend(); ++it)
      deletePzRxClass(*it);
    TestShape::s_desc = TestCircle::s_desc = TestLine::s_desc = nullptr;
  }

  // Registering a name twice aborts, so the suite and test names are built in. In
  // RxClass.CreateUsesTheFactory the leaf Shape gives TestRxClassCreateUsesTheFactoryShape.
  // GoogleTest has no current test outside a running one, so call this only from SetUp, TearDown
  // or a test body.
  static std::wstring uniqueName(const wchar_t* leaf) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return L"Test" + PzString::fromUtf8(info->test_suite_name()).str() +
           PzString::fromUtf8(info->name()).str() + leaf;
  }
  PzRxClass* registerClass(const std::wstring& name, const std::wstring& parent,
                           PzPseudoConstructor factory) {
    return adopt(newPzRxClass(name.c_str(), parent.c_str(), 0, factory, nullptr, nullptr));
  }
  // Deletes the class at the end of the test.
  PzRxClass* adopt(PzRxClass* cls) {
    // Tests adopt a class as soon as it is made, so TearDown deletes it even when a later ASSERT
    // leaves the test early. A null result may be listed too, because deletePzRxClass accepts
    // null.
    m_classes.push_back(cls);
    return cls;
  }
  // Deletes the class now.
  void deleteClass(PzRxClass* cls) {
    // The pointer leaves the list before the class is deleted; otherwise TearDown would delete it
    // a second time.
    std::erase(m_classes, cls);
    deletePzRxClass(cls);
  }

  std::wstring shapeName;
  std::wstring circleName;
  std::wstring lineName;

private:
  // Classes still to be deleted, in order of registration. A record must appear here once at most.
  std::vector<PzRxClass*> m_classes;
};

// ---------------------------------------------------------------------------
// Counted lifetimes

TEST(PzRxObject, CountStartsAtOneAndDeletesAtZero) {
  int deletions = 0;
  PzRxObject* object = new Tracked(&deletions);
  // The count goes 1, 3, 1 and then 0, and the object is deleted only at that last release. The
  // test owns the first count, because new hands it over without a counted pointer.
  EXPECT_EQ(object->numRefs(), 1);
  pzrxAddRef(object);
  pzrxAddRef(object);
  EXPECT_EQ(object->numRefs(), 3);
  pzrxRelease(object);
  pzrxRelease(object);
  EXPECT_EQ(object->numRefs(), 1);
  EXPECT_EQ(deletions, 0);
  pzrxRelease(object);
  EXPECT_EQ(deletions, 1);

  // Null is accepted by both calls, so callers may pass on an empty result unchecked.
  pzrxAddRef(nullptr);
  pzrxRelease(nullptr);
}

TEST(PzRxObject, CopyStartsItsOwnCount) {
  int deletions = 0;
  Tracked original(&deletions);
  // Two extra references bring the original to 3. Neither copying nor assigning may carry that
  // number over, since the references belong to holders of the original and not of the copy.
  original.addRef();
  original.addRef();
  Tracked copy(original);
  EXPECT_EQ(copy.numRefs(), 1);
  Tracked assigned(&deletions);
  assigned = original;
  EXPECT_EQ(assigned.numRefs(), 1);
  EXPECT_EQ(original.numRefs(), 3);
}

TEST(PzRxObject, ImplCreateObjectOwnsTheOnlyCount) {
  int deletions = 0;
  {
    // A count of 2 here would mean that the pointer added its own reference to the one the new
    // object starts with, and the object would then outlive the scope.
    PzSmartPtr<Tracked> object = PzRxObjectImpl<Tracked>::createObject(&deletions);
    EXPECT_EQ(object->numRefs(), 1);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(PzRxObject, MakeCountedOwnsTheOnlyCount) {
  int deletions = 0;
  {
    PzSmartPtr<Tracked> object = pzMakeCounted<Tracked>(&deletions);
    EXPECT_EQ(object->numRefs(), 1);
    // Moving to a pointer to the base class transfers the reference: the source becomes null and
    // the count stays at 1.
    PzSmartPtr<PzRxObject> asRoot = std::move(object);
    EXPECT_TRUE(object.isNull());
    EXPECT_EQ(asRoot->numRefs(), 1);
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(PzRxObject, StaticObjectIsNeverDeletedByRelease) {
  int deletions = 0;
  {
    // The object lives on the stack, so its count must not control its lifetime. The count stays
    // at 1 through adding and through three releases, where an ordinary object would be deleted.
    PzStaticRxObject<Tracked> object(&deletions);
    EXPECT_EQ(object.numRefs(), 1);
    pzrxAddRef(&object);
    EXPECT_EQ(object.numRefs(), 1);
    for (int i = 0; i < 3; ++i)
      pzrxRelease(&object);
    {
      PzSmartPtr<PzRxObject> held(&object);
      // Attaching takes a reference without adding one, so the end of this block releases once
      // more than it added. The static object must survive that as well.
      PzSmartPtr<PzRxObject> attached(&object, kPzAttach);
    }
    EXPECT_EQ(object.numRefs(), 1);
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1); // its own scope ended
}

// ---------------------------------------------------------------------------
// Counted pointers

TEST(PzSmartPtr, PlainPointerAddsAReferenceAttachTakesOne) {
  // The test holds the first count itself. The plain constructor adds a second and drops it again,
  // while attaching takes over the first, so the end of the attached pointer deletes the object.
  int deletions = 0;
  Tracked* raw = new Tracked(&deletions);
  {
    PzSmartPtr<Tracked> held(raw);
    EXPECT_EQ(raw->numRefs(), 2);
  }
  EXPECT_EQ(raw->numRefs(), 1);
  {
    PzSmartPtr<Tracked> attached(raw, kPzAttach);
    EXPECT_EQ(raw->numRefs(), 1);
    EXPECT_EQ(attached.get(), raw);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(PzSmartPtr, CopyAddsMoveTransfers) {
  int deletions = 0;
  PzSmartPtr<Tracked> first = pzMakeCounted<Tracked>(&deletions);
  Tracked* raw = first.get();

  // Copying raises the count from 1 to 2. The move that follows leaves it at 2 and empties its
  // source.
  PzSmartPtr<Tracked> copy = first;
  EXPECT_EQ(raw->numRefs(), 2);
  PzSmartPtr<Tracked> moved = std::move(copy);
  EXPECT_TRUE(copy.isNull());
  EXPECT_EQ(moved.get(), raw);
  EXPECT_EQ(raw->numRefs(), 2);

  PzSmartPtr<Tracked> assigned;
  assigned = first;
  EXPECT_EQ(raw->numRefs(), 3);
  // Going through a reference makes the next line a self-assignment, which must leave both the
  // pointer and the count of 3 as they were.
  const PzSmartPtr<Tracked>& self = assigned;
  assigned = self;
  EXPECT_EQ(raw->numRefs(), 3);
  // The target gives up its own reference and takes the one held by the source, so the count falls
  // from 3 to 2 although both already pointed to the same object.
  assigned = std::move(moved);
  EXPECT_TRUE(moved.isNull());
  EXPECT_EQ(raw->numRefs(), 2);
  assigned = nullptr;
  EXPECT_EQ(raw->numRefs(), 1);

  PzSmartPtr<PzRxObject> base = first; // to a base class: no check needed
  EXPECT_EQ(base.get(), raw);
  EXPECT_EQ(raw->numRefs(), 2);
  PzSmartPtr<PzRxObject> baseMoved = std::move(first);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(raw->numRefs(), 2);
  // Two pointers hold the object here. Releasing this one leaves a single count, and setting the
  // other to null then deletes the object.
  base.release();
  EXPECT_TRUE(base.isNull());
  EXPECT_EQ(raw->numRefs(), 1);
  EXPECT_EQ(deletions, 0);
  baseMoved = nullptr;
  EXPECT_EQ(deletions, 1);
}

TEST(PzSmartPtr, DetachHandsTheReferenceOverAndAttachTakesItBack) {
  int deletions = 0;
  PzSmartPtr<Tracked> owner = pzMakeCounted<Tracked>(&deletions);
  // After detach no pointer owns the reference, so it would leak unless it is released or attached
  // again.
  Tracked* raw = owner.detach();
  EXPECT_TRUE(owner.isNull());
  EXPECT_EQ(raw->numRefs(), 1);

  int otherDeletions = 0;
  PzSmartPtr<Tracked> other = pzMakeCounted<Tracked>(&otherDeletions);
  // Attaching first has to let go of the object held before, which deletes it, and then takes the
  // raw pointer without adding a count.
  other.attach(raw);
  EXPECT_EQ(otherDeletions, 1);
  EXPECT_EQ(raw->numRefs(), 1);
  other = nullptr;
  EXPECT_EQ(deletions, 1);
}

TEST(PzSmartPtr, ArrowOnNullThrows) {
  PzSmartPtr<PzRxObject> none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none == nullptr);
  try {
    // The arrow operator checks for null before the call, so the caller gets a PzError with
    // eNullObjectId instead of a call through a null pointer.
    none->numRefs();
    FAIL() << "no exception";
  } catch (const PzError& e) {
    EXPECT_EQ(e.code(), Pzen::eNullObjectId);
  }
}

// The checked conversions compare class records, so these tests need the shape classes registered
// first.
class PzSmartPtrConversion : public ShapeClasses {};

TEST_F(PzSmartPtrConversion, ToTheObjectsOwnClassSucceeds) {
  PzSmartPtr<PzRxObject> object = pzMakeCounted<TestCircle>();
  // Going from the root class to TestCircle is checked at run time against the class of the
  // object. It succeeds here and adds a reference.
  PzSmartPtr<TestCircle> circle = object;
  EXPECT_EQ(circle.get(), object.get());
  EXPECT_EQ(object->numRefs(), 2);
  PzSmartPtr<TestShape> shape = circle;
  EXPECT_EQ(object->numRefs(), 3);
  // A checked move takes the reference of its source. The count stays at 3, held by object, circle
  // and back.
  PzSmartPtr<TestCircle> back(std::move(shape));
  EXPECT_TRUE(shape.isNull());
  EXPECT_EQ(object->numRefs(), 3);
}

TEST_F(PzSmartPtrConversion, ToAnotherClassThrowsNotThatKindOfClass) {
  struct Case {
    const char* name;
    // The pointer comes by reference so that a case can move from it, and the test can then see
    // whether the failed conversion left it alone.
    std::function<void(PzSmartPtr<TestShape>&)> convert;
  };
  const Case cases[] = {
      {"copy of a pointer", [](PzSmartPtr<TestShape>& p) { PzSmartPtr<TestCircle> c(p); }},
      {"move of a pointer",
       [](PzSmartPtr<TestShape>& p) { PzSmartPtr<TestCircle> c(std::move(p)); }},
      {"plain pointer", [](PzSmartPtr<TestShape>& p) { PzSmartPtr<TestCircle> c(p.get()); }},
      // The count handed to a failed attach is released, not lost.
      {"attach",
       [](PzSmartPtr<TestShape>& p) {
         // Attaching consumes one reference, so the case adds one for it. The failed attach must
         // release it, taking the count from 2 back to 1; a lost reference would leave 2 and fail
         // the count check below.
         p->addRef();
         PzSmartPtr<TestCircle> c(p.get(), kPzAttach);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh line. A line and a circle share the parent TestShape, but
    // neither is a kind of the other.
    PzSmartPtr<TestShape> source = pzMakeCounted<TestLine>();
    TestShape* line = source.get();
    try {
      c.convert(source);
      ADD_FAILURE() << "no exception";
    } catch (const PzError_NotThatKindOfClass& e) {
      EXPECT_EQ(e.code(), Pzen::eNotThatKindOfClass);
      EXPECT_EQ(e.objectClass(), TestLine::desc());
      EXPECT_EQ(e.wantedClass(), TestCircle::desc());
      EXPECT_EQ(e.description(), L"object of class " + lineName + L" is not a " + circleName);
    }
    // The source still holds the line, with only its own count.
    EXPECT_EQ(source.get(), line);
    EXPECT_EQ(line->numRefs(), 1);
  }
}

TEST_F(PzSmartPtrConversion, FailedAttachReleasesTheObject) {
  int deletions = 0;
  Tracked* raw = new Tracked(&deletions);
  // Tracked has no class record of its own, so it counts as a PzRxObject and cannot become a
  // TestCircle. The attach was given the only reference, so releasing it on failure deletes the
  // object.
  EXPECT_THROW(PzSmartPtr<TestCircle>(static_cast<PzRxObject*>(raw), kPzAttach),
               PzError_NotThatKindOfClass);
  EXPECT_EQ(deletions, 1);
}

TEST_F(PzSmartPtrConversion, FailureIsCatchableAsPzError) {
  PzSmartPtr<PzRxObject> line = pzMakeCounted<TestLine>();
  // The handler names the base type, so code that knows only PzError still gets the exact status.
  try {
    PzSmartPtr<TestCircle> circle(line);
    FAIL() << "no exception";
  } catch (const PzError& e) {
    EXPECT_EQ(e.code(), Pzen::eNotThatKindOfClass);
  }
}

TEST_F(PzSmartPtrConversion, NullConvertsToNull) {
  // A null pointer has no class to check, so copying, converting a plain pointer and moving all
  // answer null instead of throwing.
  PzSmartPtr<PzRxObject> none;
  PzSmartPtr<TestCircle> fromPointer(none);
  EXPECT_TRUE(fromPointer.isNull());
  PzSmartPtr<TestCircle> fromPlain(static_cast<PzRxObject*>(nullptr));
  EXPECT_TRUE(fromPlain.isNull());
  PzSmartPtr<TestCircle> fromMove(std::move(none));
  EXPECT_TRUE(fromMove.isNull());
}

// ---------------------------------------------------------------------------
// Class records

class RxClass : public ShapeClasses {};

TEST_F(RxClass, HostClassesAreRegistered) {
  struct Case {
    const wchar_t* name;
    PzRxClass* desc;
    const wchar_t* parent;
  };
  const Case cases[] = {
      {L"PzRxObject", PzRxObject::desc(), nullptr},
      {L"PzRxClass", PzRxClass::desc(), L"PzRxObject"},
      {L"PzRxDictionary", PzRxDictionary::desc(), L"PzRxObject"},
      {L"PzRxClassDictionary", PzRxClassDictionary::desc(), L"PzRxObject"},
      {L"PzRxModule", PzRxModule::desc(), L"PzRxObject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PzString(c.name).toUtf8());
    PzRxClass* cls = pzrxFindPzRxClass(c.name);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, c.desc);
    EXPECT_EQ(cls->name().str(), c.name);
    // The root class has a null parent name, and the lookup answers null for a null name, so the
    // same comparison covers the root.
    EXPECT_EQ(cls->myParent(), pzrxFindPzRxClass(c.parent));
    // Class records are runtime objects themselves, and their own class is PzRxClass.
    EXPECT_EQ(cls->isA(), PzRxClass::desc());
  }
  EXPECT_EQ(pzrxSysRegistry()->isA(), PzRxDictionary::desc());
}

TEST_F(RxClass, RegisteredClassesListEveryClassOnceInNameOrder) {
  const std::vector<PzRxClass*> classes = pzrxRegisteredClasses();
  for (const std::wstring& name : {shapeName, circleName, lineName, std::wstring(L"PzRxObject")})
    EXPECT_EQ(std::count(classes.begin(), classes.end(), pzrxClassByRegisteredName(name.c_str())),
              1)
        << PzString(name).toUtf8();
  // Strictly less, ignoring case, checks two things at once: the list is sorted, and no two
  // neighbours share a name.
  for (std::size_t i = 1; i < classes.size(); ++i)
    EXPECT_LT(classes[i - 1]->name().compareNoCase(classes[i]->name()), 0);
  // From here the first list still holds a pointer to the deleted record, so only its size is
  // used.
  deleteClass(TestLine::s_desc);
  const std::vector<PzRxClass*> after = pzrxRegisteredClasses();
  EXPECT_EQ(after.size(), classes.size() - 1);
  EXPECT_EQ(pzrxClassByRegisteredName(lineName.c_str()), nullptr);
}

TEST_F(RxClass, LongFormStoresEveryArgument) {
  int userData = 0;
  // The version, the maintenance version and the proxy flags get three different values, so a
  // mix-up between them would show.
  PzRxClass* cls =
      adopt(newPzRxClass(uniqueName(L"Long").c_str(), circleName.c_str(), 27, 3, 0x1F, &makeCircle,
                         L"PZTESTLONG", L"PzTestApp", &renameApp, nullptr, &userData));
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->name().str(), uniqueName(L"Long"));
  EXPECT_EQ(cls->myParent(), TestCircle::desc());
  EXPECT_EQ(cls->dwgVersion(), 27);
  EXPECT_EQ(cls->maintenanceVersion(), 3);
  EXPECT_EQ(cls->proxyFlags(), 0x1F);
  EXPECT_TRUE(cls->hasFactory());
  EXPECT_EQ(std::wstring(cls->dxfName()), L"PZTESTLONG");
  EXPECT_EQ(std::wstring(cls->appName()), L"PzTestApp");
  EXPECT_EQ(cls->appNameCallbackPtr(), &renameApp);
}

TEST_F(RxClass, ShortFormKeepsNullNamesApartFromEmptyOnes) {
  struct Case {
    const char* name;
    const wchar_t* dxfName;
    const wchar_t* appName;
  };
  // Null and empty are different answers: null means that no name was given. The last case mixes
  // the two, so one name cannot stand in for the other.
  const Case cases[] = {
      {"given", L"PZTESTSHORT", L"PzTestApp"},
      {"empty", L"", L""},
      {"null", nullptr, nullptr},
      {"dxf only", L"PZTESTSHORT", nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each record stays registered until TearDown, so a running number keeps the names of the four
    // cases apart.
    std::wstring name = uniqueName(L"Short") + std::to_wstring(n++);
    PzRxClass* cls =
        adopt(newPzRxClass(name.c_str(), shapeName.c_str(), 0x81, nullptr, c.dxfName, c.appName));
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name().str(), name);
    EXPECT_EQ(cls->myParent(), TestShape::desc());
    EXPECT_EQ(cls->proxyFlags(), 0x81);
    // The short form takes no version numbers, so both are stored as 0.
    EXPECT_EQ(cls->dwgVersion(), 0);
    EXPECT_EQ(cls->maintenanceVersion(), 0);
    EXPECT_FALSE(cls->hasFactory());
    EXPECT_EQ(cls->appNameCallbackPtr(), nullptr);
    // Both names go through the same check as pairs of stored and given pointers. The null case is
    // compared as a pointer, because a wstring must not be built from null.
    for (auto [stored, given] :
         {std::pair(cls->dxfName(), c.dxfName), std::pair(cls->appName(), c.appName)}) {
      if (given) {
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(std::wstring(stored), given);
      } else {
        EXPECT_EQ(stored, nullptr);
      }
    }
  }
}

TEST_F(RxClass, UnknownParentLeavesNoParent) {
  // A parent that is not registered does not stop the registration; the record simply has no
  // parent. A null class name, in contrast, gives no record at all, so there is nothing to adopt.
  PzRxClass* cls = adopt(newPzRxClass(uniqueName(L"Orphan").c_str(), L"TestNoSuchParentClass", 0,
                                      nullptr, nullptr, nullptr));
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->myParent(), nullptr);
  EXPECT_EQ(newPzRxClass(nullptr, L"PzRxObject", 0, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(RxClass, IsDerivedFromFollowsParents) {
  PzRxClass* shape = TestShape::desc();
  PzRxClass* circle = TestCircle::desc();
  // A class counts as derived from itself, and the walk up the parents ends at PzRxObject. A
  // sibling or null is not on that path.
  EXPECT_TRUE(circle->isDerivedFrom(circle));
  EXPECT_TRUE(circle->isDerivedFrom(shape));
  EXPECT_TRUE(circle->isDerivedFrom(PzRxObject::desc()));
  EXPECT_FALSE(shape->isDerivedFrom(circle));
  EXPECT_FALSE(circle->isDerivedFrom(TestLine::desc()));
  EXPECT_FALSE(circle->isDerivedFrom(nullptr));
}

TEST_F(RxClass, CreateUsesTheFactory) {
  // The pointer takes over the one count that the factory's object starts with. A class without a
  // factory answers null and does not throw.
  PzSmartPtr<PzRxObject> object = TestCircle::desc()->create();
  ASSERT_TRUE(object);
  EXPECT_EQ(object->isA(), TestCircle::desc());
  EXPECT_NE(dynamic_cast<TestCircle*>(object.get()), nullptr);
  EXPECT_EQ(object->numRefs(), 1);

  EXPECT_FALSE(TestShape::desc()->hasFactory());
  EXPECT_TRUE(TestShape::desc()->create().isNull());
}

TEST_F(RxClass, CloneCopiesThroughTheFactory) {
  PzSmartPtr<TestCircle> circle = pzMakeCounted<TestCircle>();
  circle->radius = 4.5;
  // Cloning makes an object through the factory of the class and then fills it with copyFrom, so
  // the copy has its own address, a count of 1 and the radius 4.5. TestShape has no factory, so
  // its clone is null.
  PzSmartPtr<PzRxObject> copy = circle->clone();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), circle.get());
  EXPECT_EQ(copy->numRefs(), 1);
  EXPECT_EQ(PzSmartPtr<TestCircle>(copy)->radius, 4.5);

  PzSmartPtr<TestShape> shape = pzMakeCounted<TestShape>();
  EXPECT_TRUE(shape->clone().isNull());
}

TEST_F(RxClass, IsKindOfAndQueryXAnswerForTheClassAndItsParents) {
  PzSmartPtr<TestCircle> circle = pzMakeCounted<TestCircle>();
  EXPECT_TRUE(circle->isKindOf(TestCircle::desc()));
  EXPECT_TRUE(circle->isKindOf(TestShape::desc()));
  EXPECT_TRUE(circle->isKindOf(PzRxObject::desc()));
  EXPECT_FALSE(circle->isKindOf(TestLine::desc()));
  EXPECT_FALSE(circle->isKindOf(nullptr));

  // queryX answers the object itself for its class or a parent and null otherwise, while x throws
  // where queryX would answer null.
  EXPECT_EQ(circle->queryX(TestShape::desc()), circle.get());
  EXPECT_EQ(circle->queryX(TestLine::desc()), nullptr);
  EXPECT_EQ(circle->queryX(nullptr), nullptr);
  EXPECT_EQ(circle->x(TestShape::desc()), circle.get());
  EXPECT_THROW(circle->x(TestLine::desc()), PzError_NotThatKindOfClass);
}

TEST_F(RxClass, FindByTypeName) {
  // These two names are fixed, not unique to the test, because the lookup depends on their exact
  // prefix. Adopting the classes removes them again, so a later registration of the same names
  // does not abort.
  PzRxClass* lookup = adopt(newPzRxClass(L"AcDbBlockLookupParameter", shapeName.c_str(), 0, nullptr,
                                         L"BLOCKLOOKUPPARAMETER", nullptr));
  PzRxClass* evalContext =
      adopt(newPzRxClass(L"PzDbEvalContext", L"PzRxObject", 0, nullptr, nullptr, nullptr));
  ASSERT_NE(lookup, nullptr);
  ASSERT_NE(evalContext, nullptr);

  struct Case {
    const wchar_t* typeName;
    PzRxClass* found;
  };
  // A name is found as registered, or with PzDb at its front read as AcDb, ignoring case.
  // PzDbBlockLookUpParameter therefore finds AcDbBlockLookupParameter. The mapping does not go the
  // other way: AcDbEvalContext does not find PzDbEvalContext.
  const Case cases[] = {
      {L"PzDbBlockLookUpParameter", lookup},
      {L"AcDbBlockLookupParameter", lookup},
      {L"acdbblocklookupparameter", lookup},
      {L"PZDBBLOCKLOOKUPPARAMETER", lookup},
      {L"PzDbEvalContext", evalContext},
      {L"pzdbevalcontext", evalContext},
      {L"AcDbEvalContext", nullptr},
      {L"PzDbNoSuchParameter", nullptr},
      {L"PzDb", nullptr},
      {L"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeName ? PzString(c.typeName).toUtf8() : "null");
    EXPECT_EQ(pzrxFindPzRxClass(c.typeName), c.found);
  }

  // The registered-name lookup does not map type names.
  EXPECT_EQ(pzrxClassByRegisteredName(L"ACDBBLOCKLOOKUPPARAMETER"), lookup);
  EXPECT_EQ(pzrxClassByRegisteredName(L"PzDbBlockLookupParameter"), nullptr);
}

TEST_F(RxClass, DuplicateRegistrationAbortsWithClassMismatch) {
  // The capture takes the abort text and lets the call return; under the default handler the
  // process would stop here.
  AbortCapture capture;
  PzRxClass* again = newPzRxClass(circleName.c_str(), L"PzRxObject", 5, nullptr, L"OTHER", nullptr);
  // The second registration answers the existing record. It is not adopted, because the fixture
  // already lists it and would delete it twice. The upper-case name hits the same record, since
  // names match without regard to case.
  EXPECT_EQ(again, TestCircle::desc());
  PzString upper = PzString(circleName).makeUpper();
  EXPECT_EQ(newPzRxClass(upper.c_str(), nullptr, 0, nullptr, nullptr, nullptr), TestCircle::desc());
  EXPECT_EQ(capture.texts(), (std::vector<std::wstring>{L"Class mismatch", L"Class mismatch"}));

  // The record first registered is unchanged.
  EXPECT_EQ(TestCircle::desc()->myParent(), TestShape::desc());
  EXPECT_EQ(TestCircle::desc()->proxyFlags(), 0);
  EXPECT_EQ(TestCircle::desc()->dxfName(), nullptr);
  EXPECT_TRUE(TestCircle::desc()->hasFactory());
}

TEST_F(RxClass, DeletingAParentOrphansItsChildren) {
  std::wstring parentName = uniqueName(L"Parent");
  PzRxClass* parent =
      adopt(newPzRxClass(parentName.c_str(), L"PzRxObject", 0, nullptr, nullptr, nullptr));
  std::wstring childName = uniqueName(L"Child");
  PzRxClass* child =
      adopt(newPzRxClass(childName.c_str(), parentName.c_str(), 0, &makeCircle, nullptr, nullptr));
  ASSERT_EQ(child->myParent(), parent);

  // Deleting the parent clears the child's link to it, so no pointer to the deleted record
  // remains. The child stays registered and can still create objects, but its path to PzRxObject
  // is cut.
  deleteClass(parent);
  EXPECT_EQ(pzrxFindPzRxClass(parentName.c_str()), nullptr);
  EXPECT_EQ(pzrxFindPzRxClass(childName.c_str()), child);
  EXPECT_EQ(child->myParent(), nullptr);
  EXPECT_TRUE(child->isDerivedFrom(child));
  EXPECT_FALSE(child->isDerivedFrom(PzRxObject::desc()));
  EXPECT_TRUE(child->create());

  deletePzRxClass(nullptr);
}

// ---------------------------------------------------------------------------
// Protocol extensions

class ProtocolExtension : public ShapeClasses {
protected:
  // The base SetUp runs first, so the shape classes exist before the protocol. TearDown, going
  // backwards, then deletes the protocol before them.
  void SetUp() override {
    ShapeClasses::SetUp();
    protocol = registerClass(uniqueName(L"Protocol"), L"PzRxObject", nullptr);
  }
  // The class record that serves as the key under which extensions are stored.
  PzRxClass* protocol = nullptr;
};

TEST_F(ProtocolExtension, ParentExtensionAnswersForChildren) {
  int deletions = 0;
  PzSmartPtr<Tracked> onShape = pzMakeCounted<Tracked>(&deletions);
  // addX answers the extension it replaces, which is null the first time. The class keeps a
  // reference of its own, so the count is 2.
  EXPECT_TRUE(TestShape::desc()->addX(protocol, onShape.get()).isNull());
  EXPECT_EQ(onShape->numRefs(), 2);

  PzRxClass* circleClass = TestCircle::desc();
  // getX looks at the class alone, while queryX goes on to its parents. The circle class therefore
  // has nothing itself but answers the extension of TestShape.
  EXPECT_EQ(TestShape::desc()->getX(protocol), onShape.get());
  EXPECT_EQ(circleClass->getX(protocol), nullptr);
  EXPECT_EQ(circleClass->queryX(protocol), onShape.get());

  PzSmartPtr<TestCircle> circle = pzMakeCounted<TestCircle>();
  PzSmartPtr<TestLine> line = pzMakeCounted<TestLine>();
  // An object that is not of the protocol's class is answered through the extensions of its own
  // class, parents included.
  EXPECT_EQ(circle->queryX(protocol), onShape.get());
  EXPECT_EQ(circle->x(protocol), onShape.get());

  // The child's own extension comes first; siblings still see the parent's.
  PzSmartPtr<Tracked> onCircle = pzMakeCounted<Tracked>(&deletions);
  circleClass->addX(protocol, onCircle.get());
  EXPECT_EQ(circle->queryX(protocol), onCircle.get());
  EXPECT_EQ(line->queryX(protocol), onShape.get());

  // Only the entry on TestShape is removed. The line has no other source and finds nothing, so x
  // throws.
  EXPECT_EQ(TestShape::desc()->delX(protocol).get(), onShape.get());
  EXPECT_EQ(line->queryX(protocol), nullptr);
  EXPECT_THROW(line->x(protocol), PzError_NotThatKindOfClass);
  EXPECT_EQ(deletions, 0);
}

TEST_F(ProtocolExtension, ReplacingAnswersThePreviousExtension) {
  int deletions = 0;
  PzSmartPtr<Tracked> first = pzMakeCounted<Tracked>(&deletions);
  PzSmartPtr<Tracked> second = pzMakeCounted<Tracked>(&deletions);
  PzRxClass* shape = TestShape::desc();

  shape->addX(protocol, first.get());
  {
    // The previous extension comes back with the reference the class held. That makes 2 inside
    // this block and 1 once the pointer ends.
    PzSmartPtr<PzRxObject> previous = shape->addX(protocol, second.get());
    EXPECT_EQ(previous.get(), first.get());
    EXPECT_EQ(first->numRefs(), 2);
  }
  EXPECT_EQ(first->numRefs(), 1);
  EXPECT_EQ(second->numRefs(), 2);
  EXPECT_EQ(shape->getX(protocol), second.get());

  {
    PzSmartPtr<PzRxObject> removed = shape->delX(protocol);
    EXPECT_EQ(removed.get(), second.get());
  }
  EXPECT_EQ(second->numRefs(), 1);
  EXPECT_EQ(shape->getX(protocol), nullptr);
  EXPECT_TRUE(shape->delX(protocol).isNull());

  // Without a protocol there is no key to store under, so nothing is kept and the count stays at
  // 1.
  EXPECT_TRUE(shape->addX(nullptr, first.get()).isNull());
  EXPECT_EQ(first->numRefs(), 1);
  EXPECT_EQ(deletions, 0);
}

TEST_F(ProtocolExtension, StaticExtensionIsNeverDeleted) {
  int deletions = 0;
  {
    PzStaticRxObject<Tracked> extension(&deletions);
    int otherDeletions = 0;
    PzSmartPtr<Tracked> other = pzMakeCounted<Tracked>(&otherDeletions);
    PzRxClass* shape = TestShape::desc();
    // The extension is stored, replaced, stored again and removed, so the class releases it
    // several times. The count of a static object must stay at 1 through all of it.
    shape->addX(protocol, &extension);
    shape->addX(protocol, other.get());
    shape->addX(protocol, &extension);
    EXPECT_EQ(shape->queryX(protocol), &extension);
    shape->delX(protocol);
    shape->addX(protocol, &extension);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(extension.numRefs(), 1);
    shape->delX(protocol); // before the extension's own scope ends
  }
  EXPECT_EQ(deletions, 1);
}

TEST_F(ProtocolExtension, DeletingTheClassReleasesItsExtensions) {
  int deletions = 0;
  PzSmartPtr<Tracked> extension = pzMakeCounted<Tracked>(&deletions);
  // A class of its own is used, so it can be deleted in the middle of the test while the shapes
  // and the protocol stay.
  PzRxClass* holder = registerClass(uniqueName(L"Holder"), shapeName, nullptr);
  holder->addX(protocol, extension.get());
  EXPECT_EQ(extension->numRefs(), 2);
  deleteClass(holder);
  EXPECT_EQ(extension->numRefs(), 1);
}

TEST_F(ProtocolExtension, DeletingTheProtocolDropsItsExtensions) {
  int deletions = 0;
  PzSmartPtr<Tracked> extension = pzMakeCounted<Tracked>(&deletions);
  // The same object is stored on two classes, which with the test's own pointer makes 3
  // references.
  TestShape::desc()->addX(protocol, extension.get());
  TestCircle::desc()->addX(protocol, extension.get());
  EXPECT_EQ(extension->numRefs(), 3);
  // The protocol is the key of both entries, so its deletion must drop them from the classes that
  // hold them. The count falls from 3 to 1.
  deleteClass(protocol);
  EXPECT_EQ(extension->numRefs(), 1);
  EXPECT_EQ(deletions, 0);
}

TEST_F(ProtocolExtension, HookCountsDepthAndCalls) {
  PzRxImpClass* impl = implOf<PzRxImpClass>(TestShape::desc());
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(implOf<PzRxImpClass>(static_cast<const PzRxClass*>(nullptr)), nullptr);
  EXPECT_EQ(impl->extensionHookDepth(), 0);
  EXPECT_EQ(impl->extensionHookCalls(), 0);

  // Each begin raises the depth and the total number of calls. An end lowers only the depth, and
  // not below 0, so the total is still 2 after three ends.
  impl->extensionHookBegin();
  impl->extensionHookBegin();
  EXPECT_EQ(impl->extensionHookDepth(), 2);
  EXPECT_EQ(impl->extensionHookCalls(), 2);
  impl->extensionHookEnd();
  EXPECT_EQ(impl->extensionHookDepth(), 1);
  impl->extensionHookEnd();
  impl->extensionHookEnd(); // one end too many stays at 0
  EXPECT_EQ(impl->extensionHookDepth(), 0);
  EXPECT_EQ(impl->extensionHookCalls(), 2);

  impl->setCustomFlags(0x5);
  EXPECT_EQ(impl->customFlags(), 0x5);
}

// ---------------------------------------------------------------------------
// Registry and services

TEST(PzRxDictionary, PutAtAnswersThePreviousEntry) {
  int deletions = 0;
  PzSmartPtr<PzRxDictionary> dictionary = pzMakeCounted<PzRxDictionary>();
  PzSmartPtr<Tracked> first = pzMakeCounted<Tracked>(&deletions);
  PzSmartPtr<Tracked> second = pzMakeCounted<Tracked>(&deletions);

  EXPECT_EQ(dictionary->putAt(L"Entry", first.get()), nullptr);
  EXPECT_EQ(first->numRefs(), 2);
  // Keys ignore case, so this replaces the first entry. The previous object comes back as a plain
  // pointer together with the dictionary's reference, and it would leak without the release below.
  PzRxObject* previous = dictionary->putAt(L"ENTRY", second.get());
  EXPECT_EQ(previous, first.get());
  EXPECT_EQ(first->numRefs(), 2); // the caller now owns that reference
  pzrxRelease(previous);
  EXPECT_EQ(first->numRefs(), 1);

  EXPECT_EQ(second->numRefs(), 2);
  // getAt lends the object without adding a count, so its result must not be released.
  EXPECT_EQ(dictionary->getAt(L"entry"), second.get());
  EXPECT_EQ(dictionary->getAt(L"other"), nullptr);
  EXPECT_TRUE(dictionary->has(L"Entry"));
  EXPECT_FALSE(dictionary->has(L"other"));
  EXPECT_EQ(dictionary->numEntries(), 1u);
  EXPECT_EQ(second->numRefs(), 2); // getAt adds none

  // The last reference to the dictionary goes here, and its end releases the entries it held.
  dictionary = nullptr;
  EXPECT_EQ(second->numRefs(), 1);
  EXPECT_EQ(deletions, 0);
}

TEST(PzRxDictionary, PutAtAnswersThePositionInKeyOrder) {
  PzSmartPtr<PzRxDictionary> dictionary = pzMakeCounted<PzRxDictionary>();
  PzSmartPtr<PzRxDictionary> entry = pzMakeCounted<PzRxDictionary>();
  struct Case {
    const wchar_t* key;
    unsigned index;
  };
  // The position is the one in key order after the insertion. b goes into an empty dictionary at
  // 0, A goes before it at 0, and c follows both at 2. B equals b when case is ignored, so it
  // replaces the entry at 1 and the total stays at 3.
  const Case cases[] = {{L"b", 0}, {L"A", 0}, {L"c", 2}, {L"B", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(PzString(c.key).toUtf8());
    // 99 is not a position that can occur here, so an index left unwritten would show.
    unsigned index = 99;
    pzrxRelease(dictionary->putAt(c.key, entry.get(), &index));
    EXPECT_EQ(index, c.index);
  }
  EXPECT_EQ(dictionary->numEntries(), 3u);
}

TEST(PzRxDictionary, RemoveHandsTheObjectToTheCaller) {
  int deletions = 0;
  PzSmartPtr<PzRxDictionary> dictionary = pzMakeCounted<PzRxDictionary>();
  PzSmartPtr<Tracked> object = pzMakeCounted<Tracked>(&deletions);
  dictionary->putAt(L"Key", object.get());

  // Removing passes the dictionary's reference to the caller, so the count stays at 2 until the
  // release. A key that is gone answers null.
  PzRxObject* removed = dictionary->remove(L"KEY");
  EXPECT_EQ(removed, object.get());
  EXPECT_EQ(object->numRefs(), 2);
  EXPECT_FALSE(dictionary->has(L"Key"));
  EXPECT_EQ(dictionary->numEntries(), 0u);
  EXPECT_EQ(dictionary->remove(L"Key"), nullptr);
  pzrxRelease(removed);
  EXPECT_EQ(object->numRefs(), 1);
  EXPECT_EQ(deletions, 0);
}

TEST(PzRxDictionary, SystemRegistrySharesEntries) {
  PzSmartPtr<PzRxDictionary> entry = pzMakeCounted<PzRxDictionary>();
  PzRxDictionary* registry = pzrxSysRegistry();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(pzrxSysRegistry(), registry);
  EXPECT_EQ(registry->putAt(L"PzTestRegistryEntry", entry.get()), nullptr);
  EXPECT_EQ(pzrxSysRegistry()->getAt(L"PZTESTREGISTRYENTRY"), entry.get());
  // The registry is shared by the whole process, so the entry is taken out again and its reference
  // released.
  pzrxRelease(registry->remove(L"PzTestRegistryEntry"));
  EXPECT_EQ(entry->numRefs(), 1);
}

class ClassDictionary : public ShapeClasses {
protected:
  // The class dictionary is itself an entry of the system registry. The pointer is lent and must
  // not be released.
  static PzRxClassDictionary* classDictionary() {
    return PzRxClassDictionary::cast(pzrxSysRegistry()->getAt(L"ClassDictionary"));
  }
};

TEST_F(ClassDictionary, FindsAndCreatesByRegisteredName) {
  PzRxClassDictionary* classes = classDictionary();
  ASSERT_NE(classes, nullptr);
  EXPECT_EQ(classes->getAt(circleName), TestCircle::desc());
  EXPECT_EQ(classes->getAt(PzString(circleName).makeUpper()), TestCircle::desc());
  EXPECT_EQ(classes->getAt(L"PzRxObject"), PzRxObject::desc());
  EXPECT_EQ(classes->getAt(L"TestNoSuchClass"), nullptr);

  // Creation goes by registered name and uses the factory of the class found. The result owns the
  // one count.
  PzSmartPtr<PzRxObject> circle = classes->createObject(circleName);
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->isA(), TestCircle::desc());
  EXPECT_EQ(circle->numRefs(), 1);
}

TEST_F(ClassDictionary, CreateObjectOfAnUnknownClassThrows) {
  struct Case {
    const char* name;
    std::wstring registeredName;
  };
  // A class that exists but has no factory is reported just like an unknown one. The text starts
  // with the name as given, so the empty name leaves a description that begins with a space.
  const Case cases[] = {
      {"not registered", L"TestNoSuchClass"},
      {"no factory", shapeName},
      {"empty name", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      classDictionary()->createObject(c.registeredName);
      ADD_FAILURE() << "no exception";
    } catch (const PzError& e) {
      EXPECT_EQ(e.code(), Pzen::eNotRegistered);
      EXPECT_EQ(e.description(), c.registeredName + L" class was not found");
    }
  }
}

TEST(PzrxService, TableKeepsACountedReference) {
  constexpr int kService = 4242;
  int deletions = 0;
  PzSmartPtr<Tracked> first = pzMakeCounted<Tracked>(&deletions);
  PzSmartPtr<Tracked> second = pzMakeCounted<Tracked>(&deletions);
  // The number must be free before the test starts, or the checks below would see a service set by
  // someone else.
  EXPECT_EQ(pzrxGetService(kService), nullptr);

  pzrxSetService(kService, first.get());
  EXPECT_EQ(pzrxGetService(kService), first.get());
  EXPECT_EQ(first->numRefs(), 2);
  // Replacing a service releases the old one, so the first falls back to 1 and the second rises to
  // 2. Getting a service adds no count.
  pzrxSetService(kService, second.get());
  EXPECT_EQ(pzrxGetService(kService), second.get());
  EXPECT_EQ(first->numRefs(), 1);
  EXPECT_EQ(second->numRefs(), 2);
  EXPECT_EQ(pzrxGetService(kService + 1), nullptr);

  // Setting null clears the entry and releases its object. Clearing an entry that is already empty
  // is allowed as well.
  pzrxSetService(kService, nullptr);
  EXPECT_EQ(pzrxGetService(kService), nullptr);
  EXPECT_EQ(second->numRefs(), 1);
  pzrxSetService(kService, nullptr);
  EXPECT_EQ(deletions, 0);
}

// ---------------------------------------------------------------------------
// Abort handler

std::vector<std::wstring> g_handled;
// Returns after recording the text, so pzrx_abort returns to the test. The prefix tells which of
// the two handlers ran.
void handlerA(const wchar_t* text) {
  g_handled.push_back(L"A:" + std::wstring(text));
}
void handlerB(const wchar_t* text) {
  g_handled.push_back(L"B:" + std::wstring(text));
}

TEST(PzrxAbort, SetHandlerAnswersThePreviousOne) {
  g_handled.clear();
  // The handler is shared by the whole process, so the original is kept and put back by the last
  // call.
  PzAbortHandler original = pzrxSetAbortHandler(&handlerA);
  pzrx_abort(L"first");
  EXPECT_EQ(pzrxSetAbortHandler(&handlerB), &handlerA);
  pzrx_abort(L"second");
  EXPECT_EQ(pzrxSetAbortHandler(original), &handlerB);
  EXPECT_EQ(g_handled, (std::vector<std::wstring>{L"A:first", L"B:second"}));
}

TEST(PzrxAbort, CaptureRecordsTextsAndRestores) {
  g_handled.clear();
  // With handlerA in place first, the text sent after the block shows that the capture restored
  // the handler it had found, not the default one.
  PzAbortHandler original = pzrxSetAbortHandler(&handlerA);
  {
    AbortCapture capture;
    pzrx_abort(L"Class mismatch");
    // A null text is recorded as an empty string.
    pzrx_abort(nullptr);
    EXPECT_EQ(capture.texts(), (std::vector<std::wstring>{L"Class mismatch", L""}));
  }
  pzrx_abort(L"after");
  EXPECT_EQ(g_handled, (std::vector<std::wstring>{L"A:after"}));
  pzrxSetAbortHandler(original);
}

TEST(PzrxAbortDeathTest, DefaultHandlerPrintsAndStops) {
  // GoogleTest runs the statement in a child process, so setting the handler to null, which
  // selects the default, does not change it for the tests that follow. The expected text is
  // matched against the child's error output.
  EXPECT_DEATH(
      {
        pzrxSetAbortHandler(nullptr);
        pzrx_abort(L"stopped here");
      },
      "pzrx_abort: stopped here");
}

// ---------------------------------------------------------------------------
// Exceptions and status names

TEST(PzError, CarriesStatusAndDescription) {
  PzError plain(Pzen::eLoadFailed);
  EXPECT_EQ(plain.code(), Pzen::eLoadFailed);
  EXPECT_EQ(plain.description(), L"");
  EXPECT_STREQ(plain.what(), "eLoadFailed");

  PzError described(Pzen::eKeyNotFound, L"Distance1 \u00e9");
  EXPECT_EQ(described.code(), Pzen::eKeyNotFound);
  EXPECT_EQ(described.description(), L"Distance1 \u00e9");
  EXPECT_STREQ(described.what(), "eKeyNotFound: Distance1 \xc3\xa9");

  // A missing class record shows as a question mark, so the exception can be built even when the
  // classes are not known.
  PzError_NotThatKindOfClass unknown(nullptr, nullptr);
  EXPECT_EQ(unknown.description(), L"object of class ? is not a ?");
}

TEST(PzError, StatusNamesByNumber) {
  struct Case {
    int number;
    const char* name;
  };
  // Numbers without a name, such as 4 and -1, answer eUnknownStatus and not null, so the result
  // can be printed as it is.
  const Case cases[] = {
      {0, "eOk"},
      {6, "eOutOfMemory"},
      {24, "eIndexOutOfRange"},
      {20098, "eUnknownConnection"},
      {1001, "eNotOpenForRead"},
      {1007, "eNotRegistered"},
      {1008, "eNotThatKindOfClass"},
      {1009, "eLoadFailed"},
      {1011, "eNotEmpty"},
      {4, "eUnknownStatus"},
      {-1, "eUnknownStatus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_STREQ(Pzen::statusName(static_cast<Pzen::ErrorStatus>(c.number)), c.name);
  }
}

TEST(PzError, StatusOfAnswersTheBodysStatusOrTheThrownOne) {
  struct Case {
    const char* name;
    std::function<Pzen::ErrorStatus()> body;
    Pzen::ErrorStatus expected;
  };
  // pzStatusOf runs the body and answers its status, or the code of a PzError it threw, derived
  // types included. The throwing lambdas spell out their return type, because without a return
  // statement it would be deduced as void.
  const Case cases[] = {
      {"answered eOk", [] { return Pzen::eOk; }, Pzen::eOk},
      {"answered a failure", [] { return Pzen::eKeyNotFound; }, Pzen::eKeyNotFound},
      {"threw PzError", []() -> Pzen::ErrorStatus { throw PzError(Pzen::eNotOpenForWrite); },
       Pzen::eNotOpenForWrite},
      {"threw a failed class conversion",
       []() -> Pzen::ErrorStatus { throw PzError_NotThatKindOfClass(nullptr, nullptr); },
       Pzen::eNotThatKindOfClass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pzStatusOf(c.body), c.expected);
  }
}

TEST(PzError, StatusOfLetsOtherExceptionsThrough) {
  // Only PzError is turned into a status. A bad_alloc reaches the caller as it is and is not
  // translated to eOutOfMemory.
  EXPECT_THROW((void)pzStatusOf([]() -> Pzen::ErrorStatus { throw std::bad_alloc(); }),
               std::bad_alloc);
}

} // namespace
