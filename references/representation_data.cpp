// The representation data, the purge preventer and the proxy node:
// construction, registration and the filing of the two data classes.
#include "references/representation_data.h"

#include "framework/section_reader.h"
#include "pzbase/registry.h"
#include "pzdb/dwg_filer.h"
#include "references/module.h"

// Registers three database classes and moves a version and a block record id between their objects
// and DWG or DXF filers. Reading goes through a section struct that is seeded from the
// implementation, filled by the filer and copied back; writing takes the implementation's fields
// directly. The purge preventer shares the base's implementation fields and DWG section, but skips
// that section for the purge filer and, in DXF, works the id out from its ownership chain. The
// proxy node adds only constructors and a destructor to its expression base.
PZDYN_DEFINE_MEMBERS(PzDbBlockRepresentationData, L"AcDbBlockRepresentationData", &PzDbObject::desc,
                     nullptr, 25, 58, pzdyn::ClassKind::kConcrete, L"ACDB_BLOCKREPRESENTATION_DATA",
                     &PzDbBlockRepresentationDataObject::pseudoConstructor)
PZDYN_DEFINE_MEMBERS(PzDbDynamicBlockPurgePreventer, L"AcDbDynamicBlockPurgePreventer",
                     &PzDbBlockRepresentationData::desc, nullptr, 25, 61,
                     pzdyn::ClassKind::kConcrete, L"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
                     &PzDbDynamicBlockPurgePreventerObject::pseudoConstructor)
PZDYN_DEFINE_MEMBERS(PzDbDynamicBlockProxyNode, L"AcDbDynamicBlockProxyNode", &PzDbEvalExpr::desc,
                     nullptr, 28, 2, pzdyn::ClassKind::kConcrete, L"ACDB_DYNAMICBLOCKPROXYNODE",
                     &pzdyn::pseudoConstructor<PzDbDynamicBlockProxyNode>)

namespace {

// Writer and reader share each marker constant, so changing one makes DXF already written with the
// old text unreadable here.
constexpr const wchar_t* kRepresentationDataMarker = L"AcDbBlockRepresentationData";
constexpr const wchar_t* kPurgePreventerMarker = L"AcDbDynamicBlockPurgePreventer";
constexpr const wchar_t* kClassDictionaryKey = L"ClassDictionary";

// The representation data's section as filed: version and definition.
struct RepresentationSection {
  // Seeding from the object is what lets a missing DXF group keep its value: with version 1 stored
  // and a section holding only 340, copyInto writes back version 1 and the new id.
  explicit RepresentationSection(const PzDbBlockRepresentationDataImpl& impl)
      : version(impl.version), dynamicBlockId(impl.dynamicBlockId) {}
  void copyInto(PzDbBlockRepresentationDataImpl& impl) const {
    impl.version = version;
    impl.dynamicBlockId = dynamicBlockId;
  }
  // DWG fields carry no codes, so this order has to match dwgOutRepresentationFields: the 16-bit
  // version, then the hard pointer.
  void readDwg(PzDbDwgFiler* filer) {
    version = filer->rdInt16();
    dynamicBlockId = filer->rdHardPointerId();
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if (code == 70)
      version = wrap.rdInt16();
    else if (code == 340)
      dynamicBlockId = wrap.rdObjectId();
    // Codes other than 70 and 340 also end here with eOk, so an unknown group is no error.
    return Pzen::eOk;
  }

  std::int16_t version;
  PzDbObjectId dynamicBlockId;
};

// The purge preventer's DXF section carries the version alone; the
// definition comes from where the object lives.
struct PurgePreventerDxfSection : RepresentationSection {
  using RepresentationSection::RepresentationSection;
  // Hides the base version rather than overriding it, as neither is virtual; the static type of
  // the section decides which one runs. A 340 group is ignored here and leaves the seeded id
  // alone.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if (code == 70)
      version = wrap.rdInt16();
    return Pzen::eOk;
  }
};

// Returns no status, so each caller asks the filer for its status afterwards.
void dwgOutRepresentationFields(PzDbDwgFiler* filer, const PzDbBlockRepresentationDataImpl* impl) {
  filer->wrInt16(impl->version);
  filer->wrHardPointerId(impl->dynamicBlockId);
}

