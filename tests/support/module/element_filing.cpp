// The parts below an element's subclass in DWG data, the instance-data
// header and chains through a copy filer.
#include "support/module/element_filing.h"

#include "framework/block_element.h"
#include "pzdb/chain_filing.h"

#include <cstdint>

void skipElementPart(PzDbMemoryDwgFiler& filer) {
  (void)filer.rdInt32(); // host part: no extended data
  for (int i = 0; i < 3; ++i)
    (void)filer.rdInt32(); // expression marker and version pair
  (void)filer.rdInt16();   // no value
  (void)filer.rdInt32();   // node id
  (void)filer.rdString();  // element name
  for (int i = 0; i < 3; ++i)
    (void)filer.rdInt32(); // element version pair and spare integer
}

PzSmartPtr<PzResBuf> instanceDataHeader(const wchar_t* className) {
  std::int32_t forward = 0;
  std::int32_t backward = 0;
  classNameHash(className, forward, backward);
  return pzdbBuildChain({PzResBuf::newRb(1071, forward), PzResBuf::newRb(1071, backward),
                         PzResBuf::newRb(70, std::int16_t{33}),
                         PzResBuf::newRb(70, std::int16_t{1})});
}

PzSmartPtr<PzResBuf> throughCopyFiler(const PzResBuf* chain) {
  PzDbMemoryDwgFiler filer(PzDb::kCopyFiler);
  pzdbDwgOutChain(&filer, chain);
  filer.rewind();
  return pzdbDwgInChain(&filer);
}
