// DXF reading checks that the suites of the element classes share: what a
// fresh object writes before the section its class adds, a table of
// readings of that section each put after it, and the section put after a
// broken base part. The readers of every element class commit a section
// only when it read whole, so a reading that fails leaves the object as it
// was; a suite names which fields it compares.
#pragma once

#include "pzbase/rxobject.h"
#include "pzdb/dxf_filer.h"
#include "support/dxf_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

/// What a fresh `Object` writes before the section its class adds: the DXF
/// sections up to `Base`'s own.
template <class Base, class Object> std::string sectionsBefore() {
  PzSmartPtr<Object> object = pzMakeCounted<Object>();
  return dxfTextAs<Base>(object.get());
}

/// One reading of a class's own DXF section: the section's items, the
/// status the reader answers, and what the reading leaves, as changes to
/// the object it starts from (none for a reading that fails).
template <class Object> struct DxfSectionRead {
  const char* name;
  std::string section;
  Pzen::ErrorStatus status;
  void (*changes)(Object*);
};

/// Each reading's section after sectionsBefore<Base, Object>(), read into
/// an object from `start()`: the reader answers the reading's status, and
/// `expectSame(read, expected)` holds for an object from `start()` with the
/// reading's changes made and, when the reader answered eOk, `taken(expected)`
/// too (what every reading that takes the section does besides).
template <class Base, class Object, std::size_t N, class Start, class Taken, class ExpectSame>
void expectDxfSectionReads(const DxfSectionRead<Object> (&readings)[N], Start&& start,
                           Taken&& taken, ExpectSame&& expectSame) {
  const std::string before = sectionsBefore<Base, Object>();
  for (const DxfSectionRead<Object>& reading : readings) {
    SCOPED_TRACE(reading.name);
    PzSmartPtr<Object> read = start();
    PzDbAsciiDxfFiler reader(before + reading.section, nullptr);
    EXPECT_EQ(read->dxfInFields(&reader), reading.status);
    PzSmartPtr<Object> expected = start();
    reading.changes(expected.get());
    if (reading.status == Pzen::eOk)
      taken(expected.get());
    expectSame(read.get(), expected.get());
  }
}

/// The own section `section` put where an object's first section should
/// stand, after an expression section alone: the reader answers the base
/// parts' eBadDxfData, and `expectSame(read, start())` holds.
template <class Start, class ExpectSame>
void expectBrokenBasePartRefused(const std::string& section, Start&& start,
                                 ExpectSame&& expectSame) {
  auto read = start();
  PzDbAsciiDxfFiler reader("100\nAcDbEvalExpr\n" + section, nullptr);
  EXPECT_EQ(read->dxfInFields(&reader), Pzen::eBadDxfData);
  expectSame(read.get(), start().get());
}
