// Block elements: the public operations with their access checks, the
// implementation's base behaviour, the element's DWG and DXF data, the
// instance-data header and the class-name hash behind it.
#include "framework/block_element.h"

#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

// Public calls go to the implementation object, which holds the state; its base versions refuse
// connections, supply no values and accept evaluation and transforms without doing anything, so a
// concrete class overrides only what it supports. Filing goes through ElementData, a detached copy
// of the four filed fields that is read into and then copied back to the implementation. Instance
// data is a chain that opens with two hashes of the element's class name. Saving builds that
// header first, and loading must get past it before a subclass reads its own items.
PZDYN_DEFINE_MEMBERS(PzDbBlockElement, L"AcDbBlockElement", &PzDbEvalConnectable::desc, nullptr, 25,
                     55, pzdyn::ClassKind::kAbstract, nullptr, nullptr)

namespace {

// Used by both the DXF writer and the DXF reader below, so the marker looked for is the marker
// written.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockElement";

// 1.64300000667572: one unit in the last place below 1.643 rounded to single precision.
constexpr double kHashFactor = std::bit_cast<double>(std::uint64_t{0x3FFA49BA5FFFFFFF});
// The largest 32-bit signed integer: a remainder by it is smaller in magnitude, so the cast in
// reducedHash cannot overflow.
constexpr double kHashModulus = 2147483647.0;

// Multiplying before adding makes the position of a unit count, which is why the forward and
// backward runs over one name usually differ.
double hashStep(double h, char16_t unit) {
  // Two statements: the product is rounded to double before the unit is
  // added, so no fused multiply-add can form.
  const double product = h * kHashFactor;
  return product + static_cast<double>(unit);
}

// Units are unsigned, so h is not negative and the result lies in 0 to 2147483646. For example
// 2147483650.5 leaves the remainder 3.5, which truncates to 3.
std::int32_t reducedHash(double h) {
  // Converting infinity or NaN to an integer is undefined, so such a sum is caught first. Growing
  // by about 1.643 per unit, the sum passes the range of double after roughly 1,400 units and then
  // stays infinite.
  if (!std::isfinite(h))
    return 0;
  return static_cast<std::int32_t>(std::fmod(h, kHashModulus));
}

// The pair to write is chosen from the target version alone; the pair held in the implementation
// plays no part in it.
struct VersionPair {
  std::int32_t version;
  std::int32_t maintenanceVersion;
};

/// (25, 104) for a target DWG version up to 25, (27, 1) above.
VersionPair filedVersionFor(int dwgVersion) {
  if (dwgVersion <= PzDb::kDHL_1018)
    return {25, 104};
  return {27, 1};
}

// Loading requires both values to match, so two class names that share one hash are still told
// apart by the other.
struct ClassHashes {
  std::int32_t forward = 0;
  std::int32_t backward = 0;
};

/// Both hashes of the registered name of `element`'s class; those of the
/// empty name when there is no element or class.
ClassHashes classHashesOf(const PzDbBlockElement* element) {
  ClassHashes hashes;
  // isA answers the run-time class, so a concrete element is marked with its own class name and
  // not with that of this base.
  const PzRxClass* cls = element ? element->isA() : nullptr;
  pzdyn::classNameHash(cls ? cls->name().c_str() : L"", hashes.forward, hashes.backward);
  return hashes;
}

// The order of the four items is a contract with PzDbBlockElementImpl::loadInstanceData, which
// walks them by position: forward hash, backward hash, then two 16-bit items. The 33 and 1 are
// constants, not the element's saved version pair. A change here must be matched there, or saved
// chains are no longer recognised.
PzSmartPtr<PzResBuf> instanceDataHeader(const PzDbBlockElement* element) {
  const ClassHashes hashes = classHashesOf(element);
  return pzdbBuildChain(
      {PzResBuf::newRb(1071, hashes.forward), PzResBuf::newRb(1071, hashes.backward),
       PzResBuf::newRb(70, std::int16_t{33}), PzResBuf::newRb(70, std::int16_t{1})});
}

// Accepts null, so callers can pass the result of nextRb directly. The type is tested before the
// value is read, so an item of another type is never read as an integer.
bool isHashItem(const PzResBuf* item, std::int32_t hash) {
  return item && item->restype() == 1071 && item->getInt32() == hash;
}

// The element's section as filed: (string name)(int32 version)(int32
// maintenance version)(int32 spare); DXF 300, 98, 99 and 1071.
struct ElementData {
  // Starts from the implementation's present values, so a DXF section that lacks one of the codes
  // leaves that field as it was.
  explicit ElementData(const PzDbBlockElementImpl& impl)
      : name(impl.name), savedVersion(impl.savedVersion),
        savedMaintenanceVersion(impl.savedMaintenanceVersion), unk5(impl.unk5) {}
  // The version pair is stored as it was read, although the writers below file a pair chosen from
  // the target version.
  void copyInto(PzDbBlockElementImpl& impl) const {
    impl.name = name;
    impl.savedVersion = savedVersion;
    impl.savedMaintenanceVersion = savedMaintenanceVersion;
    impl.unk5 = unk5;
  }
  // DWG data carries no codes here, so each field is known only by its position. The order must
  // stay the same as in dwgOutFields.
  void readDwg(PzDbDwgFiler* filer) {
    name = filer->rdString();
    savedVersion = filer->rdInt32();
    savedMaintenanceVersion = filer->rdInt32();
    unk5 = filer->rdInt32();
  }
  // Items are told apart by code, so their order is free and a repeated code leaves the last
  // value. An unknown code changes nothing and still answers eOk, so it does not end the reading.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 98:
      savedVersion = wrap.rdInt32();
      break;
    case 99:
      savedMaintenanceVersion = wrap.rdInt32();
      break;
    case 300:
      name = wrap.rdString();
      break;
    case 1071:
      unk5 = wrap.rdInt32();
      break;
    default:
      break;
    }
    return Pzen::eOk;
  }

  PzString name;
  std::int32_t savedVersion;
  std::int32_t savedMaintenanceVersion;
  std::int32_t unk5;
};

} // namespace

