// PzDbEvalVariant: a plain result buffer that owns its text (allocated and
// freed through pzutNewString and pzutRelRbValue) and the plain chain of
// further items on rbnext (made by pzutNewRb, freed by pzutRelRb). Copies
// duplicate text and chain, moves take both over.
#include "pzdb/eval_variant.h"

#include <cwchar>

// Keeps one typed value inside the variant's own resbuf base, with further items on rbnext, and
// converts it to and from native types and counted buffers. The setters go through clear() and
// then write type code and value together, because the code later decides which union member is
// read and whether there is text to free. Copies pass through assign(), which duplicates before it
// releases, while moves transfer the pointers and empty the source. Readers check the kind of the
// code first and leave the caller's value alone when it does not fit.
PZRX_DEFINE_MEMBERS(PzDbEvalVariant)

namespace {

PzDxfCode::Type kindOf(int code) {
  return PzDxfCode::_getType(code);
}

// Angles share rreal with plain doubles, so both read back through getValue(double).
bool isRealKind(PzDxfCode::Type kind) {
  return kind == PzDxfCode::kDouble || kind == PzDxfCode::kAngle;
}

// Bools and 8-bit integers are held in rint like 16-bit ones, which is why the three kinds form
// one group.
bool isShortKind(PzDxfCode::Type kind) {
  return kind == PzDxfCode::kInteger8 || kind == PzDxfCode::kInteger16 || kind == PzDxfCode::kBool;
}

// A null text counts as an empty one, so a variant with a null rstring equals one holding L"" and
// wcscmp never receives null.
const wchar_t* textOf(const resbuf& buffer) {
  return buffer.resval.rstring ? buffer.resval.rstring : L"";
}

// Equal values of two buffers of one type code, compared by its kind.
bool sameValue(const resbuf& a, const resbuf& b) {
  // The caller has already found the type codes equal, so the kind of `a` serves for both. Reals
  // are compared without tolerance: 0.1 + 0.2 does not equal 0.3 here.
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

// Type and value of `source` into the empty buffer `target`, with a text
// of its own.
void copyItem(const resbuf& source, resbuf& target) {
  target.restype = source.restype;
  // This copies the whole union, text pointer included. For text kinds the pointer must then be
  // replaced, or two buffers would free the same string.
  target.resval = source.resval;
  if (PzDxfCode::isText(kindOf(source.restype)))
    target.resval.rstring = pzutNewString(source.resval.rstring);
}

// A copy of the plain chain `chain` (null for null).
resbuf* copyPlainChain(const resbuf* chain) {
  // Owns the first item, and through the rbnext links all later ones, so an exception halfway
  // through frees what has been built.
  PzPlainChain head;
  resbuf** tail = nullptr;
  for (; chain; chain = chain->rbnext) {
    resbuf* item = pzutNewRb();
    if (tail)
      *tail = item;
    else
      head.reset(item);
    // The item is linked into the chain before it is filled, so it already has an owner while its
    // text is being duplicated.
    copyItem(*chain, *item);
    tail = &item->rbnext;
  }
  return head.release();
}

} // namespace

PzDbEvalVariant::PzDbEvalVariant() : PzRxObject(), resbuf() {}

// The resbuf base starts out empty because assign() calls clear(), which must find nothing to free
// in a new object.
PzDbEvalVariant::PzDbEvalVariant(const PzDbEvalVariant& other) : PzRxObject(), resbuf() {
  assign(other, true);
}

PzDbEvalVariant::PzDbEvalVariant(PzDbEvalVariant&& other) noexcept : PzRxObject(), resbuf() {
  restype = other.restype;
  resval = other.resval;
  rbnext = other.rbnext;
  // The source must give up type, value and chain; otherwise its destructor would free the text
  // and items that now belong here.
  other.restype = static_cast<short>(kRbNone);
  other.resval = resbuf().resval;
  other.rbnext = nullptr;
}

// Delegating to the default constructor gives the assignment an empty variant to clear. It also
// makes the object count as constructed, so the destructor runs if the assignment throws.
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

// Only the first item is taken: items after `value` on rbnext are not copied, unlike in the copy
// constructor.
PzDbEvalVariant::PzDbEvalVariant(const resbuf* value) : PzDbEvalVariant() {
  if (value)
    assign(*value, false);
}

PzDbEvalVariant::~PzDbEvalVariant() {
  clear();
}

PzDbEvalVariant& PzDbEvalVariant::operator=(const PzDbEvalVariant& other) {
  assign(other, true);
  return *this;
}

PzDbEvalVariant& PzDbEvalVariant::operator=(PzDbEvalVariant&& other) noexcept {
  // Without this test clear() would free the very text and chain about to be taken over.
  if (&other == this)
    return *this;
  clear();
  restype = other.restype;
  resval = other.resval;
  rbnext = other.rbnext;
  other.restype = static_cast<short>(kRbNone);
  other.resval = resbuf().resval;
  other.rbnext = nullptr;
  return *this;
}

PzDbEvalVariant& PzDbEvalVariant::operator=(double value) {
  // The old value has to go while restype still describes it; writing 40 first would hide an old
  // text from the release.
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
  // The new text is allocated before the old one is released, so an exception from the allocation
  // would leave the variant as it was.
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
  const resbuf* a = this;
  const resbuf* b = &other;
  // The loop ends when either chain runs out, and the variants are equal only if both ended
  // together. Chains of two and three items whose first two match therefore differ.
  for (; a && b; a = a->rbnext, b = b->rbnext)
    if (a->restype != b->restype || !sameValue(*a, *b))
      return false;
  return !a && !b;
}

void PzDbEvalVariant::clear() {
  // The further items go first and the link is nulled, so a second clear() or the destructor does
  // not release them again.
  pzutRelRb(rbnext);
  rbnext = nullptr;
  pzutRelRbValue(this);
}

Pzen::ErrorStatus PzDbEvalVariant::getValue(double& value) const {
  if (!isRealKind(getKind()))
    return Pzen::eInvalidInput;
  value = resval.rreal;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEvalVariant::getValue(short& value) const {
  // A 32-bit value is refused rather than narrowed: a variant assigned std::int32_t 5 has type 90
  // and answers eInvalidInput here, though it reads well as std::int32_t.
  if (!isShortKind(getKind()))
    return Pzen::eInvalidInput;
  value = resval.rint;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEvalVariant::getValue(std::int32_t& value) const {
  PzDxfCode::Type kind = getKind();
  // The kind picks the union member: the short kinds live in rint and widen without loss, the
  // 32-bit kind lives in rlong.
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
  // Looks at the first item alone, so a variant with an empty first item answers null even when
  // further items follow. toResBufChain() covers that case.
  if (isEmpty())
    return nullptr;
  return pzdbResBufFromRb(this);
}

void PzDbEvalVariant::setFromResBuf(const PzResBuf* value) {
  // The plain buffer does not free its text, so after clear() the pointer can simply be handed to
  // the variant, which becomes its owner.
  resbuf copy;
  if (value)
    (void)pzdbCopyPzRb(value, &copy); // a refused value leaves `copy` empty
  clear();
  restype = copy.restype;
  resval = copy.resval;
}

PzSmartPtr<PzResBuf> PzDbEvalVariant::toResBufChain() const {
  if (itemCount() == 0)
    return nullptr;
  return pzdbResBufFromRb(this, true);
}

void PzDbEvalVariant::setFromResBufChain(const PzResBuf* chain) {
  // Built aside and moved in at the end, so this variant keeps its old items until the new chain
  // is complete. The constructor takes the first item, and the loop starts at the second.
  PzDbEvalVariant result(chain);
  resbuf** tail = &result.rbnext;
  for (const PzResBuf* item = chain ? chain->nextRb() : nullptr; item; item = item->nextRb()) {
    *tail = pzutNewRb();             // owned by `result` before it is filled
    (void)pzdbCopyPzRb(item, *tail); // a refused item stays empty
    tail = &(*tail)->rbnext;
  }
  *this = std::move(result);
}

int PzDbEvalVariant::itemCount() const {
  // An empty first item still counts when others follow it: an empty value with one further item
  // gives 2, keeping positions in the chain stable.
  if (isEmpty() && !rbnext)
    return 0;
  int count = 1;
  for (const resbuf* item = rbnext; item; item = item->rbnext)
    ++count;
  return count;
}

void PzDbEvalVariant::copyFrom(const PzRxObject* other) {
  // Null or an object of another class leaves the variant unchanged, and no error is reported.
  if (const auto* source = dynamic_cast<const PzDbEvalVariant*>(other))
    *this = *source;
}

bool PzDbEvalVariant::isEqualTo(const PzRxObject* other) const {
  const auto* source = dynamic_cast<const PzDbEvalVariant*>(other);
  return source && *this == *source;
}

// Takes type and value of `other`, with a text of its own, and with
// `withChain` a copy of the items after it; safe when `other` is this
// variant.
void PzDbEvalVariant::assign(const resbuf& other, bool withChain) {
  if (&other == static_cast<const resbuf*>(this))
    return;
  // Chain and value are both duplicated before clear(), so a failed copy leaves the variant
  // intact. The holder frees the new chain if copying the value then throws.
  PzPlainChain chain(withChain ? copyPlainChain(other.rbnext) : nullptr);
  resbuf copy;
  copyItem(other, copy);
  clear();
  restype = copy.restype;
  resval = copy.resval;
  rbnext = chain.release();
}
