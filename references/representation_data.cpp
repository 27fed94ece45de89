// The representation data, the purge preventer and the proxy node:
// construction and registration.
#include "references/representation_data.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockRepresentationData, L"AcDbBlockRepresentationData", &PzDbObject::desc,
                     nullptr, 25, 58, PzDynClassKind::kConcrete, L"ACDB_BLOCKREPRESENTATION_DATA",
                     &PzDbBlockRepresentationDataObject::pseudoConstructor)
PZDYN_DEFINE_MEMBERS(PzDbDynamicBlockPurgePreventer, L"AcDbDynamicBlockPurgePreventer",
                     &PzDbBlockRepresentationData::desc, nullptr, 25, 61, PzDynClassKind::kConcrete,
                     L"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
                     &PzDbDynamicBlockPurgePreventerObject::pseudoConstructor)
PZDYN_DEFINE_MEMBERS(PzDbDynamicBlockProxyNode, L"AcDbDynamicBlockProxyNode", &PzDbEvalExpr::desc,
                     nullptr, 28, 2, PzDynClassKind::kConcrete, L"ACDB_DYNAMICBLOCKPROXYNODE",
                     &pzdynPseudoConstructor<PzDbDynamicBlockProxyNode>)

PzDbBlockRepresentationData::PzDbBlockRepresentationData()
    : PzDbObject(new PzDbBlockRepresentationDataImpl) {}
PzDbBlockRepresentationData::PzDbBlockRepresentationData(PzDbSystemInternals* impl)
    : PzDbObject(impl) {}
PzDbBlockRepresentationData::~PzDbBlockRepresentationData() = default;

PzDbBlockRepresentationDataImpl::PzDbBlockRepresentationDataImpl() = default;
PzDbBlockRepresentationDataImpl::~PzDbBlockRepresentationDataImpl() = default;

PzDbDynamicBlockPurgePreventer::PzDbDynamicBlockPurgePreventer()
    : PzDbBlockRepresentationData(new PzDbDynamicBlockPurgePreventerImpl) {}
PzDbDynamicBlockPurgePreventer::PzDbDynamicBlockPurgePreventer(PzDbSystemInternals* impl)
    : PzDbBlockRepresentationData(impl) {}
PzDbDynamicBlockPurgePreventer::~PzDbDynamicBlockPurgePreventer() = default;

PzDbDynamicBlockPurgePreventerImpl::PzDbDynamicBlockPurgePreventerImpl() = default;
PzDbDynamicBlockPurgePreventerImpl::~PzDbDynamicBlockPurgePreventerImpl() = default;

PzDbDynamicBlockProxyNode::PzDbDynamicBlockProxyNode() = default;
PzDbDynamicBlockProxyNode::PzDbDynamicBlockProxyNode(PzDbSystemInternals* impl)
    : PzDbEvalExpr(impl) {}
PzDbDynamicBlockProxyNode::~PzDbDynamicBlockProxyNode() = default;
