// Typed values: DWG and DXF filing, equality and ordering.
#include "parameters/typed_value.h"

#include "framework/value_set.h"

#include <cmath>

namespace pzdyn {

namespace {

// The bound used by equality only, for numbers and for each coordinate of a point. typedValueLess
// compares exactly.
constexpr double kEqualTolerance = 1e-10;
constexpr int kTypeItem = 170;

// Reads through the pointer, so callers rule out null first, as rankOf does.
PzDxfCode::Type kindOf(const PzResBuf* value) {
  return PzDxfCode::_getType(value->restype());
}

/// Texts in comparisons and ordering: names and strings, not layer names.
bool isComparedText(PzDxfCode::Type kind) {
  // A layer name is filed through text() like these two but ranks as kOther, so it never equals a
  // plain string with the same text.
  return kind == PzDxfCode::kName || kind == PzDxfCode::kString;
}

bool isNumeric(PzDxfCode::Type kind) {
  // These kinds must stay the ones typedValueAsDouble converts: a kind listed here alone would
  // compare as 0.0 in numberOf. Flags and angles are left out and rank as kOther.
  return kind == PzDxfCode::kInteger8 || kind == PzDxfCode::kInteger16 ||
         kind == PzDxfCode::kInteger32 || kind == PzDxfCode::kDouble ||
         kind == PzDxfCode::kInteger64;
}

double numberOf(const PzResBuf* value) {
  // The result of the conversion can be dropped because callers pass only values ranked kNumber,
  // for which it succeeds.
  double x = 0.0;
  (void)typedValueAsDouble(value, kindOf(value), x);
  return x;
}

/// The value as its kind files it, through `io`'s read or write of each kind.
template <class Io> void fileValueByKind(PzDxfCode::Type kind, Io&& io) {
  // DWG and DXF filing and the group lookup share this one switch, so writers and readers agree on
  // how a kind is stored. An `io` must offer all eight members, even those a given kind does not
  // reach.
  switch (kind) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    io.text();
    break;
  case PzDxfCode::kBool:
    io.flag();
    break;
  case PzDxfCode::kInteger8:
    io.int8();
    break;
  case PzDxfCode::kInteger16:
    io.int16();
    break;
  case PzDxfCode::kInteger32:
    io.int32();
    break;
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    io.real();
    break;
  case PzDxfCode::kPoint:
    io.point();
    break;
  case PzDxfCode::kInteger64:
    io.int64();
    break;
  // No call at all, so only the type code stands in the data. The readers pass through the same
  // case and stay in step.
  default:
    break;
  }
}

/// Reads the value of `value`'s kind from `source`, a DWG or a DXF filer:
/// both read each kind through a reader of the same name.
template <class Source> struct ValueReader {
  Source* source;
  PzResBuf* value;
  void text() { value->setString(source->rdString()); }
  void flag() { value->setBool(source->rdBool()); }
  void int8() { value->setInt8(source->rdInt8()); }
  void int16() { value->setInt16(source->rdInt16()); }
  void int32() { value->setInt32(source->rdInt32()); }
  void int64() { value->setInt64(source->rdInt64()); }
  void real() { value->setDouble(source->rdDouble()); }
  void point() { value->setPoint3d(source->rdPoint3d()); }
};

template <class Source> void readValueByKind(Source* source, PzResBuf* value) {
  // The kind comes from `value` itself, so it must already have been created with the type code
  // read from the data.
  fileValueByKind(kindOf(value), ValueReader<Source>{source, value});
}

/// Ranks of the ordering: absent, numbers, texts, the other kinds.
enum class Rank { kAbsent, kNumber, kText, kOther };

Rank rankOf(const PzResBuf* value) {
  // Narrower than isAbsentTypedValue: only null counts as absent here, and an empty type-1 text
  // ranks as kText.
  if (!value)
    return Rank::kAbsent;
  const PzDxfCode::Type kind = kindOf(value);
  if (isNumeric(kind))
    return Rank::kNumber;
  return isComparedText(kind) ? Rank::kText : Rank::kOther;
}

bool pointsEqual(const PzGePoint3d& a, const PzGePoint3d& b) {
  return equalWithTolerance(a.x, b.x, kEqualTolerance) &&
         equalWithTolerance(a.y, b.y, kEqualTolerance) &&
         equalWithTolerance(a.z, b.z, kEqualTolerance);
}

} // namespace