namespace pzdyn {

// For the name "AB" (units 65 and 66) the forward run gives 65 * 1.643 + 66, about 172.8, filed as
// 172; the backward run gives 66 * 1.643 + 65, about 173.4, filed as 173.
void classNameHash(const wchar_t* name, std::int32_t& forwardHash, std::int32_t& backwardHash) {
  // Hashing UTF-16 units makes the result independent of the width of wchar_t. A character outside
  // the basic plane counts as two units, and the backward run meets its second half first.
  const std::u16string units = PzString(name).toUtf16();
  double h = 0.0;
  for (char16_t unit : units)
    h = hashStep(h, unit);
  forwardHash = reducedHash(h);
  // The second run starts again from zero, so it does not depend on the first.
  h = 0.0;
  for (auto it = units.rbegin(); it != units.rend(); ++it)
    h = hashStep(h, *it);
  backwardHash = reducedHash(h);
}

} // namespace pzdyn

// ---------------------------------------------------------------------------
// PzDbBlockElement

PzDbBlockElement::PzDbBlockElement(PzDbSystemInternals* impl) : PzDbEvalConnectable(impl) {}
PzDbBlockElement::~PzDbBlockElement() = default;

Pzen::ErrorStatus PzDbBlockElement::evaluate(const PzDbEvalContext* context) {
  assertWriteEnabled();
  // The implementation reports only success or failure. An element that does not override evaluate
  // succeeds, since the base answers true.
  return implOf<PzDbBlockElementImpl>(this)->evaluate(context) ? Pzen::eOk : Pzen::eFailed;
}

Pzen::ErrorStatus PzDbBlockElement::getConnectionNames(PzArray<PzString>& names) const {
  assertReadEnabled();
  implOf<PzDbBlockElementImpl>(this)->getConnectionNames(names);
  return Pzen::eOk;
}

bool PzDbBlockElement::hasConnectionNamed(const PzString& name) const {
  assertReadEnabled();
  return implOf<PzDbBlockElementImpl>(this)->hasConnectionNamed(name);
}

Pzen::ErrorStatus PzDbBlockElement::getConnectionType(const PzString& name,
                                                      PzDb::DwgDataType& type) const {
  assertReadEnabled();
  return implOf<PzDbBlockElementImpl>(this)->getConnectionType(name, type);
}

