// DWG filing checks that the suites of every element class share: an
// object written through a filer of each kind and read back, and its data
// cut short at every place inside the section its class adds after a base
// part, each cut read into an object of its own. The readers of every
// element class commit a section only when it read whole, so each cut read
// answers eFilerError and leaves the section as the object held it; a
// suite names what it checks of the objects read.
#pragma once

#include "pzdb/dwg_filer.h"
#include "support/module/element_filing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

/// The filers whose DWG data differ: the drawing file leaves an element's
/// evaluated state out, the copy and undo filers carry it.
inline constexpr PzDb::FilerType kDwgFilerKinds[] = {PzDb::kFileFiler, PzDb::kCopyFiler,
                                                     PzDb::kUndoFiler};

/// `written` written through a `type` filer over `database` and read back
/// into `read`: both answer eOk and the reader takes the whole data.
template <class Element, class Read>
void expectDwgRoundTrip(const Element* written, Read* read, PzDb::FilerType type,
                        PzDbDatabase* database = nullptr) {
  PzDbMemoryDwgFiler filer(type, database);
  ASSERT_EQ(written->dwgOutFields(&filer), Pzen::eOk);
  filer.rewind();
  EXPECT_EQ(read->dwgInFields(&filer), Pzen::eOk);
  EXPECT_TRUE(filer.atEnd());
}

/// `written`'s DWG data cut short at every place inside the section that
/// follows what `Base`'s writer puts out, each read by an object from
/// `make()` through a `type` filer over `database`: every read answers
/// eFilerError, and `expectKept(read)` checks what it left.
template <class Base, class Element, class Make, class ExpectKept>
void expectCutSectionsRefused(const Element* written, Make&& make, ExpectKept&& expectKept,
                              PzDb::FilerType type = PzDb::kCopyFiler,
                              PzDbDatabase* database = nullptr) {
  PzDbMemoryDwgFiler full(type, database);
  ASSERT_EQ(written->dwgOutFields(&full), Pzen::eOk);
  PzDbMemoryDwgFiler before(type, database);
  ASSERT_EQ(written->Base::dwgOutFields(&before), Pzen::eOk);
  const std::vector<std::vector<std::uint8_t>> cuts = cutsInsideLastSection(full, before);
  EXPECT_FALSE(cuts.empty());
  for (const std::vector<std::uint8_t>& cut : cuts) {
    SCOPED_TRACE(cut.size());
    PzDbMemoryDwgFiler filer = PzDbMemoryDwgFiler::fromBytes(cut, type, database);
    auto read = make();
    EXPECT_EQ(read->dwgInFields(&filer), Pzen::eFilerError);
    expectKept(read.get());
  }
}
