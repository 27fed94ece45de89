// Property descriptors: copies, moves, equality, and the real variants that
// fill a descriptor's allowed values from a value list.
#include "framework/property_descriptor.h"

#include <utility>

PzDbBlkParamPropertyDescriptor::PzDbBlkParamPropertyDescriptor() = default;
PzDbBlkParamPropertyDescriptor::PzDbBlkParamPropertyDescriptor(
    const PzDbBlkParamPropertyDescriptor& other) = default;

PzDbBlkParamPropertyDescriptor::PzDbBlkParamPropertyDescriptor(
    PzDbBlkParamPropertyDescriptor&& other) noexcept
    : propertyName(std::move(other.propertyName)), connectionName(std::move(other.connectionName)),
      propertyType(other.propertyType), readOnly(other.readOnly), show(other.show),
      description(std::move(other.description)), hasValueList(other.hasValueList),
      unitsType(other.unitsType),
      allowedValues(std::exchange(other.allowedValues, PzArray<PzDbEvalVariant>())) {}

PzDbBlkParamPropertyDescriptor&
PzDbBlkParamPropertyDescriptor::operator=(const PzDbBlkParamPropertyDescriptor& other) = default;

PzDbBlkParamPropertyDescriptor&
PzDbBlkParamPropertyDescriptor::operator=(PzDbBlkParamPropertyDescriptor&& other) noexcept {
  if (this == &other)
    return *this;
  propertyName = std::move(other.propertyName);
  connectionName = std::move(other.connectionName);
  propertyType = other.propertyType;
  readOnly = other.readOnly;
  show = other.show;
  description = std::move(other.description);
  hasValueList = other.hasValueList;
  unitsType = other.unitsType;
  allowedValues = std::exchange(other.allowedValues, PzArray<PzDbEvalVariant>());
  return *this;
}

PzDbBlkParamPropertyDescriptor::~PzDbBlkParamPropertyDescriptor() = default;

bool PzDbBlkParamPropertyDescriptor::operator==(const PzDbBlkParamPropertyDescriptor& other) const {
  if (propertyName != other.propertyName || connectionName != other.connectionName ||
      propertyType != other.propertyType || readOnly != other.readOnly || show != other.show ||
      description != other.description || hasValueList != other.hasValueList ||
      unitsType != other.unitsType || allowedValues.length() != other.allowedValues.length())
    return false;
  for (int i = 0; i < allowedValues.length(); ++i)
    if (allowedValues[i] != other.allowedValues[i])
      return false;
  return true;
}

void appendRealVariants(const PzArray<double>& values, PzArray<PzDbEvalVariant>& out) {
  for (double value : values)
    out.append(PzDbEvalVariant(value));
}