Pzen::ErrorStatus PzDbBlockElement::getConnectionValue(const PzString& name,
                                                       PzDbEvalVariant& value) const {
  assertReadEnabled();
  PzSmartPtr<PzResBuf> found = implOf<PzDbBlockElementImpl>(this)->getConnectionValue(name);
  // Cleared only after the lookup, so an error thrown by the lookup leaves the caller's variant
  // untouched.
  value.clear();
  if (!found)
    return Pzen::eUnknownConnection;
  (void)pzdbCopyPzRb(found.get(), &value);
  return Pzen::eOk;
}

PzSmartPtr<PzResBuf> PzDbBlockElement::getConnectionValue(const PzString& name) const {
  assertReadEnabled();
  return implOf<PzDbBlockElementImpl>(this)->getConnectionValue(name);
}

Pzen::ErrorStatus PzDbBlockElement::connectTo(const PzString& name, unsigned nodeId,
                                              const PzString& sourceName) {
  assertWriteEnabled();
  // The reason for a refusal is not passed on: an unknown name and an element without inputs both
  // end as eFailed.
  return implOf<PzDbBlockElementImpl>(this)->connectTo(name, nodeId, sourceName) ? Pzen::eOk
                                                                                 : Pzen::eFailed;
}

Pzen::ErrorStatus PzDbBlockElement::disconnectFrom(const PzString& name, unsigned nodeId,
                                                   const PzString& sourceName) {
  assertWriteEnabled();
  return implOf<PzDbBlockElementImpl>(this)->disconnectFrom(name, nodeId, sourceName)
             ? Pzen::eOk
             : Pzen::eFailed;
}

bool PzDbBlockElement::connectionAllowed(const PzString& name, unsigned nodeId,
                                         const PzString& otherName) const {
  assertReadEnabled();
  // Only a PzError from the query becomes a refusal; the access check above lies outside this
  // block.
  try {
    return implOf<PzDbBlockElementImpl>(this)->connectionAllowed(name, nodeId, otherName);
  } catch (const PzError&) {
    return false;
  }
}

Pzen::ErrorStatus PzDbBlockElement::getConnectedNames(const PzString& name, unsigned nodeId,
                                                      PzArray<PzString>& names) const {
  assertReadEnabled();
  return implOf<PzDbBlockElementImpl>(this)->getConnectedNames(name, nodeId, names) ? Pzen::eOk
                                                                                    : Pzen::eFailed;
}

Pzen::ErrorStatus PzDbBlockElement::getConnectedObjects(const PzString& name,
                                                        PzArray<unsigned>& nodeIds) const {
  assertReadEnabled();
  return implOf<PzDbBlockElementImpl>(this)->getConnectedObjects(name, nodeIds) ? Pzen::eOk
                                                                                : Pzen::eFailed;
}

PzString PzDbBlockElement::name() const {
  assertReadEnabled();
  return implOf<PzDbBlockElementImpl>(this)->name;
}

void PzDbBlockElement::setName(const PzString& name) {
  assertWriteEnabled();
  implOf<PzDbBlockElementImpl>(this)->name = name;
}

PzDb::MaintenanceReleaseVersion PzDbBlockElement::getInstanceMaintenanceVersion() const {
  return PzDb::kMReleaseUnknown;
}

PzDb::PzDbDwgVersion PzDbBlockElement::getInstanceVersion() const {
  return PzDb::kDHL_Unknown;
}

void PzDbBlockElement::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  implOf<PzDbBlockElementImpl>(this)->getStretchPoints(points);
}

void PzDbBlockElement::moveStretchPointsAt(const PzArray<int>& indices,
                                           const PzGeVector3d& offset) {
  assertWriteEnabled();
  implOf<PzDbBlockElementImpl>(this)->moveStretchPointsAt(indices, offset);
}

PzDbBlockElement::HistoryCompression PzDbBlockElement::historyCompression() const {
  // The implementation answers a plain int, and the cast does not check that it is a listed value.
  return static_cast<HistoryCompression>(implOf<PzDbBlockElementImpl>(this)->historyCompression());
}

bool PzDbBlockElement::historyRequired() const {
  return implOf<PzDbBlockElementImpl>(this)->historyRequired();
}

