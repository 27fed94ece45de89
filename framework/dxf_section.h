// Reading one subclass section of a module object's DXF data. Every class
// that files a section of its own reads it the same way: its subclass
// marker first, then the items up to the end of the subclass in any order,
// group codes it does not know skipped. readDxfSection holds that rule;
// each class supplies only what it does with the group codes it knows.
#pragma once

#include "pzdb/dxf_filer.h"

/// Requires the subclass marker `marker` (eBadDxfData without it), then
/// hands every item up to the end of the subclass to `readItem(wrap, code)`,
/// which reads the item's value through `wrap` when it knows `code` and
/// ignores the item otherwise. `readItem` answers eOk to go on; any other
/// status stops the section with that status. Answers the filer's status
/// after the last item.
template <class ReadItem>
[[nodiscard]] Pzen::ErrorStatus readDxfSection(PzDbDxfFiler* filer, const wchar_t* marker,
                                               ReadItem&& readItem) {
  PzDbDxfFilerWrap wrap(filer);
  if (!wrap.atSubclassData(marker))
    return Pzen::eBadDxfData;
  while (!wrap.atSubclassEnd()) {
    const int code = wrap.nextItem();
    if (Pzen::ErrorStatus status = readItem(wrap, code); status != Pzen::eOk)
      return status;
  }
  return filer->filerStatus();
}
