// Property descriptors: PzDbBlkParamPropertyDescriptor describes one property
// a parameter offers on a dynamic block reference (its name, the connection
// that carries its value, its type, flags, description and allowed values).
// Parameters fill arrays of them when asked for their property descriptions;
// the reference-property API builds its property list from them.
#pragma once

#include "framework/export.h"
#include "pzbase/array.h"
#include "pzbase/string.h"
#include "pzdb/eval_variant.h"

#include <cstdint>

class PZDYN_API PzDbBlkParamPropertyDescriptor {
public:
  /// Units of a property's value.
  enum UnitsType : std::int32_t { kNoUnits = 0, kAngular = 1, kDistance = 2, kUserUnits = 3 };

  PzDbBlkParamPropertyDescriptor();
  PzDbBlkParamPropertyDescriptor(const PzDbBlkParamPropertyDescriptor& other);
  /// Takes over the allowed values; `other` keeps an empty list.
  PzDbBlkParamPropertyDescriptor(PzDbBlkParamPropertyDescriptor&& other) noexcept;
  PzDbBlkParamPropertyDescriptor& operator=(const PzDbBlkParamPropertyDescriptor& other);
  PzDbBlkParamPropertyDescriptor& operator=(PzDbBlkParamPropertyDescriptor&& other) noexcept;
  ~PzDbBlkParamPropertyDescriptor();

  /// Equal names, type, flags, description (texts exactly), units and
  /// allowed values (same length, no pair at one index unequal).
  bool operator==(const PzDbBlkParamPropertyDescriptor& other) const;
  bool operator!=(const PzDbBlkParamPropertyDescriptor& other) const { return !(*this == other); }

  PzString propertyName;
  /// The parameter connection whose value is the property's value.
  PzString connectionName;
  /// Group code of the value's type; -9999 while unset.
  std::int32_t propertyType = -9999;
  bool readOnly = false;
  bool show = false;
  PzString description;
  bool hasValueList = false;
  std::int32_t unitsType = kNoUnits;
  PzArray<PzDbEvalVariant> allowedValues;
};

namespace pzdyn {

/// Appends each value, in order, to `out` as a real variant (type 40).
PZDYN_API void appendRealVariants(const PzArray<double>& values, PzArray<PzDbEvalVariant>& out);

} // namespace pzdyn
