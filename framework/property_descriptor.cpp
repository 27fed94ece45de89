// Property descriptors: equality, and the real variants that fill a
// descriptor's allowed values from a value list.
#include "framework/property_descriptor.h"

// Copies, moves and destroys descriptors member by member, compares two of them, and turns plain
// doubles into the variants an allowed-values list holds. The comparison settles the single fields
// and the list lengths before it looks at any list entry.
PzDbBlkParamPropertyDescriptor::PzDbBlkParamPropertyDescriptor() = default;
PzDbBlkParamPropertyDescriptor::PzDbBlkParamPropertyDescriptor(
    const PzDbBlkParamPropertyDescriptor& other) = default;

PzDbBlkParamPropertyDescriptor::PzDbBlkParamPropertyDescriptor(
    PzDbBlkParamPropertyDescriptor&& other) noexcept = default;

PzDbBlkParamPropertyDescriptor&
PzDbBlkParamPropertyDescriptor::operator=(const PzDbBlkParamPropertyDescriptor& other) = default;

PzDbBlkParamPropertyDescriptor& PzDbBlkParamPropertyDescriptor::operator=(
    PzDbBlkParamPropertyDescriptor&& other) noexcept = default;

PzDbBlkParamPropertyDescriptor::~PzDbBlkParamPropertyDescriptor() = default;

bool PzDbBlkParamPropertyDescriptor::operator==(const PzDbBlkParamPropertyDescriptor& other) const {
  // Equal lengths are established here because the loop below indexes both lists with one counter.
  if (propertyName != other.propertyName || connectionName != other.connectionName ||
      propertyType != other.propertyType || readOnly != other.readOnly || show != other.show ||
      description != other.description || hasValueList != other.hasValueList ||
      unitsType != other.unitsType || allowedValues.length() != other.allowedValues.length())
    return false;
  // Position counts: 1.0, 2.0 against 2.0, 1.0 fails at index 0. Two empty lists skip the loop and
  // compare equal.
  for (int i = 0; i < allowedValues.length(); ++i)
    if (allowedValues[i] != other.allowedValues[i])
      return false;
  return true;
}

namespace pzdyn {

// Entries already in `out` stay in front, and no descriptor's `hasValueList` is touched; that flag
// is the caller's to set.
void appendRealVariants(const PzArray<double>& values, PzArray<PzDbEvalVariant>& out) {
  for (double value : values)
    out.append(PzDbEvalVariant(value));
}

} // namespace pzdyn
