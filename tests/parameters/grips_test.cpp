// The simple grips: the plain grips' DXF data (the grip section and their
// marker), the orientation grips' orientation with its access checks and
// its DWG and DXF data, read in any order, and the class tests.
#include "parameters/grips.h"

#include "parameters/flip_parameter.h"
#include "parameters/visibility_parameter.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"
#include "support/module/dwg_filing.h"
#include "support/module/element_filing.h"
#include "support/module/registered_classes.h"
#include "support/test_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Adds nothing to the base fixture. The DXF, DWG and orientation loops run over the two case
// tables below, so a grip class is covered by adding a row to its table.
class SimpleGrips : public RegisteredModuleClasses {};

const PzGePoint3d kLocation(1.0, 2.0, 3.0);

/// A grip of class T drawn at kLocation with both expression ids set.
template <class T> PzSmartPtr<T> drawnGrip() {
  PzSmartPtr<T> grip = makeObject<T>();
  grip->setDefinitionPoint(kLocation);
  // The two ids differ so that a filer test notices when they are written or read in the wrong
  // order: the DWG test expects 3 and then 4.
  grip->setNodeId1(3);
  grip->setNodeId2(4);
  return grip;
}

struct PlainGripCase {
  const char* name;
  PzSmartPtr<PzDbBlockGrip> (*make)();
  const char* marker;
};

// Wraps drawnGrip to give it the return type of the make field. A function returning
// PzSmartPtr<PzDbBlockXYGrip> does not fit a pointer to one returning PzSmartPtr<PzDbBlockGrip>,
// so the conversion has to happen in the return statement here.
template <class T> PzSmartPtr<PzDbBlockGrip> drawnPlainGrip() {
  return drawnGrip<T>();
}

const PlainGripCase kPlainGrips[] = {
    {"XY", &drawnPlainGrip<PzDbBlockXYGrip>, "AcDbBlockXYGrip"},
    {"polar", &drawnPlainGrip<PzDbBlockPolarGrip>, "AcDbBlockPolarGrip"},
    {"rotation", &drawnPlainGrip<PzDbBlockRotationGrip>, "AcDbBlockRotationGrip"},
    {"visibility", &drawnPlainGrip<PzDbBlockVisibilityGrip>, "AcDbBlockVisibilityGrip"},
};

TEST_F(SimpleGrips, PlainGripDxfIsTheGripSectionAndItsMarker) {
  for (const PlainGripCase& c : kPlainGrips) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockGrip> grip = c.make();
    // The grip part is taken from the object itself instead of being spelled out, so the
    // comparison pins just what the derived class adds: a group code 100 line and the class's
    // marker.
    const std::string gripSection = dxfTextAs<PzDbBlockGrip>(grip.get());
    EXPECT_EQ(dxfTextOf(grip.get()), gripSection + "100\n" + c.marker + "\n");

    PzSmartPtr<PzDbBlockGrip> read = c.make();
    // make already puts the grip at kLocation. Without this move to the origin the location check
    // below would pass even if the reader took no point.
    read->setDefinitionPoint(PzGePoint3d::kOrigin);
    PzDbAsciiDxfFiler reader(dxfTextOf(grip.get()), nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), Pzen::eOk);
    EXPECT_EQ(read->location(), kLocation);
    EXPECT_EQ(read->getNodeId2(), 4u);
  }
}

TEST_F(SimpleGrips, PlainGripDxfReaderNeedsItsOwnMarker) {
  for (const PlainGripCase& c : kPlainGrips) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockGrip> grip = c.make();
    const std::string gripSection = dxfTextAs<PzDbBlockGrip>(grip.get());
    const std::string otherMarker =
        std::string(c.marker) == "AcDbBlockXYGrip" ? "AcDbBlockPolarGrip" : "AcDbBlockXYGrip";
    struct Text {
      const char* name;
      std::string text;
      Pzen::ErrorStatus status;
    };
    // The reader needs the grip section first and then the class's own marker; a text that lacks
    // either, or has the wrong marker, gives eBadDxfData. Items left over behind the right marker
    // are no error.
    const Text texts[] = {
        {"no marker", gripSection, Pzen::eBadDxfData},
        {"another grip's marker", gripSection + "100\n" + otherMarker + "\n", Pzen::eBadDxfData},
        {"no grip section", "100\n" + std::string(c.marker) + "\n", Pzen::eBadDxfData},
        // Nothing follows the marker that the reader would take.
        {"items after the marker", gripSection + "100\n" + c.marker + "\n140\n1.5\n", Pzen::eOk},
    };
    for (const Text& t : texts) {
      SCOPED_TRACE(t.name);
      PzSmartPtr<PzDbBlockGrip> read = c.make();
      PzDbAsciiDxfFiler reader(t.text, nullptr);
      EXPECT_EQ(read->dxfInFields(&reader), t.status);
    }
  }
}

