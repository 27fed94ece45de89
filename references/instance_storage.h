// The per-reference storage of a dynamic block reference beyond the
// instance data itself: the history chain with its merge rule, and the
// scan both the merge and the replay make of it. The context's members
// that read and write the storage live in instance_storage.cpp.
//
// A history chain is (1070 3) then entries (1071 node id)(300 name)(value)
// [further value items], with (1070 -1) ... (1070 -2) enclosing groups of
// entries that merging and replay pass over. Further value items are any
// items of groups other than 1070 and 1071, so the next entry or marker
// always stands where an entry may start.
#pragma once

#include "framework/export.h"
#include "pzdb/resbuf.h"

#include <cstdint>

namespace pzdyn {

inline constexpr const wchar_t* kGripLocationEntry = L"GRIPLOC";
inline constexpr const wchar_t* kGripFlipEntry = L"GRIPFLIP";
/// The history header's version.
inline constexpr std::int16_t kHistoryVersion = 3;

/// Whether an item of group `code` can follow an entry's value as a further
/// value item.
inline bool isFurtherValueGroup(int code) {
  return code != 1070 && code != 1071;
}

/// The history chain `history` (null: a new one, just the header) with the
/// entry (nodeId, name, value) added: merged into the last entry outside a
/// closed group when that one is of the same node and name ("GRIPLOC"
/// displacements add up, other values are replaced with the new value and
/// its further items), appended otherwise. Further value items of groups
/// 1070 and 1071 are left out, since they would read as markers or entries.
/// A chain that breaks the format where an entry must start gets the entry
/// appended behind it. `value` must not be null.
PZDYN_API PzSmartPtr<PzResBuf> historyWithEntry(const PzResBuf* history, const PzString& name,
                                                const PzResBuf* value, unsigned nodeId);

} // namespace pzdyn