bool PzDbBlockElement::hasInstanceData() const {
  assertReadEnabled();
  return implOf<PzDbBlockElementImpl>(this)->hasInstanceData();
}

bool PzDbBlockElement::loadInstanceData(const PzResBuf* chain, bool keepDefinitionValues) {
  assertWriteEnabled();
  // The implementation advances the cursor by reference while it reads; this local copy takes the
  // movement, so the caller keeps its own pointer to the start of the chain.
  const PzResBuf* cursor = chain;
  return implOf<PzDbBlockElementImpl>(this)->loadInstanceData(this, cursor, keepDefinitionValues);
}

PzSmartPtr<PzResBuf> PzDbBlockElement::saveInstanceData() const {
  assertReadEnabled();
  // The public object is passed along because the header needs its run-time class, which the
  // implementation does not ask for itself.
  return implOf<PzDbBlockElementImpl>(this)->saveInstanceData(this);
}

void PzDbBlockElement::updateConnections() {
  implOf<PzDbBlockElementImpl>(this)->updateConnections();
}

bool PzDbBlockElement::isMemberOfCurrentVisibilitySet() const {
  return implOf<PzDbBlockElementImpl>(this)->memberOfCurrentVisibilitySet;
}

void PzDbBlockElement::setMemberOfCurrentVisibilitySet(bool member) {
  // The flag is not part of ElementData, so reading the element's section leaves it alone; a new
  // implementation starts with true.
  implOf<PzDbBlockElementImpl>(this)->memberOfCurrentVisibilitySet = member;
}

Pzen::ErrorStatus PzDbBlockElement::transformBy(const PzGeMatrix3d& matrix) {
  assertWriteEnabled();
  return implOf<PzDbBlockElementImpl>(this)->transformBy(matrix);
}

int PzDbBlockElement::getUnk5() const {
  assertReadEnabled();
  return implOf<PzDbBlockElementImpl>(this)->unk5;
}

void PzDbBlockElement::setUnk5(const int& value) {
  assertWriteEnabled();
  implOf<PzDbBlockElementImpl>(this)->unk5 = value;
}

// Filing: (string name)(int32 version)(int32 maintenance version)(int32
// spare) after the expression part; DXF section "AcDbBlockElement" with
// 300, 98, 99 and 1071.

Pzen::ErrorStatus PzDbBlockElement::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockElementImpl* impl = implOf<PzDbBlockElementImpl>(this);
  // The base part is written while the arguments are evaluated, so it precedes this section in the
  // stream, as dwgInFields expects.
  return pzdyn::writeDwgSection(PzDbEvalConnectable::dwgOutFields(filer), filer, [&] {
    // The pair follows the filer's target: an element holding the default 33 and 76 is filed as 25
    // and 104 for version 25.
    VersionPair pair = filedVersionFor(PzDbDwgFilerUtil::dwgVersion(filer));
    filer->wrString(impl->name);
    filer->wrInt32(pair.version);
    filer->wrInt32(pair.maintenanceVersion);
    filer->wrInt32(impl->unk5);
  });
}

Pzen::ErrorStatus PzDbBlockElement::dwgInFields(PzDbDwgFiler* filer) {
  // The element part is read whatever the parts before it answered, so it
  // does not take the base part's status as the classes below it do.
  (void)PzDbEvalConnectable::dwgInFields(filer);
  return pzdyn::readDwgSection<ElementData>(filer, *implOf<PzDbBlockElementImpl>(this));
}

Pzen::ErrorStatus PzDbBlockElement::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockElementImpl* impl = implOf<PzDbBlockElementImpl>(this);
  return pzdyn::writeDxfSection(PzDbEvalConnectable::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  // DXF filers write for the current DWG version.
                                  VersionPair pair = filedVersionFor(PzDb::kDHL_CURRENT);
                                  // The order of these items is free for readDxfItem, but the
                                  // codes must match its cases, or a value is dropped on reading.
                                  wrap.wrString(300, impl->name);
                                  wrap.wrInt32(98, pair.version);
                                  wrap.wrInt32(99, pair.maintenanceVersion);
                                  wrap.wrInt32(1071, impl->unk5);
                                });
}