// The owner of the object's owner: the block record whose extension
// dictionary holds the object; null when the object has no owner or its
// owner does not open.
PzDbObjectId ownerOfOwner(const PzDbObject* object) {
  // Two steps up: for a preventer in an extension dictionary, ownerId() is the dictionary, and the
  // dictionary's own owner is the block record.
  PzSmartPtr<PzDbObject> owner = PzDbObjectIdImpl::openObject(object->ownerId(), PzDb::kForRead);
  return owner ? owner->ownerId() : PzDbObjectId();
}

// Can answer null, so both callers test the result before using it.
PzRxClassDictionary* classDictionary() {
  return PzRxClassDictionary::cast(pzrxSysRegistry()->getAt(kClassDictionaryKey));
}

// A missing class dictionary counts as not registered, which makes safeCreateByClassName try
// loading the application in that case too.
bool isClassRegistered(const wchar_t* registeredName) {
  PzRxClassDictionary* classes = classDictionary();
  return classes && classes->getAt(registeredName);
}

} // namespace

// ---------------------------------------------------------------------------
// Representation data

PzDbBlockRepresentationData::PzDbBlockRepresentationData()
    : PzDbObject(new PzDbBlockRepresentationDataImpl) {}
PzDbBlockRepresentationData::PzDbBlockRepresentationData(PzDbSystemInternals* impl)
    : PzDbObject(impl) {}
PzDbBlockRepresentationData::~PzDbBlockRepresentationData() = default;

PzDbBlockRepresentationDataImpl::PzDbBlockRepresentationDataImpl() = default;
PzDbBlockRepresentationDataImpl::~PzDbBlockRepresentationDataImpl() = default;

void PzDbBlockRepresentationData::setDynamicBlockId(const PzDbObjectId& id) {
  // Has to come before the assignment, so that the access check and the undo record it asks for
  // precede the change.
  assertWriteEnabled(true, true);
  implOf<PzDbBlockRepresentationDataImpl>(this)->dynamicBlockId = id;
}

Pzen::ErrorStatus PzDbBlockRepresentationData::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  // The section follows the host part in the stream, so after a failed host read there is no known
  // position to read it from.
  if (status != Pzen::eOk)
    return status;
  return pzdyn::readDwgSection<RepresentationSection>(
      filer, *implOf<PzDbBlockRepresentationDataImpl>(this));
}

Pzen::ErrorStatus PzDbBlockRepresentationData::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  dwgOutRepresentationFields(filer, implOf<PzDbBlockRepresentationDataImpl>(this));
  // The field writes report nothing themselves; a failure in either shows up only in this status.
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbBlockRepresentationData::dxfInFields(PzDbDxfFiler* filer) {
  (void)PzDbObject::dxfInFields(filer);
  return pzdyn::readDxfSection<RepresentationSection>(
      filer, kRepresentationDataMarker, *implOf<PzDbBlockRepresentationDataImpl>(this));
}

Pzen::ErrorStatus PzDbBlockRepresentationData::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbBlockRepresentationDataImpl* impl = implOf<PzDbBlockRepresentationDataImpl>(this);
  PzDbDxfFilerWrap wrap(filer);
  // The marker goes ahead of the groups because dxfInFields looks for it before it takes any of
  // them.
  wrap.wrSubclassMarker(kRepresentationDataMarker);
  wrap.wrInt16(70, impl->version);
  wrap.wrObjectId(340, impl->dynamicBlockId);
  return filer->filerStatus();
}

// ---------------------------------------------------------------------------
// Purge preventer

PzDbDynamicBlockPurgePreventer::PzDbDynamicBlockPurgePreventer()
    : PzDbBlockRepresentationData(new PzDbDynamicBlockPurgePreventerImpl) {}
PzDbDynamicBlockPurgePreventer::PzDbDynamicBlockPurgePreventer(PzDbSystemInternals* impl)
    : PzDbBlockRepresentationData(impl) {}
PzDbDynamicBlockPurgePreventer::~PzDbDynamicBlockPurgePreventer() = default;

PzDbDynamicBlockPurgePreventerImpl::PzDbDynamicBlockPurgePreventerImpl() = default;
PzDbDynamicBlockPurgePreventerImpl::~PzDbDynamicBlockPurgePreventerImpl() = default;

