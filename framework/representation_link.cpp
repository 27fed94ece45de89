// Finding the representation link cached on a block reference, with the
// staleness check a playback of the graph's undo record makes: a context
// cached on a drawing's reference that no longer has its
// "AcDbBlockRepresentation" entry is released and the slot cleared.
#include "framework/representation_link.h"

#include "pzdb/block_reference.h"
#include "pzdb/dictionary.h"

namespace {

constexpr const wchar_t* kRepresentationKey = L"AcDbBlockRepresentation";

// Whether the reference still carries the representation entry its cached
// context stands for. A reference outside any drawing always does.
bool hasRepresentationEntry(const PzDbBlockReference* reference) {
  if (!reference->isDatabaseResident())
    return true;
  if (reference->extensionDictionary().isNull())
    return false;
  try {
    PzSmartPtr<PzDbDictionary> dictionary =
        pzdbSafeOpen<PzDbDictionary>(reference->extensionDictionary(), PzDb::kForRead);
    return dictionary->has(kRepresentationKey);
  } catch (const PzError&) {
    return false;
  }
}

} // namespace

PzDbRepresentationLink::~PzDbRepresentationLink() = default;

PzDbRepresentationLink* cachedRepresentationLink(const PzDbObject* object) {
  PzDbBlockReference* reference = PzDbBlockReference::cast(object);
  if (!reference || !reference->cachedRepresentationContext())
    return nullptr;
  if (!hasRepresentationEntry(reference)) {
    reference->clearCachedRepresentationContext();
    return nullptr;
  }
  return dynamic_cast<PzDbRepresentationLink*>(reference->cachedRepresentationContext());
}