bool isAbsentTypedValue(const PzResBuf* value) {
  // Null is tested first because the other tests read through the pointer. An empty text of a code
  // other than 1 still counts as present.
  return !value || value->restype() == kAbsentTypedValue ||
         (value->restype() == 1 && value->getString().isEmpty());
}

// ---------------------------------------------------------------------------
// DWG

void dwgOutTypedValue(PzDbDwgFiler* filer, const PzResBuf* value) {
  if (!filer)
    return;
  if (isAbsentTypedValue(value)) {
    filer->wrInt16(kAbsentTypedValue);
    return;
  }
  // The code goes first, since the reader needs it to choose how to read what follows.
  filer->wrInt16(static_cast<std::int16_t>(value->restype()));
  struct Writer {
    PzDbDwgFiler* filer;
    const PzResBuf* value;
    void text() { filer->wrString(value->getString()); }
    void flag() { filer->wrBool(value->getBool()); }
    void int8() { filer->wrInt8(value->getInt8()); }
    void int16() { filer->wrInt16(value->getInt16()); }
    void int32() { filer->wrInt32(value->getInt32()); }
    void int64() { filer->wrInt64(value->getInt64()); }
    void real() { filer->wrDouble(value->getDouble()); }
    void point() { filer->wrPoint3d(value->getPoint3d()); }
  };
  fileValueByKind(kindOf(value), Writer{filer, value});
}

PzSmartPtr<PzResBuf> dwgInTypedValue(PzDbDwgFiler* filer) {
  const int type = filer->rdInt16();
  // The status is tested too, so that no value is made from a code that failed to read. Null
  // therefore means absent or failed, and the filer's status tells which.
  if (type == kAbsentTypedValue || filer->filerStatus() != Pzen::eOk)
    return nullptr;
  PzSmartPtr<PzResBuf> value = PzResBuf::newRb(type);
  readValueByKind(filer, value.get());
  return value;
}

// ---------------------------------------------------------------------------
// DXF

int dxfValueGroupOf(int typeCode) {
  // Stays 0 when fileValueByKind calls no member, which is how callers recognise a kind without a
  // value item.
  int group = 0;
  struct Groups {
    // A reference, because the switch returns nothing and the chosen group has to reach the local
    // variable. Type 40, a real, ends in real() and gives 140.
    int& group;
    void text() { group = 300; }
    void flag() { group = 290; }
    void int8() { group = 280; }
    void int16() { group = 171; }
    void int32() { group = 190; }
    void int64() { group = 160; }
    void real() { group = 140; }
    void point() { group = 10; }
  };
  fileValueByKind(PzDxfCode::_getType(typeCode), Groups{group});
  return group;
}

void dxfOutTypedValue(PzDbDxfFilerWrap* filer, const PzResBuf* value) {
  if (isAbsentTypedValue(value)) {
    filer->wrInt16(kTypeItem, kAbsentTypedValue);
    return;
  }
  filer->wrInt16(kTypeItem, static_cast<std::int16_t>(value->restype()));
  // The value goes out under its kind's group, not its own code: a point of type 11 files as 170
  // with 11, then as a group 10 item. Only the 170 item keeps the exact code.
  const int group = dxfValueGroupOf(value->restype());
  struct Writer {
    PzDbDxfFilerWrap* filer;
    const PzResBuf* value;
    int group;
    void text() { filer->wrString(group, value->getString()); }
    void flag() { filer->wrBool(group, value->getBool()); }
    void int8() { filer->wrInt8(group, value->getInt8()); }
    void int16() { filer->wrInt16(group, value->getInt16()); }
    void int32() { filer->wrInt32(group, value->getInt32()); }
    void int64() { filer->wrInt64(group, value->getInt64()); }
    void real() { filer->wrDouble(group, value->getDouble()); }
    void point() { filer->wrPoint3d(group, value->getPoint3d()); }
  };
  fileValueByKind(kindOf(value), Writer{filer, value, group});
}

