// Expression nodes: defaults of the graph notifications and connections,
// the node's DWG and DXF data, the move into a drawing and the conversion
// for older DWG versions.
#include "framework/eval_expr.h"

#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "pzdb/database.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/proxy.h"

#include <cmath>

PZDYN_DEFINE_MEMBERS(PzDbEvalExpr, L"AcDbEvalExpr", &PzDbObject::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kAbstract, nullptr, nullptr)
PZDYN_DEFINE_MEMBERS(PzDbEvalConnectable, L"AcDbEvalConnectable", &PzDbEvalExpr::desc, nullptr, 0,
                     0, pzdyn::ClassKind::kShort, nullptr, nullptr)

// ---------------------------------------------------------------------------
// PzDbEvalExpr

PzDbEvalExpr::PzDbEvalExpr() : PzDbObject(new PzDbImpEvalExpr) {}
PzDbEvalExpr::PzDbEvalExpr(PzDbSystemInternals* impl) : PzDbObject(impl) {}
PzDbEvalExpr::~PzDbEvalExpr() = default;

void PzDbEvalExpr::addedToGraph(PzDbEvalGraph*) {}
void PzDbEvalExpr::removedFromGraph(PzDbEvalGraph*) {
  implOf<PzDbImpEvalExpr>(this)->ownerGraph = nullptr;
}
void PzDbEvalExpr::adjacentNodeRemoved(const unsigned&) {}
void PzDbEvalExpr::adjacentEdgeRemoved(const unsigned&) {}
void PzDbEvalExpr::adjacentEdgeAdded(const unsigned&, const unsigned&, bool) {}
void PzDbEvalExpr::movedFromGraph(PzDbEvalGraph*) {}
void PzDbEvalExpr::movedIntoGraph(PzDbEvalGraph* graph) {
  implOf<PzDbImpEvalExpr>(this)->ownerGraph = graph;
}
void PzDbEvalExpr::remappedNodeIds(PzDbEvalIdMap&) {}
void PzDbEvalExpr::copiedIntoGraph(PzDbEvalGraph* graph) {
  implOf<PzDbImpEvalExpr>(this)->ownerGraph = graph;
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

namespace pzdyn {

Pzen::ErrorStatus postRefusalOf(const PzDbEvalExpr* expression, const PzDbDatabase* database) {
  if (!expression->objectId().isNull())
    return Pzen::eAlreadyPresent;
  if (!database)
    return Pzen::eNoDatabase;
  // A handed-over object belongs to its drawing: no drawing takes it again.
  if (implOf<PzDbImpObject>(expression)->isRetired())
    return Pzen::eInvalidInput;
  return Pzen::eOk;
}

} // namespace pzdyn

Pzen::ErrorStatus PzDbEvalExpr::postInDatabase(PzDbObjectId& /*id*/, PzDbDatabase* database) {
  return pzStatusOf([&] {
    if (Pzen::ErrorStatus refusal = pzdyn::postRefusalOf(this, database); refusal != Pzen::eOk)
      return refusal;
    Pzen::ErrorStatus status = database->addPzDbObject(this);
    if (status != Pzen::eOk)
      return status;
    implOf<PzDbImpEvalExpr>(this)->ownerGraph = nullptr;
    return Pzen::eOk;
  });
}

unsigned PzDbEvalExpr::nodeId() const {
  assertReadEnabled();
  return implOf<PzDbImpEvalExpr>(this)->nodeId;
}

PzDbEvalVariant PzDbEvalExpr::value() const {
  return m_value;
}

Pzen::ErrorStatus PzDbEvalExpr::getGraph(PzDbEvalGraph*& graph, PzDb::OpenMode mode) const {
  graph = nullptr;
  return pzStatusOf([&] {
    assertReadEnabled();
    PzSmartPtr<PzDbEvalGraph> found = implOf<PzDbImpEvalExpr>(this)->getGraph(mode);
    graph = found.get();
    return Pzen::eOk;
  });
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

PzSmartPtr<PzDbEvalGraph> PzDbImpEvalExpr::getGraph(PzDb::OpenMode mode) const {
  if (!objectId().isNull())
    return PzSmartPtr<PzDbEvalGraph>(PzDbObjectIdImpl::safeOpenObject(ownerId(), mode));
  return PzSmartPtr<PzDbEvalGraph>(ownerGraph);
}

void PzDbImpEvalExpr::remappedNodeIds(PzDbEvalIdMap&) {}

namespace pzdyn {

PzSmartPtr<PzDbEvalGraph> owningGraphOf(const PzDbEvalExpr* expression) {
  if (!expression)
    return nullptr;
  try {
    expression->assertReadEnabled();
    return implOf<PzDbImpEvalExpr>(expression)->getGraph(PzDb::kForRead);
  } catch (const PzError&) {
    return nullptr;
  }
}

} // namespace pzdyn

// DWG data: format marker, version pair, the value's type code and value,
// node id.

namespace pzdyn {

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

} // namespace pzdyn

namespace {

// Buffer types the DWG reader gives the values it reads: every later save
// files them under the code they were read with.
constexpr int kFiledTextType = 300;
constexpr int kFiledRealType = 140;
constexpr int kFiledHandleType = 320;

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

/// The value filed under DWG type code `code`; null, and nothing read, for
/// a code that carries no value.
PzSmartPtr<PzResBuf> readValue(PzDbDwgFiler* filer, std::int16_t code) {
  switch (code) {
  case 1:
    return PzResBuf::newRb(kFiledTextType, filer->rdString());
  case 10:
    return PzResBuf::newRb(10, filer->rdPoint2d());
  case 11:
    return PzResBuf::newRb(11, filer->rdPoint3d());
  case 40: {
    const double d = filer->rdDouble();
    return PzResBuf::newRb(kFiledRealType, std::fabs(d) >= 1e100 ? 0.0 : d);
  }
  case 70:
    return PzResBuf::newRb(70, filer->rdInt16());
  case 90:
    return PzResBuf::newRb(90, filer->rdInt32());
  case 91:
    // A handle kind of its own: code 91 carries 32-bit integers in DXF.
    return PzResBuf::newRb(kFiledHandleType, filer->rdHandle());
  default:
    return nullptr;
  }
}

/// Whether an item of group `code` starts what follows a section (another
/// object, a subclass, the extended data), so that a section cannot hold it.
bool startsNextSection(int code) {
  return code == 0 || code == 100 || code == 1001;
}

/// The item the DXF data files for `value`, whose kind the table files: the
/// value itself, or a text under a code that would end the section moved
/// to the text type the DWG reader gives.
PzSmartPtr<PzResBuf> dxfItemOf(const PzSmartPtr<PzResBuf>& value) {
  if (!startsNextSection(value->restype()))
    return value;
  return PzResBuf::newRb(kFiledTextType, value->getString());
}

// The expression and its value as a reader changes them.
struct ExprFields {
  PzDbImpEvalExpr& impl;
  PzDbEvalVariant& value;
};

// The expression's section as filed: (int32 -1)(int32 version)(int32
// maintenance version)(int16 type code)(the value)(int32 node id); DXF 90,
// 98, 99, and (1 "")(70 type code)(the value item) for a value.
struct ExprData {
  explicit ExprData(const ExprFields& fields)
      : formatMarker(fields.impl.formatMarker), nodeId(fields.impl.nodeId),
        savedVersion(fields.impl.savedVersion),
        savedMaintenanceVersion(fields.impl.savedMaintenanceVersion), value(fields.value) {}
  void copyInto(ExprFields& fields) const {
    fields.impl.formatMarker = formatMarker;
    fields.impl.nodeId = nodeId;
    fields.impl.savedVersion = savedVersion;
    fields.impl.savedMaintenanceVersion = savedMaintenanceVersion;
    fields.value = value;
  }
  void readDwg(PzDbDwgFiler* filer) {
    const std::int32_t marker = filer->rdInt32();
    const std::int32_t version = filer->rdInt32();
    const std::int32_t maintenance = filer->rdInt32();
    const std::int16_t code = filer->rdInt16();
    formatMarker = -1;
    if (marker != -1) {
      // Older data: no value is read whatever the code says.
      savedVersion = 33;
      savedMaintenanceVersion = 1;
      value.clear();
      (void)filer->rdInt32();
      nodeId = 0;
      return;
    }
    savedVersion = version;
    savedMaintenanceVersion = maintenance;
    setValue(readValue(filer, code).get());
    nodeId = static_cast<unsigned>(filer->rdInt32());
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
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
      // The value item, unless the section ends without one.
      if (wrap.rdInt16() == kRbNone || wrap.atSubclassEnd())
        setValue(nullptr);
      else
        setValue(wrap.rdResBuf().get());
      break;
    default:
      break;
    }
    return Pzen::eOk;
  }
  /// Takes `read` when the table files its kind; any other value, and
  /// none, leave the expression without a value.
  void setValue(const PzResBuf* read) {
    if (pzdyn::evalExprTypeCode(read) == kRbNone)
      value.clear();
    else
      value.setFromResBuf(read);
  }

  std::int32_t formatMarker;
  unsigned nodeId;
  std::int32_t savedVersion;
  std::int32_t savedMaintenanceVersion;
  PzDbEvalVariant value;
};

} // namespace

Pzen::ErrorStatus PzDbImpEvalExpr::dwgOutFields(PzDbDwgFiler* filer) const {
  return pzdyn::writeDwgSection(PzDbImpObject::dwgOutFields(filer), filer, [&] {
    filer->wrInt32(-1);
    filer->wrInt32(savedVersion);
    filer->wrInt32(savedMaintenanceVersion);
    PzSmartPtr<PzResBuf> value = expression()->m_value.toResBuf();
    std::int16_t code = pzdyn::evalExprTypeCode(value.get());
    filer->wrInt16(code);
    if (code != kRbNone)
      writeValue(filer, code, value.get());
    filer->wrInt32(static_cast<std::int32_t>(nodeId));
  });
}

Pzen::ErrorStatus PzDbImpEvalExpr::dwgInFields(PzDbDwgFiler* filer) {
  ExprFields fields{*this, expression()->m_value};
  return pzdyn::readDwgSection<ExprData>(PzDbImpObject::dwgInFields(filer), filer, fields);
}

Pzen::ErrorStatus PzDbImpEvalExpr::dxfOutFields(PzDbDxfFiler* filer) const {
  auto writeItems = [&](PzDbDxfFilerWrap& wrap) {
    wrap.wrUInt32(90, nodeId);
    wrap.wrInt32(98, savedVersion);
    wrap.wrInt32(99, savedMaintenanceVersion);
    PzSmartPtr<PzResBuf> value = expression()->m_value.toResBuf();
    if (value && value->restype() != kRbNone) {
      // A kind the table does not file is filed as no value, as in DWG data.
      const std::int16_t code = pzdyn::evalExprTypeCode(value.get());
      wrap.wrString(1, L"");
      wrap.wrInt16(70, code);
      if (code != kRbNone)
        wrap.wrResBuf(dxfItemOf(value).get());
    }
  };
  return pzdyn::writeDxfSection(PzDbImpObject::dxfOutFields(filer), filer,
                                PzDbEvalExpr::desc()->name(), writeItems);
}

Pzen::ErrorStatus PzDbImpEvalExpr::dxfInFields(PzDbDxfFiler* filer) {
  ExprFields fields{*this, expression()->m_value};
  return pzdyn::readDxfSection<ExprData>(PzDbImpObject::dxfInFields(filer), filer,
                                         PzDbEvalExpr::desc()->name(), fields);
}

// Saving to an older DWG version: keep, erase, or turn into a proxy.
Pzen::ErrorStatus PzDbImpEvalExpr::decomposeForSave(PzDbObject* object, PzDb::SaveType saveType,
                                                    int dwgVersion) {
  if (dwgVersion > 21)
    return Pzen::eOk;
  if (dwgVersion <= 16)
    return object->erase(true);
  PzDbDatabaseImpl* db = implOf<PzDbDatabaseImpl>(object->database());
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
  return implOf<PzDbImpObject>(proxy.get())->decomposeForSave(proxy.get(), saveType, dwgVersion);
}
