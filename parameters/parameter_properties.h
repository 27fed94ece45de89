// What the concrete parameters share in offering their properties on a
// reference: the descriptors of a value snapped through a value set and of
// the "Origin" point, property values of the kind each property carries,
// and the grip nodes whose drags a parameter consumes. A value of another
// kind, or one that is no finite number, is refused before it reaches a
// parameter's points, so that a refused value changes nothing.
#pragma once

#include "framework/block_grip.h"
#include "framework/property_descriptor.h"
#include "framework/value_set.h"
#include "pzbase/geometry.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/resbuf.h"

#include <cstdint>
#include <optional>

class PzDbEvalGraph;

namespace pzdyn {

/// A real (40) property `name` carried by `connection`: hasValueList when
/// `valueSet` uses its value list, and then its values including
/// `includedValue` (sortedValueListIncluding) as the allowed values.
PZDYN_API PzDbBlkParamPropertyDescriptor valueSetDescriptor(const PzString& name,
                                                            const wchar_t* connection,
                                                            std::int32_t unitsType, bool readOnly,
                                                            bool show, const PzString& description,
                                                            const PzDbBlockParamValueSet& valueSet,
                                                            double includedValue);

/// The hidden "Origin" point property (11), carried by "Origin".
PZDYN_API PzDbBlkParamPropertyDescriptor originDescriptor(bool readOnly);

/// The DXF group codes a parameter files one of its value sets with: the
/// flags, the minimum (then maximum, increment and each listed value), the
/// count of the list and the marker that opens the group.
struct ValueSetCodes {
  std::int16_t flags, value, count, marker;
};

/// Reads the value set whose marker item the section reader has just
/// taken: the item is pushed back and the set reads its group (see
/// PzDbBlockParamValueSet::dxfInFieldsHelper). The set's status.
PZDYN_API Pzen::ErrorStatus readValueSetGroup(PzDbDxfFilerWrap& wrap,
                                              PzDbBlockParamValueSet& valueSet,
                                              const ValueSetCodes& codes);
/// Writes the value set's group with `codes`; the set's status.
PZDYN_API Pzen::ErrorStatus writeValueSetGroup(PzDbDxfFiler* filer,
                                               const PzDbBlockParamValueSet& valueSet,
                                               const ValueSetCodes& codes);

/// The number `item` holds (an integer, a bool or a real, whatever its group
/// code); nullopt for null, for a value of another kind and for a real that
/// is not finite.
PZDYN_API std::optional<double> finiteNumberOf(const PzResBuf* item);

/// The point `item` holds, whatever its group code; nullopt for null, for a
/// value of another kind and for a point with a coordinate that is not
/// finite.
PZDYN_API std::optional<PzGePoint3d> finitePointOf(const PzResBuf* item);

/// The node `gripId` of `graph` opened for write, which a drag needs to be
/// consumed; null for a null graph, for id 0 and for a node the graph does
/// not hold. A node of another class raises PzError_NotThatKindOfClass.
PZDYN_API PzSmartPtr<PzDbBlockGrip> draggedGripNode(PzDbEvalGraph* graph, unsigned gripId);

} // namespace pzdyn
