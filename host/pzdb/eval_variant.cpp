// PzDbEvalVariant: a plain result buffer that owns its text (allocated and
// freed through pzutNewString and pzutRelRbValue). Copies duplicate the
// text, moves take it over; rbnext is never owned and never copied.
#include "pzdb/eval_variant.h"

#include <cwchar>

PZRX_DEFINE_MEMBERS(PzDbEvalVariant)

namespace {

PzDxfCode::Type kindOf(int code) {
  return PzDxfCode::_getType(code);
}

bool isRealKind(PzDxfCode::Type kind) {
  return kind == PzDxfCode::kDouble || kind == PzDxfCode::kAngle;
}

bool isShortKind(PzDxfCode::Type kind) {
  return kind == PzDxfCode::kInteger8 || kind == PzDxfCode::kInteger16 || kind == PzDxfCode::kBool;
}

const wchar_t* textOf(const resbuf& buffer) {
  return buffer.resval.rstring ? buffer.resval.rstring : L"";
}

// Equal values of two buffers of one type code, compared by its kind.
bool sameValue(const resbuf& a, const resbuf& b) {
  switch (kindOf(a.restype)) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    return std::wcscmp(textOf(a), textOf(b)) == 0;
  case PzDxfCode::kBool:
  case PzDxfCode::kInteger8:
  case PzDxfCode::kInteger16:
    return a.resval.rint == b.resval.rint;
  case PzDxfCode::kInteger32:
    return a.resval.rlong == b.resval.rlong;
  case PzDxfCode::kInteger64:
    return a.resval.rint64 == b.resval.rint64;
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    return a.resval.rreal == b.resval.rreal;
  case PzDxfCode::kPoint:
    return a.resval.rpoint[0] == b.resval.rpoint[0] && a.resval.rpoint[1] == b.resval.rpoint[1] &&
           a.resval.rpoint[2] == b.resval.rpoint[2];
  case PzDxfCode::kHandle:
  case PzDxfCode::kObjectId:
  case PzDxfCode::kSoftPointerId:
  case PzDxfCode::kHardPointerId:
  case PzDxfCode::kSoftOwnershipId:
  case PzDxfCode::kHardOwnershipId:
    return a.resval.rhandle == b.resval.rhandle;
  case PzDxfCode::kBinaryChunk:
  case PzDxfCode::kUnknown:
    break;
  }
  return true; // these kinds carry no value
}

} // namespace

PzDbEvalVariant::PzDbEvalVariant() : PzRxObject(), resbuf() {}

PzDbEvalVariant::PzDbEvalVariant(const PzDbEvalVariant& other) : PzRxObject(), resbuf() {
  assign(other);
}

PzDbEvalVariant::PzDbEvalVariant(PzDbEvalVariant&& other) noexcept : PzRxObject(), resbuf() {
  restype = other.restype;
  resval = other.resval;
  other.restype = static_cast<short>(kRbNone);
  other.resval = resbuf().resval;
}

PzDbEvalVariant::PzDbEvalVariant(double value) : PzDbEvalVariant() {
  *this = value;
}
PzDbEvalVariant::PzDbEvalVariant(short value) : PzDbEvalVariant() {
  *this = value;
}
PzDbEvalVariant::PzDbEvalVariant(std::int32_t value) : PzDbEvalVariant() {
  *this = value;
}
PzDbEvalVariant::PzDbEvalVariant(const PzString& value) : PzDbEvalVariant() {
  *this = value;
}
PzDbEvalVariant::PzDbEvalVariant(const wchar_t* value) : PzDbEvalVariant() {
  *this = PzString(value);
}
PzDbEvalVariant::PzDbEvalVariant(const PzGePoint3d& value) : PzDbEvalVariant() {
  *this = value;
}

PzDbEvalVariant::PzDbEvalVariant(const PzResBuf* value) : PzDbEvalVariant() {
  setFromResBuf(value);
}

PzDbEvalVariant::PzDbEvalVariant(const resbuf* value) : PzDbEvalVariant() {
  if (value)
    assign(*value);
}

PzDbEvalVariant::~PzDbEvalVariant() {
  pzutRelRbValue(this);
}

