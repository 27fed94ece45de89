// Instance data of the one-point parameters whose value is a text.
#include "parameters/text_instance_data.h"

#include "pzdb/resbuf.h"

namespace pzdyn {

// Loads and saves one-point instance data followed by a text item. The load walks a copy of the
// cursor and puts both points back when the text is missing; the save appends the item where the
// load expects it.
bool loadOnePointAndText(PzDbBlock1PtParameterImpl& impl, PzDbBlockElement* element,
                         const PzResBuf*& cursor, bool keepDefinitionValues, PzString& text) {
  const PzGePoint3d heldPoint = impl.point;
  const PzGePoint3d heldUpdatedPoint = impl.updatedPoint;
  const PzResBuf* item = cursor;
  // The qualified name calls the one-point load itself. A virtual call could reach an override
  // that calls this function again.
  if (!impl.PzDbBlock1PtParameterImpl::loadInstanceData(element, item, keepDefinitionValues))
    return false;
  if (!item || item->restype() != kInstanceTextItem) {
    impl.point = heldPoint;
    impl.updatedPoint = heldUpdatedPoint;
    return false;
  }
  // The text and the cursor are written only after both checks have passed.
  text = item->getString();
  cursor = item->nextRb();
  return true;
}

PzSmartPtr<PzResBuf> saveOnePointAndText(const PzDbBlock1PtParameterImpl& impl,
                                         const PzDbBlockElement* element, const PzString& text) {
  PzSmartPtr<PzResBuf> chain = impl.PzDbBlock1PtParameterImpl::saveInstanceData(element);
  chain->append(PzResBuf::newRb(kInstanceTextItem, text));
  return chain;
}

} // namespace pzdyn