// ---------------------------------------------------------------------------
// Orientation grips

struct OrientationGripCase {
  const char* name;
  PzSmartPtr<PzDbBlockGrip> (*make)();
  // These accessors take the base class pointer and cast it down to the row's concrete class
  // without a run-time check, so they may be called just with a grip that came from the make of
  // the same row.
  std::function<PzGeVector3d(const PzDbBlockGrip*)> orientation;
  std::function<void(PzDbBlockGrip*, const PzGeVector3d&)> setOrientation;
  const char* marker;
};

template <class T> OrientationGripCase orientationGripCase(const char* name, const char* marker) {
  return {name, [] { return PzSmartPtr<PzDbBlockGrip>(drawnGrip<T>()); },
          [](const PzDbBlockGrip* grip) { return static_cast<const T*>(grip)->orientation(); },
          [](PzDbBlockGrip* grip, const PzGeVector3d& orientation) {
            static_cast<T*>(grip)->setOrientation(orientation);
          },
          marker};
}

// The order counts: OrientationAccessChecks picks the linear grip as row 0 and the alignment grip
// as row 1. A new row belongs at the end.
const OrientationGripCase kOrientationGrips[] = {
    orientationGripCase<PzDbBlockLinearGrip>("linear", "AcDbBlockLinearGrip"),
    orientationGripCase<PzDbBlockAlignmentGrip>("alignment", "AcDbBlockAlignmentGrip"),
};

// Binary fractions, so the values survive a round trip through text exactly and can be compared
// without a tolerance; they print as 0.25, -0.5 and 2.
const PzGeVector3d kOrientation(0.25, -0.5, 2.0);

PzSmartPtr<PzDbBlockGrip> orientedGrip(const OrientationGripCase& c) {
  PzSmartPtr<PzDbBlockGrip> grip = c.make();
  c.setOrientation(grip.get(), kOrientation);
  return grip;
}

TEST_F(SimpleGrips, OrientationDwgItemsFollowTheGripPart) {
  for (const OrientationGripCase& c : kOrientationGrips) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockGrip> grip = orientedGrip(c);
    PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
    ASSERT_EQ(grip->dwgOutFields(&filer), Pzen::eOk);
    filer.rewind();
    skipElementPart(filer);
    EXPECT_EQ(filer.rdInt32(), 3);
    EXPECT_EQ(filer.rdInt32(), 4);
    EXPECT_EQ(filer.rdPoint3d(), kLocation);
    EXPECT_FALSE(filer.rdBool());
    EXPECT_EQ(filer.rdInt32(), -1);
    // The point given to setDefinitionPoint comes out three times, once before the flag and the -1
    // and twice after them.
    EXPECT_EQ(filer.rdPoint3d(), kLocation);
    EXPECT_EQ(filer.rdPoint3d(), kLocation);
    // The orientation comes last, as x, y and z doubles. The atEnd check then shows that nothing
    // is written behind z.
    EXPECT_EQ(filer.rdDouble(), 0.25);
    EXPECT_EQ(filer.rdDouble(), -0.5);
    EXPECT_EQ(filer.rdDouble(), 2.0);
    EXPECT_TRUE(filer.atEnd());
    EXPECT_EQ(filer.filerStatus(), Pzen::eOk);
  }
}