PzSmartPtr<PzDbDynamicBlockPurgePreventer> PzDbDynamicBlockPurgePreventer::safeCreateByClassName() {
  const wchar_t* registeredName = classRow().registeredName;
  if (!isClassRegistered(registeredName))
    (void)pzrxDynamicLinker()->loadApplication(kDynBlocksApplicationName);
  // Fetched afresh instead of being kept from the check above, since the load in between may have
  // changed what is registered.
  PzRxClassDictionary* classes = classDictionary();
  if (!classes)
    throw PzError(Pzen::eNotRegistered, PzString(registeredName).str() + L" class was not found");
  return PzSmartPtr<PzDbDynamicBlockPurgePreventer>(classes->createObject(registeredName));
}

Pzen::ErrorStatus PzDbDynamicBlockPurgePreventer::dwgInFields(PzDbDwgFiler* filer) {
  // Calls PzDbObject directly, not the immediate base: the base would read the section itself,
  // before the purge filer test, and the read below would then consume a second one.
  Pzen::ErrorStatus status = PzDbObject::dwgInFields(filer);
  if (status != Pzen::eOk || filer->filerType() == PzDb::kPurgeFiler)
    return status;
  return pzdyn::readDwgSection<RepresentationSection>(
      filer, *implOf<PzDbBlockRepresentationDataImpl>(this));
}

Pzen::ErrorStatus PzDbDynamicBlockPurgePreventer::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbObject::dwgOutFields(filer);
  // This condition must stay the same as the one in dwgInFields; if only one side skipped the
  // section, reader and writer would disagree on the layout.
  if (status != Pzen::eOk || filer->filerType() == PzDb::kPurgeFiler)
    return status;
  dwgOutRepresentationFields(filer, implOf<PzDbBlockRepresentationDataImpl>(this));
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbDynamicBlockPurgePreventer::dxfInFields(PzDbDxfFiler* filer) {
  return pzStatusOf([&] {
    // Stands inside the lambda so that a failed check becomes a returned status through pzStatusOf
    // instead of leaving the method as an exception.
    assertWriteEnabled(false, true);
    Pzen::ErrorStatus status = PzDbObject::dxfInFields(filer);
    if (status != Pzen::eOk)
      return status;
    PzDbBlockRepresentationDataImpl& impl = *implOf<PzDbBlockRepresentationDataImpl>(this);
    PurgePreventerDxfSection filed(impl);
    // This form hands each group to the lambda and fills only the local section, so an early
    // return below leaves the version and id in the object untouched.
    status = pzdyn::readDxfSection(
        filer, kPurgePreventerMarker,
        [&filed](PzDbDxfFilerWrap& wrap, int code) { return filed.readDxfItem(wrap, code); });
    if (status != Pzen::eOk)
      return status;
    // Replaces the seeded id even when the result is null, so an object without an owner that
    // opens loses its earlier id. It runs before copyInto, so version and id reach the object
    // together.
    filed.dynamicBlockId = ownerOfOwner(this);
    filed.copyInto(impl);
    return Pzen::eOk;
  });
}

Pzen::ErrorStatus PzDbDynamicBlockPurgePreventer::dxfOutFields(PzDbDxfFiler* filer) const {
  assertReadEnabled();
  Pzen::ErrorStatus status = PzDbObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbDxfFilerWrap wrap(filer);
  wrap.wrSubclassMarker(kPurgePreventerMarker);
  // No 340 group is written, because the reader derives the id from the owner chain and would
  // ignore it.
  wrap.wrInt16(70, implOf<PzDbBlockRepresentationDataImpl>(this)->version);
  return filer->filerStatus();
}

// ---------------------------------------------------------------------------
// Proxy node

PzDbDynamicBlockProxyNode::PzDbDynamicBlockProxyNode() = default;
// Hands the implementation straight to the expression base, as the node has no state of its own to
// set up.
PzDbDynamicBlockProxyNode::PzDbDynamicBlockProxyNode(PzDbSystemInternals* impl)
    : PzDbEvalExpr(impl) {}
PzDbDynamicBlockProxyNode::~PzDbDynamicBlockProxyNode() = default;
