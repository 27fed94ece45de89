// PzValueEx: formatting a typed value as display text.
#include "pzdb/value_ex.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// Turns one stored result-buffer item into display text. Setting the value and setting the format
// are independent and may come in either order, since the format is kept as a decimal count that
// is consulted only when the text is made. The type of the item's group code then chooses how it
// is read and written.
constexpr int kMostDecimals = 17;

// A negative count picks the shortest text that reads back to the same double, so 2.5 gives "2.5";
// with 2 decimals it gives "2.50".
std::string realText(double value, int decimals) {
  char text[64];
  const auto result = decimals < 0 ? std::to_chars(text, text + sizeof text, value)
                                   : std::to_chars(text, text + sizeof text, value,
                                                   std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

} // namespace

void PzValueEx::setEx(const PzResBuf* value) {
  m_value = value ? value->copyItem() : nullptr;
}

void PzValueEx::setFormat(const PzString& format) {
  const std::string text = format.toUtf8();
  int decimals = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), decimals);
  // The number must span the entire text: "3" is taken, while "3 mm" stops early and an empty text
  // fails to parse, so both fall back to -1.
  const bool whole = error == std::errc() && end == text.data() + text.size() && !text.empty();
  m_decimals = whole && decimals >= 0 && decimals <= kMostDecimals ? decimals : -1;
}

PzString PzValueEx::formatEx(const PzDbDatabase*) const {
  if (!m_value)
    return PzString();
  switch (PzDxfCode::_getType(m_value->restype())) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    return m_value->getString();
  case PzDxfCode::kBool:
  case PzDxfCode::kInteger8:
  case PzDxfCode::kInteger16:
  case PzDxfCode::kInteger32:
  case PzDxfCode::kInteger64:
    return PzString::fromUtf8(std::to_string(m_value->getInt64()));
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    return PzString::fromUtf8(realText(m_value->getDouble(), m_decimals));
  case PzDxfCode::kPoint: {
    const PzGePoint3d p = m_value->getPoint3d();
    return PzString::fromUtf8(realText(p.x, m_decimals) + "," + realText(p.y, m_decimals) + "," +
                              realText(p.z, m_decimals));
  }
  case PzDxfCode::kHandle:
  case PzDxfCode::kObjectId:
  case PzDxfCode::kSoftPointerId:
  case PzDxfCode::kHardPointerId:
  case PzDxfCode::kSoftOwnershipId:
  case PzDxfCode::kHardOwnershipId: {
    char text[32];
    // Upper-case hex without leading zeros: 255 becomes "FF".
    std::snprintf(text, sizeof text, "%llX",
                  static_cast<unsigned long long>(m_value->getHandle().value()));
    return PzString::fromUtf8(text);
  }
  default:
    return PzString();
  }
}
