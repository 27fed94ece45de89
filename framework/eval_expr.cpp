// Expression nodes: defaults of the graph notifications and connections,
// the node's DWG and DXF data, the move into a drawing and the conversion
// for older DWG versions.
#include "framework/eval_expr.h"

#include "framework/dxf_section.h"
#include "framework/eval_graph.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/proxy.h"

#include <cmath>

PZDYN_DEFINE_MEMBERS(PzDbEvalExpr, L"AcDbEvalExpr", &PzDbObject::desc, nullptr, 25, 55,
                     PzDynClassKind::kAbstract, nullptr, nullptr)
PZDYN_DEFINE_MEMBERS(PzDbEvalConnectable, L"AcDbEvalConnectable", &PzDbEvalExpr::desc, nullptr, 0,
                     0, PzDynClassKind::kShort, nullptr, nullptr)

// ---------------------------------------------------------------------------
// PzDbEvalExpr

PzDbEvalExpr::PzDbEvalExpr() : PzDbObject(new PzDbImpEvalExpr) {}
PzDbEvalExpr::PzDbEvalExpr(PzDbSystemInternals* impl) : PzDbObject(impl) {}
PzDbEvalExpr::~PzDbEvalExpr() = default;

void PzDbEvalExpr::addedToGraph(PzDbEvalGraph*) {}
void PzDbEvalExpr::removedFromGraph(PzDbEvalGraph*) {
  PzDbImpEvalExpr::getImpl(this)->ownerGraph = nullptr;
}
void PzDbEvalExpr::adjacentNodeRemoved(const unsigned&) {}
void PzDbEvalExpr::adjacentEdgeRemoved(const unsigned&) {}
void PzDbEvalExpr::adjacentEdgeAdded(const unsigned&, const unsigned&, bool) {}
void PzDbEvalExpr::movedFromGraph(PzDbEvalGraph*) {}
void PzDbEvalExpr::movedIntoGraph(PzDbEvalGraph* graph) {
  PzDbImpEvalExpr::getImpl(this)->ownerGraph = graph;
}
void PzDbEvalExpr::remappedNodeIds(PzDbEvalIdMap&) {}
void PzDbEvalExpr::copiedIntoGraph(PzDbEvalGraph* graph) {
  PzDbImpEvalExpr::getImpl(this)->ownerGraph = graph;
}
bool PzDbEvalExpr::isActivatable() {
  return true;
}
void PzDbEvalExpr::activated(PzArray<unsigned>&) {}
void PzDbEvalExpr::graphEvalStart(bool) {}
void PzDbEvalExpr::graphEvalEnd(bool) {}
void PzDbEvalExpr::graphEvalAbort(bool) {}
Pzen::ErrorStatus PzDbEvalExpr::evaluate(const PzDbEvalContext*) {
  return Pzen::eOk;
}

bool PzDbEvalExpr::equals(const PzDbEvalExpr* other) const {
  return other && other->isA() == isA();
}