Pzen::ErrorStatus PzDbBlockElement::dxfInFields(PzDbDxfFiler* filer) {
  // Unlike the DWG reader, this one hands the base part's status to the section helper. The base
  // part still runs first, since its items precede this section.
  return pzdyn::readDxfSection<ElementData>(PzDbEvalConnectable::dxfInFields(filer), filer,
                                            kSubclassMarker, *implOf<PzDbBlockElementImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockElementImpl

PzDbBlockElementImpl::PzDbBlockElementImpl() = default;
PzDbBlockElementImpl::~PzDbBlockElementImpl() = default;

// The base has no connections, so this and the following operations refuse; the public calls that
// answer a status turn that false into eFailed.
bool PzDbBlockElementImpl::connectionAllowed(const PzString&, unsigned, const PzString&) const {
  return false;
}
bool PzDbBlockElementImpl::connectTo(const PzString&, unsigned, const PzString&) {
  return false;
}
bool PzDbBlockElementImpl::disconnectFrom(const PzString&, unsigned, const PzString&) {
  return false;
}
bool PzDbBlockElementImpl::hasConnectionNamed(const PzString&) const {
  return false;
}
bool PzDbBlockElementImpl::getConnectedNames(const PzString&, unsigned, PzArray<PzString>&) const {
  return false;
}
bool PzDbBlockElementImpl::getConnectedObjects(const PzString&, PzArray<unsigned>&) const {
  return false;
}
// Adds nothing, and the public call still answers eOk, so an empty list is a normal result.
void PzDbBlockElementImpl::getConnectionNames(PzArray<PzString>&) const {}
Pzen::ErrorStatus PzDbBlockElementImpl::getConnectionType(const PzString&,
                                                          PzDb::DwgDataType&) const {
  return Pzen::eNotHandled;
}
PzSmartPtr<PzResBuf> PzDbBlockElementImpl::getConnectionValue(const PzString&) const {
  // The public overload that fills a variant turns this null into eUnknownConnection.
  return nullptr;
}
void PzDbBlockElementImpl::getStretchPoints(PzArray<PzGePoint3d>&) const {}
void PzDbBlockElementImpl::moveStretchPointsAt(const PzArray<int>&, const PzGeVector3d&) {}
int PzDbBlockElementImpl::historyCompression() const {
  return 0;
}
bool PzDbBlockElementImpl::historyRequired() const {
  return false;
}
bool PzDbBlockElementImpl::hasInstanceData() const {
  // Separate from saveInstanceData, which returns a header even for an element that answers false
  // here.
  return false;
}

// On false the cursor may already have moved past part of the header, so a subclass must stop
// there and not read on from it.
bool PzDbBlockElementImpl::loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                                            bool /*keepDefinitionValues*/) {
  const ClassHashes hashes = classHashesOf(element);
  // A null chain or one saved for another class fails here, before anything is taken.
  if (!isHashItem(cursor, hashes.forward))
    return false;
  cursor = cursor->nextRb();
  // The chain may end after the first hash; isHashItem then gets null and answers false.
  if (!isHashItem(cursor, hashes.backward))
    return false;
  // The two version items are present but not checked.
  for (int i = 0; i < 2; ++i) {
    // The cursor is on the backward hash at first, so the two passes land on the two version
    // items. A chain that ends early is refused.
    cursor = cursor->nextRb();
    if (!cursor)
      return false;
  }
  // Steps from the second version item to the fifth item of the chain. A chain of exactly the four
  // header items therefore answers false, even though its hashes match.
  cursor = cursor->nextRb();
  return cursor != nullptr;
}

PzSmartPtr<PzResBuf> PzDbBlockElementImpl::saveInstanceData(const PzDbBlockElement* element) const {
  return instanceDataHeader(element);
}

void PzDbBlockElementImpl::updateConnections() {}
bool PzDbBlockElementImpl::evaluate(const PzDbEvalContext*) {
  return true;
}
// Success with nothing changed, so an element without geometry does not fail a transform applied
// to it.
Pzen::ErrorStatus PzDbBlockElementImpl::transformBy(const PzGeMatrix3d&) {
  return Pzen::eOk;
}
bool PzDbBlockElementImpl::hasPendingChange() const {
  return false;
}