PzSmartPtr<PzResBuf> dxfInTypedValue(PzDbDxfFilerWrap* filer) {
  const int type = filer->rdInt16();
  if (type == kAbsentTypedValue || filer->filer()->filerStatus() != Pzen::eOk)
    return nullptr;
  PzSmartPtr<PzResBuf> value = PzResBuf::newRb(type);
  const int group = dxfValueGroupOf(type);
  // Returns before nextItem, so the item that follows is left for the caller.
  if (group == 0)
    return value;
  // The end is tested first, so that no item beyond this subclass is taken.
  if (filer->atSubclassEnd() || filer->nextItem() != group) {
    filer->filer()->setFilerStatus(Pzen::eBadDxfData);
    return nullptr;
  }
  readValueByKind(filer->filer(), value.get());
  // A value that did not read whole is dropped here, while dwgInTypedValue leaves that test to its
  // caller.
  return filer->filer()->filerStatus() == Pzen::eOk ? value : nullptr;
}

// ---------------------------------------------------------------------------
// Comparison

bool typedValueAsDouble(const PzResBuf* value, int kind, double& out) {
  if (!value)
    return false;
  switch (kind) {
  case PzDxfCode::kInteger8:
    out = value->getInt8();
    return true;
  case PzDxfCode::kInteger16:
    out = value->getInt16();
    return true;
  case PzDxfCode::kInteger32:
    out = value->getInt32();
    return true;
  case PzDxfCode::kDouble:
    out = value->getDouble();
    return true;
  case PzDxfCode::kInteger64:
    // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992, so neighbours of
    // that size can compare equal.
    out = static_cast<double>(value->getInt64());
    return true;
  default:
    return false;
  }
}

bool typedValuesEqual(const PzResBuf* a, const PzResBuf* b) {
  // Comparing ranks before type codes lets a 16-bit 5 equal a real 5.0, and a name equal a string
  // with the same text.
  const Rank rank = rankOf(a);
  if (rank != rankOf(b))
    return false;
  switch (rank) {
  case Rank::kAbsent:
    return true;
  case Rank::kNumber:
    return equalWithTolerance(numberOf(a), numberOf(b), kEqualTolerance);
  case Rank::kText:
    return a->getString() == b->getString();
  case Rank::kOther:
    break;
  }
  // From here the code matters: a point of type 10 never equals one of type 11, even at the same
  // place.
  if (a->restype() != b->restype())
    return false;
  if (kindOf(a) == PzDxfCode::kPoint)
    return pointsEqual(a->getPoint3d(), b->getPoint3d());
  return a->value() == b->value();
}

bool typedValueLess(const PzResBuf* a, const PzResBuf* b) {
  const Rank rankA = rankOf(a);
  const Rank rankB = rankOf(b);
  if (rankA != rankB)
    return rankA < rankB;
  switch (rankA) {
  case Rank::kAbsent:
    // Two absent values tie; answering true would put each before the other.
    return false;
  case Rank::kNumber: {
    const double x = numberOf(a);
    const double y = numberOf(b);
    // Plain < is false both ways for NaN, which would make it tie with every number. Here a number
    // precedes NaN, and NaN precedes nothing, another NaN included.
    if (std::isnan(x) || std::isnan(y))
      return !std::isnan(x);
    // No tolerance, since ties must carry over: 0 would tie with 0.8e-10 and that with 1.6e-10,
    // yet 0 and 1.6e-10 would not tie.
    return x < y;
  }
  case Rank::kText:
    return a->getString() < b->getString();
  case Rank::kOther:
    break;
  }
  // Values of one code tie even when their contents differ, so a tie here does not mean
  // typedValuesEqual.
  return a->restype() < b->restype();
}

} // namespace pzdyn
