// Instance data of the one-point parameters whose value is a text (the
// visibility parameter's current state, the lookup parameter's string): the
// one-point items, then one text item (group 1).
#pragma once

#include "parameters/one_point_parameter.h"

namespace pzdyn {

/// The group code of the text item.
inline constexpr int kInstanceTextItem = 1;

/// Takes the one-point items into `impl` (see
/// PzDbBlock1PtParameterImpl::loadInstanceData) and gives the text of the
/// item that follows them; `cursor` then stands after it. False, and
/// `impl`'s points as they were, without the one-point items or without a
/// text item after them.
PZDYN_API bool loadOnePointAndText(PzDbBlock1PtParameterImpl& impl, PzDbBlockElement* element,
                                   const PzResBuf*& cursor, bool keepDefinitionValues,
                                   PzString& text);

/// `impl`'s one-point chain with the text item appended.
PZDYN_API PzSmartPtr<PzResBuf> saveOnePointAndText(const PzDbBlock1PtParameterImpl& impl,
                                                   const PzDbBlockElement* element,
                                                   const PzString& text);

} // namespace pzdyn