PzDbEvalVariant& PzDbEvalVariant::operator=(const PzDbEvalVariant& other) {
  assign(other);
  return *this;
}

PzDbEvalVariant& PzDbEvalVariant::operator=(PzDbEvalVariant&& other) noexcept {
  if (&other == this)
    return *this;
  pzutRelRbValue(this);
  restype = other.restype;
  resval = other.resval;
  other.restype = static_cast<short>(kRbNone);
  other.resval = resbuf().resval;
  return *this;
}

PzDbEvalVariant& PzDbEvalVariant::operator=(double value) {
  clear();
  restype = 40;
  resval.rreal = value;
  return *this;
}

PzDbEvalVariant& PzDbEvalVariant::operator=(short value) {
  clear();
  restype = 70;
  resval.rint = value;
  return *this;
}

PzDbEvalVariant& PzDbEvalVariant::operator=(std::int32_t value) {
  clear();
  restype = 90;
  resval.rlong = value;
  return *this;
}

PzDbEvalVariant& PzDbEvalVariant::operator=(const PzString& value) {
  wchar_t* text = pzutNewString(value.c_str());
  clear();
  restype = 1;
  resval.rstring = text;
  return *this;
}

PzDbEvalVariant& PzDbEvalVariant::operator=(const PzGePoint3d& value) {
  clear();
  restype = 11;
  resval.rpoint[0] = value.x;
  resval.rpoint[1] = value.y;
  resval.rpoint[2] = value.z;
  return *this;
}

bool PzDbEvalVariant::operator==(const PzDbEvalVariant& other) const {
  return restype == other.restype && sameValue(*this, other);
}

void PzDbEvalVariant::clear() {
  pzutRelRbValue(this);
}

Pzen::ErrorStatus PzDbEvalVariant::getValue(double& value) const {
  if (!isRealKind(getKind()))
    return Pzen::eInvalidInput;
  value = resval.rreal;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEvalVariant::getValue(short& value) const {
  if (!isShortKind(getKind()))
    return Pzen::eInvalidInput;
  value = resval.rint;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEvalVariant::getValue(std::int32_t& value) const {
  PzDxfCode::Type kind = getKind();
  if (isShortKind(kind))
    value = resval.rint;
  else if (kind == PzDxfCode::kInteger32)
    value = resval.rlong;
  else
    return Pzen::eInvalidInput;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEvalVariant::getValue(PzString& value) const {
  if (!PzDxfCode::isText(getKind()))
    return Pzen::eInvalidInput;
  value = PzString(textOf(*this));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEvalVariant::getValue(PzGePoint3d& value) const {
  if (getKind() != PzDxfCode::kPoint)
    return Pzen::eInvalidInput;
  value = PzGePoint3d(resval.rpoint[0], resval.rpoint[1], resval.rpoint[2]);
  return Pzen::eOk;
}

PzSmartPtr<PzResBuf> PzDbEvalVariant::toResBuf() const {
  if (isEmpty())
    return nullptr;
  return pzdbResBufFromRb(this);
}

void PzDbEvalVariant::setFromResBuf(const PzResBuf* value) {
  resbuf copy;
  if (value)
    (void)pzdbCopyPzRb(value, &copy); // a refused value leaves `copy` empty
  clear();
  restype = copy.restype;
  resval = copy.resval;
}

void PzDbEvalVariant::copyFrom(const PzRxObject* other) {
  if (const auto* source = dynamic_cast<const PzDbEvalVariant*>(other))
    *this = *source;
}

bool PzDbEvalVariant::isEqualTo(const PzRxObject* other) const {
  const auto* source = dynamic_cast<const PzDbEvalVariant*>(other);
  return source && *this == *source;
}

// Takes type and value of `other`, with a text of its own; safe when
// `other` is this variant.
void PzDbEvalVariant::assign(const resbuf& other) {
  if (&other == static_cast<const resbuf*>(this))
    return;
  resbuf copy;
  copy.restype = other.restype;
  copy.resval = other.resval;
  if (PzDxfCode::isText(kindOf(other.restype)))
    copy.resval.rstring = pzutNewString(other.resval.rstring);
  clear();
  restype = copy.restype;
  resval = copy.resval;
}
