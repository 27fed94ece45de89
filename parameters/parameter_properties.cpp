// What the concrete parameters share in offering their properties:
// descriptors, numbers and points of property values, and the grip nodes
// of drags.
#include "parameters/parameter_properties.h"

#include "framework/eval_context.h"

#include <cmath>
#include <cstdint>
#include <variant>

namespace pzdyn {

// Builds property descriptors and filters the values that come back for them. The descriptor
// functions fill a fresh descriptor and leave unnamed fields at their defaults; allowed values are
// added here only when the value set uses its list. The value set functions translate a
// ValueSetCodes record into the argument order of the set's own DXF helpers. The number and point
// readers check the kind of value before its finiteness and answer nullopt instead of raising,
// while draggedGripNode raises for a node of the wrong class.
PzDbBlkParamPropertyDescriptor valueSetDescriptor(const PzString& name, const wchar_t* connection,
                                                  std::int32_t unitsType, bool readOnly, bool show,
                                                  const PzString& description,
                                                  const PzDbBlockParamValueSet& valueSet,
                                                  double includedValue) {
  PzDbBlkParamPropertyDescriptor descriptor;
  descriptor.propertyName = name;
  descriptor.connectionName = connection;
  descriptor.propertyType = 40;
  descriptor.readOnly = readOnly;
  descriptor.show = show;
  descriptor.description = description;
  descriptor.hasValueList = valueSet.useValueList();
  descriptor.unitsType = unitsType;
  if (descriptor.hasValueList)
    appendRealVariants(valueSet.sortedValueListIncluding(includedValue), descriptor.allowedValues);
  return descriptor;
}

// The show flag is not touched, so it keeps the descriptor's default.
PzDbBlkParamPropertyDescriptor originDescriptor(bool readOnly) {
  PzDbBlkParamPropertyDescriptor descriptor;
  descriptor.propertyName = L"Origin";
  descriptor.connectionName = L"Origin";
  descriptor.propertyType = 11;
  descriptor.readOnly = readOnly;
  return descriptor;
}

Pzen::ErrorStatus readValueSetGroup(PzDbDxfFilerWrap& wrap, PzDbBlockParamValueSet& valueSet,
                                    const ValueSetCodes& codes) {
  wrap.pushBackItem();
  return valueSet.dxfInFieldsHelper(wrap.filer(), codes.flags, codes.value, codes.count,
                                    codes.marker);
}

Pzen::ErrorStatus writeValueSetGroup(PzDbDxfFiler* filer, const PzDbBlockParamValueSet& valueSet,
                                     const ValueSetCodes& codes) {
  return valueSet.dxfOutFieldsHelper(filer, codes.flags, codes.value, codes.count, codes.marker);
}

std::optional<double> finiteNumberOf(const PzResBuf* item) {
  if (!item)
    return std::nullopt;
  // The kind is taken from the stored value, not from the group code, and is settled before
  // getDouble is called. A 16-bit 5 passes as 5.0, while a text "5" gives nullopt.
  const PzResBuf::Value& value = item->value();
  const bool isNumber =
      std::holds_alternative<bool>(value) || std::holds_alternative<std::int8_t>(value) ||
      std::holds_alternative<std::int16_t>(value) || std::holds_alternative<std::int32_t>(value) ||
      std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value);
  if (!isNumber)
    return std::nullopt;
  const double number = item->getDouble();
  if (!std::isfinite(number))
    return std::nullopt;
  return number;
}

std::optional<PzGePoint3d> finitePointOf(const PzResBuf* item) {
  if (!item)
    return std::nullopt;
  const PzGePoint3d* point = std::get_if<PzGePoint3d>(&item->value());
  // One bad coordinate refuses the whole point, z included, so no caller receives a half-valid
  // point.
  if (!point || !std::isfinite(point->x) || !std::isfinite(point->y) || !std::isfinite(point->z))
    return std::nullopt;
  return *point;
}

PzSmartPtr<PzDbBlockGrip> draggedGripNode(PzDbEvalGraph* graph, unsigned gripId) {
  if (!graph || gripId == 0)
    return nullptr;
  PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph).getNode(gripId, PzDb::kForWrite);
  if (!node)
    return nullptr;
  // A missing node is an ordinary null answer, but an id that names some other kind of node is
  // raised as an error so that it does not pass for "no grip".
  PzDbBlockGrip* grip = PzDbBlockGrip::cast(node.get());
  if (!grip)
    throw PzError_NotThatKindOfClass(node->isA(), PzDbBlockGrip::desc());
  return PzSmartPtr<PzDbBlockGrip>(grip);
}

} // namespace pzdyn
