// The parts below an element's subclass in DWG data.
#include "support/module/element_filing.h"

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