TEST_F(SimpleGrips, OrientationTravelsThroughEveryFiler) {
  for (const OrientationGripCase& c : kOrientationGrips) {
    for (PzDb::FilerType type : kDwgFilerKinds) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(type));
      PzSmartPtr<PzDbBlockGrip> grip = orientedGrip(c);
      // make leaves the orientation unset, so the comparison below holds only if this kind of
      // filer carried the value.
      PzSmartPtr<PzDbBlockGrip> read = c.make();
      expectDwgRoundTrip(grip.get(), read.get(), type);
      EXPECT_EQ(c.orientation(read.get()), kOrientation);
      EXPECT_EQ(read->location(), kLocation);
    }
  }
}

TEST_F(SimpleGrips, OrientationDwgReadOfTruncatedDataKeepsTheOrientation) {
  for (const OrientationGripCase& c : kOrientationGrips) {
    SCOPED_TRACE(c.name);
    // make leaves the orientation at the default vector, so a reader that stored x = 0.25 before
    // it noticed that y was missing would fail the check. The temporary from orientedGrip lives
    // until the end of this statement, which keeps its raw pointer valid for the call.
    expectCutSectionsRefused<PzDbBlockGrip>(
        orientedGrip(c).get(), c.make,
        [&](const PzDbBlockGrip* read) { EXPECT_EQ(c.orientation(read), PzGeVector3d()); });
  }
}

TEST_F(SimpleGrips, OrientationDxfSection) {
  for (const OrientationGripCase& c : kOrientationGrips) {
    SCOPED_TRACE(c.name);
    PzSmartPtr<PzDbBlockGrip> grip = orientedGrip(c);
    EXPECT_EQ(dxfTextOf(grip.get()), dxfTextAs<PzDbBlockGrip>(grip.get()) + "100\n" + c.marker +
                                         "\n140\n0.25\n141\n-0.5\n142\n2\n");
  }
}

TEST_F(SimpleGrips, OrientationDxfReaderTakesItsItemsInAnyOrder) {
  struct Case {
    const char* name;
    std::string items; // after the marker
    Pzen::ErrorStatus status;
    PzGeVector3d orientation; // read into a grip oriented (9, 9, 9)
  };
  const Case cases[] = {
      {"as written", "140\n0.25\n141\n-0.5\n142\n2\n", Pzen::eOk, kOrientation},
      {"reversed", "142\n2\n141\n-0.5\n140\n0.25\n", Pzen::eOk, kOrientation},
      {"other codes skipped", "141\n-0.5\n1010\n5\n1020\n5\n1030\n5\n140\n0.25\n300\nx\n142\n2\n",
       Pzen::eOk, kOrientation},
      {"only y", "141\n-0.5\n", Pzen::eOk, {9.0, -0.5, 9.0}},
      {"empty section", "", Pzen::eOk, {9.0, 9.0, 9.0}},
      {"the last of a repeated item", "140\n1\n140\n0.25\n", Pzen::eOk, {0.25, 9.0, 9.0}},
  };
  for (const OrientationGripCase& g : kOrientationGrips) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(g.name) + ", " + c.name);
      PzSmartPtr<PzDbBlockGrip> read = g.make();
      // Starting from 9 and not from zero tells a component that was left alone from one the
      // reader reset: with just the 141 item the result is (9, -0.5, 9).
      g.setOrientation(read.get(), PzGeVector3d(9.0, 9.0, 9.0));
      PzDbAsciiDxfFiler reader(
          dxfTextAs<PzDbBlockGrip>(read.get()) + "100\n" + g.marker + "\n" + c.items, nullptr);
      EXPECT_EQ(read->dxfInFields(&reader), c.status);
      EXPECT_EQ(g.orientation(read.get()), c.orientation);
    }
  }
}

TEST_F(SimpleGrips, OrientationReadFromOnlyYKeepsXAndZAtZero) {
  for (const OrientationGripCase& g : kOrientationGrips) {
    SCOPED_TRACE(g.name);
    PzSmartPtr<PzDbBlockGrip> read = g.make();
    PzDbAsciiDxfFiler reader(
        dxfTextAs<PzDbBlockGrip>(read.get()) + "100\n" + g.marker + "\n141\n0.75\n", nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), Pzen::eOk);
    EXPECT_EQ(g.orientation(read.get()), PzGeVector3d(0.0, 0.75, 0.0));
  }
}

