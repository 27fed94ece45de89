// Reset and conversion to a static block: the two operations that end a
// reference's life as a dynamic block reference. PzDbDynBlockReference's
// resetBlock puts the reference back on its definition and drops its
// representation storage; convertToStaticBlock turns it into an ordinary
// reference of a block record that carries no dynamic identity. Both
// members are defined in static_conversion.cpp with the helpers declared
// here.
#pragma once

#include "framework/export.h"
#include "pzdb/block_reference.h"

namespace pzdyn {

/// The conversion of a reference that is not dynamic: a new block record
/// `name` in the reference's drawing receives deep copies of the entities
/// of the block the reference shows, and the reference is pointed at it.
/// False (nothing changed) without a drawing or when a record `name` is
/// there already. PzError when the reference or its block does not open.
PZDYN_API bool cloneBlockUnderName(const PzDbObjectId& referenceId, const PzString& name);

/// Takes "AcDbBlockRepresentation" out of the reference's extension
/// dictionary and erases it with what it owns, releases the extension
/// dictionary (the host drops it when it is empty) and drops the context
/// cached on the reference. The reference must be open for write.
PZDYN_API void removeRepresentationStorage(PzDbBlockReference* reference);

} // namespace pzdyn