Pzen::ErrorStatus postRefusalOf(const PzDbEvalExpr* expression, const PzDbDatabase* database) {
  if (!expression->objectId().isNull())
    return Pzen::eAlreadyPresent;
  if (!database)
    return Pzen::eNoDatabase;
  // A handed-over object belongs to its drawing: no drawing takes it again.
  if (PzDbSystemInternals::getImpObject(expression)->isRetired())
    return Pzen::eInvalidInput;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbEvalExpr::postInDatabase(PzDbObjectId& /*id*/, PzDbDatabase* database) {
  try {
    if (Pzen::ErrorStatus refusal = postRefusalOf(this, database); refusal != Pzen::eOk)
      return refusal;
    Pzen::ErrorStatus status = database->addPzDbObject(this);
    if (status != Pzen::eOk)
      return status;
    PzDbImpEvalExpr::getImpl(this)->ownerGraph = nullptr;
    return Pzen::eOk;
  } catch (const PzError& error) {
    return error.code();
  }
}

unsigned PzDbEvalExpr::nodeId() const {
  assertReadEnabled();
  return PzDbImpEvalExpr::getImpl(this)->nodeId;
}

PzDbEvalVariant PzDbEvalExpr::value() const {
  return m_value;
}

Pzen::ErrorStatus PzDbEvalExpr::getGraph(PzDbEvalGraph*& graph, PzDb::OpenMode mode) const {
  graph = nullptr;
  try {
    assertReadEnabled();
    PzSmartPtr<PzDbEvalGraph> found = PzDbImpEvalExpr::getImpl(this)->getGraph(mode);
    graph = found.get();
    return Pzen::eOk;
  } catch (const PzError& error) {
    return error.code();
  }
}

// ---------------------------------------------------------------------------
// PzDbEvalConnectable

PzDbEvalConnectable::PzDbEvalConnectable() : PzDbEvalExpr(new PzDbImpEvalExpr) {}
PzDbEvalConnectable::PzDbEvalConnectable(PzDbSystemInternals* impl) : PzDbEvalExpr(impl) {}
PzDbEvalConnectable::~PzDbEvalConnectable() = default;

Pzen::ErrorStatus PzDbEvalConnectable::getConnectionNames(PzArray<PzString>&) const {
  return Pzen::eOk;
}
bool PzDbEvalConnectable::hasConnectionNamed(const PzString&) const {
  return false;
}
Pzen::ErrorStatus PzDbEvalConnectable::getConnectionType(const PzString&,
                                                         PzDb::DwgDataType&) const {
  return Pzen::eNotHandled;
}
Pzen::ErrorStatus PzDbEvalConnectable::getConnectionValue(const PzString&, PzDbEvalVariant&) const {
  return Pzen::eFailed;
}
Pzen::ErrorStatus PzDbEvalConnectable::setConnectionValue(const PzString&, const PzDbEvalVariant&) {
  return Pzen::eFailed;
}
Pzen::ErrorStatus PzDbEvalConnectable::connectTo(const PzString&, unsigned, const PzString&) {
  return Pzen::eFailed;
}
Pzen::ErrorStatus PzDbEvalConnectable::disconnectFrom(const PzString&, unsigned, const PzString&) {
  return Pzen::eFailed;
}
bool PzDbEvalConnectable::connectionAllowed(const PzString&, unsigned, const PzString&) const {
  return false;
}
Pzen::ErrorStatus PzDbEvalConnectable::getConnectedObjects(const PzString&,
                                                           PzArray<unsigned>&) const {
  return Pzen::eFailed;
}
Pzen::ErrorStatus PzDbEvalConnectable::getConnectedNames(const PzString&, unsigned,
                                                         PzArray<PzString>&) const {
  return Pzen::eFailed;
}

// ---------------------------------------------------------------------------
// PzDbImpEvalExpr

PzDbImpEvalExpr::PzDbImpEvalExpr() = default;

PzDbImpEvalExpr::PzDbImpEvalExpr(const PzDbImpEvalExpr& other)
    : PzDbImpObject(), formatMarker(other.formatMarker), nodeId(other.nodeId),
      savedVersion(other.savedVersion), savedMaintenanceVersion(other.savedMaintenanceVersion),
      ownerGraph(other.ownerGraph) {}

PzDbImpEvalExpr::PzDbImpEvalExpr(PzDbImpEvalExpr&& other) noexcept
    : PzDbImpObject(), formatMarker(other.formatMarker), nodeId(other.nodeId),
      savedVersion(other.savedVersion), savedMaintenanceVersion(other.savedMaintenanceVersion),
      ownerGraph(other.ownerGraph) {}

PzDbImpEvalExpr::~PzDbImpEvalExpr() = default;

PzDbImpEvalExpr* PzDbImpEvalExpr::getImpl(const PzDbEvalExpr* expression) {
  return static_cast<PzDbImpEvalExpr*>(PzDbSystemInternals::getImpObject(expression));
}

PzSmartPtr<PzDbEvalGraph> PzDbImpEvalExpr::getGraph(PzDb::OpenMode mode) const {
  if (!objectId().isNull())
    return PzSmartPtr<PzDbEvalGraph>(PzDbObjectIdImpl::safeOpenObject(ownerId(), mode));
  return PzSmartPtr<PzDbEvalGraph>(ownerGraph);
}

void PzDbImpEvalExpr::remappedNodeIds(PzDbEvalIdMap&) {}

PzSmartPtr<PzDbEvalGraph> owningGraphOf(const PzDbEvalExpr* expression) {
  if (!expression)
    return nullptr;
  try {
    expression->assertReadEnabled();
    return PzDbImpEvalExpr::getImpl(expression)->getGraph(PzDb::kForRead);
  } catch (const PzError&) {
    return nullptr;
  }
}

// DWG data: format marker, version pair, the value's type code and value,
// node id.

std::int16_t evalExprTypeCode(const PzResBuf* value) {
  if (!value || value->restype() == kRbNone)
    return static_cast<std::int16_t>(kRbNone);
  switch (PzDxfCode::_getType(value->restype())) {
  case PzDxfCode::kName:
  case PzDxfCode::kString:
  case PzDxfCode::kLayerName:
    return 1;
  case PzDxfCode::kBool:
  case PzDxfCode::kInteger8:
  case PzDxfCode::kInteger16:
    return 70;
  case PzDxfCode::kInteger32:
    return 90;
  case PzDxfCode::kDouble:
  case PzDxfCode::kAngle:
    return 40;
  case PzDxfCode::kPoint:
    return 11;
  case PzDxfCode::kHandle:
  case PzDxfCode::kObjectId:
  case PzDxfCode::kSoftPointerId:
  case PzDxfCode::kHardPointerId:
  case PzDxfCode::kSoftOwnershipId:
  case PzDxfCode::kHardOwnershipId:
    return 91;
  default:
    return static_cast<std::int16_t>(kRbNone);
  }
}

namespace {

void writeValue(PzDbDwgFiler* filer, std::int16_t code, const PzResBuf* value) {
  switch (code) {
  case 1:
    filer->wrString(value->getString());
    break;
  case 70:
    filer->wrInt16(value->getInt16());
    break;
  case 90:
    filer->wrInt32(value->getInt32());
    break;
  case 40:
    filer->wrDouble(value->getDouble());
    break;
  case 11:
    filer->wrPoint3d(value->getPoint3d());
    break;
  case 91:
    filer->wrHandle(value->getHandle());
    break;
  default:
    break;
  }
}

PzSmartPtr<PzResBuf> readValue(PzDbDwgFiler* filer, std::int16_t code) {
  PzSmartPtr<PzResBuf> value = PzResBuf::newRb(code);
  switch (code) {
  case 1:
    value->setRestype(300);
    value->setString(filer->rdString());
    break;
  case 10:
    value->setPoint2d(filer->rdPoint2d());
    break;
  case 11:
    value->setPoint3d(filer->rdPoint3d());
    break;
  case 40: {
    value->setRestype(140);
    double d = filer->rdDouble();
    value->setDouble(std::fabs(d) >= 1e100 ? 0.0 : d);
    break;
  }
  case 70:
    value->setInt16(filer->rdInt16());
    break;
  case 90:
    value->setInt32(filer->rdInt32());
    break;
  case 91:
    value->setHandle(filer->rdHandle());
    break;
  default:
    break;
  }
  return value;
}

} // namespace

Pzen::ErrorStatus PzDbImpEvalExpr::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbImpObject::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  filer->wrInt32(-1);
  filer->wrInt32(savedVersion);
  filer->wrInt32(savedMaintenanceVersion);
  PzSmartPtr<PzResBuf> value = expression()->m_value.toResBuf();
  std::int16_t code = evalExprTypeCode(value.get());
  filer->wrInt16(code);
  if (code != kRbNone)
    writeValue(filer, code, value.get());
  filer->wrInt32(static_cast<std::int32_t>(nodeId));
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbImpEvalExpr::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbImpObject::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  std::int32_t marker = filer->rdInt32();
  std::int32_t version = filer->rdInt32();
  std::int32_t maintenance = filer->rdInt32();
  std::int16_t code = filer->rdInt16();
  PzDbEvalVariant& value = expression()->m_value;
  if (marker != -1) {
    // Older data: no value is read whatever the code says.
    formatMarker = -1;
    savedVersion = 33;
    savedMaintenanceVersion = 1;
    value.clear();
    (void)filer->rdInt32();
    nodeId = 0;
    return filer->filerStatus();
  }
  formatMarker = marker;
  savedVersion = version;
  savedMaintenanceVersion = maintenance;
  if (code == kRbNone) {
    value.clear();
  } else {
    PzSmartPtr<PzResBuf> read = readValue(filer, code);
    value.setFromResBuf(read.get());
  }
  nodeId = static_cast<unsigned>(filer->rdInt32());
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbImpEvalExpr::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbImpObject::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbDxfFilerWrap wrap(filer);
  wrap.wrSubclassMarker(PzDbEvalExpr::desc()->name());
  wrap.wrUInt32(90, nodeId);
  wrap.wrInt32(98, savedVersion);
  wrap.wrInt32(99, savedMaintenanceVersion);
  PzSmartPtr<PzResBuf> value = expression()->m_value.toResBuf();
  if (value && value->restype() != kRbNone) {
    wrap.wrString(1, L"");
    wrap.wrInt16(70, evalExprTypeCode(value.get()));
    wrap.wrResBuf(value.get());
  }
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbImpEvalExpr::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbImpObject::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzDbEvalVariant& value = expression()->m_value;
  return readDxfSection(filer, PzDbEvalExpr::desc()->name(), [&](PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 90:
      nodeId = wrap.rdUInt32();
      break;
    case 98:
      savedVersion = wrap.rdInt32();
      break;
    case 99:
      savedMaintenanceVersion = wrap.rdInt32();
      break;
    case 1:
      if (wrap.nextItem() != 70)
        return Pzen::eBadDxfData;
      if (wrap.rdInt16() == kRbNone) {
        value.clear();
      } else {
        PzSmartPtr<PzResBuf> read = wrap.rdResBuf();
        value.setFromResBuf(read.get());
      }
      break;
    default:
      break;
    }
    return Pzen::eOk;
  });
}

// Saving to an older DWG version: keep, erase, or turn into a proxy.
Pzen::ErrorStatus PzDbImpEvalExpr::decomposeForSave(PzDbObject* object, PzDb::SaveType saveType,
                                                    int dwgVersion) {
  if (dwgVersion > 21)
    return Pzen::eOk;
  if (dwgVersion <= 16)
    return object->erase(true);
  PzDbDatabaseImpl* db = PzDbDatabaseImpl::getImpl(object->database());
  if (!db || !db->olderVersionProxyQuery())
    return object->erase(true);
  if (saveType == PzDb::kDwg)
    return Pzen::eOk;
  PzSmartPtr<PzDbObject> proxy = pzObjectToProxy(object, dwgVersion);
  if (!proxy)
    return Pzen::eInvalidInput;
  Pzen::ErrorStatus status = object->handOverTo(proxy.get(), true, true);
  if (status != Pzen::eOk)
    return status;
  return PzDbSystemInternals::getImpObject(proxy.get())
      ->decomposeForSave(proxy.get(), saveType, dwgVersion);
}