TEST_F(SimpleGrips, OrientationDxfReaderNeedsItsMarker) {
  for (const OrientationGripCase& g : kOrientationGrips) {
    SCOPED_TRACE(g.name);
    PzSmartPtr<PzDbBlockGrip> read = g.make();
    const std::string gripSection = dxfTextAs<PzDbBlockGrip>(read.get());
    // No marker, another grip's marker, and no grip section. The same grip is read into three
    // times, so its orientation must still be the default after the earlier refusals as well.
    for (const std::string& text :
         {gripSection + "140\n0.25\n", gripSection + "100\nAcDbBlockXYGrip\n140\n0.25\n",
          "100\n" + std::string(g.marker) + "\n140\n0.25\n"}) {
      PzDbAsciiDxfFiler reader(text, nullptr);
      EXPECT_EQ(read->dxfInFields(&reader), Pzen::eBadDxfData);
      EXPECT_EQ(g.orientation(read.get()), PzGeVector3d());
    }
  }
}

TEST_F(SimpleGrips, OrientationAccessChecks) {
  struct Case {
    const char* name;
    const OrientationGripCase& grip;
    Pzen::ErrorStatus closedGetter;
  };
  const Case cases[] = {
      {"linear: the getter makes no check", kOrientationGrips[0], Pzen::eOk},
      {"alignment: the getter checks read access", kOrientationGrips[1], Pzen::eNotOpenForRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PzDbDatabase database;
    PzDbObjectId id;
    {
      PzSmartPtr<PzDbBlockGrip> grip = orientedGrip(c.grip);
      ASSERT_EQ(database.addPzDbObject(id, grip.get()), Pzen::eOk);
    }
    {
      PzSmartPtr<PzDbBlockGrip> reading = pzdbSafeOpen<PzDbBlockGrip>(id, PzDb::kForRead);
      EXPECT_EQ(c.grip.orientation(reading.get()), kOrientation);
      // The object is open for read, so the setter throws; thrownStatus turns the exception into
      // the status that is compared.
      EXPECT_EQ(thrownStatus([&] { c.grip.setOrientation(reading.get(), PzGeVector3d()); }),
                Pzen::eNotOpenForWrite);
    }
    PzDbObject* closed = nullptr;
    ASSERT_EQ(pzdbOpenObject(closed, id, PzDb::kForRead), Pzen::eOk);
    // Opened and closed by hand to get a plain pointer to a closed object. The database still
    // holds the object, so the getter can be called on it: the linear grip answers without a
    // throw, which thrownStatus reports as eOk, and the alignment grip throws eNotOpenForRead.
    ASSERT_EQ(closed->close(), Pzen::eOk);
    auto* grip = static_cast<PzDbBlockGrip*>(closed);
    EXPECT_EQ(thrownStatus([&] { (void)c.grip.orientation(grip); }), c.closedGetter);
  }
}

// ---------------------------------------------------------------------------
// Classes

TEST_F(SimpleGrips, CastAnswersObjectsOfTheClassOnly) {
  PzSmartPtr<PzDbBlockRotationGrip> rotation = makeObject<PzDbBlockRotationGrip>();
  PzSmartPtr<PzDbBlockFlipGrip> flip = makeObject<PzDbBlockFlipGrip>();
  PzSmartPtr<PzDbBlockXYGrip> xy = makeObject<PzDbBlockXYGrip>();
  EXPECT_EQ(PzDbBlockRotationGrip::cast(rotation.get()), rotation.get());
  // Another grip class gives null and so does a null pointer, while the cast to the base class
  // below succeeds with the same address.
  EXPECT_EQ(PzDbBlockRotationGrip::cast(flip.get()), nullptr);
  EXPECT_EQ(PzDbBlockRotationGrip::cast(xy.get()), nullptr);
  EXPECT_EQ(PzDbBlockRotationGrip::cast(nullptr), nullptr);
  EXPECT_EQ(PzDbBlockGrip::cast(rotation.get()), rotation.get());
  EXPECT_EQ(PzDbBlockLinearGrip::cast(makeObject<PzDbBlockAlignmentGrip>().get()), nullptr);
}

} // namespace
