// The rotate action: registration, the connection records by index, the
// evaluation that rotates the selection, and the DWG and DXF data.
#include "actions/rotate_action.h"

#include "framework/block_parameter.h"
#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <cmath>

// Evaluation reads an absolute angle and a plane normal from one connected parameter and applies a
// single rotation about the updated base point to the whole selection. The base point must be
// updated first, since the rotation is built around it. The class owns one connection record and
// numbers it after the two of its base class, and the accessors and the DXF codes both depend on
// that numbering. Reading fills a scratch record that is copied back afterwards.
PZDYN_DEFINE_MEMBERS(PzDbBlockRotateAction, L"AcDbBlockRotateAction",
                     &PzDbBlockActionWithBasePt::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKROTATEACTION", &pzdyn::pseudoConstructor<PzDbBlockRotateAction>)

namespace {

using Impl = PzDbBlockRotateActionImpl;

// The DXF data names the class apart from its registration.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockRotationAction";
// Looked up by name at run time, so the class must be registered before the action is evaluated;
// otherwise the connected node is refused.
constexpr const wchar_t* kRotationParameterClass = L"AcDbBlockRotationParameter";
// The record's DXF codes follow the base point's two: 94 and 303.
constexpr int kFirstOwnRecord = 2;

// The rotate section as filed: "DeltaRotation" (int32 node id)(string
// source name); DXF 94 and 303 in any order.
struct RotateData {
  // Starts from the current record so that its name and data type, which are not filed, are still
  // there when it is copied back.
  explicit RotateData(const Impl& impl) : record(impl.rotationConnection) {}
  void copyInto(Impl& impl) const { impl.rotationConnection = record; }
  void readDwg(PzDbDwgFiler* filer) { pzdyn::dwgInConnectionPoints(filer, std::span(&record, 1)); }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    // The codes are 92 and 301 plus the record number 2. The item is put back so that the
    // connection reader sees its code, and it gets the same starting number to map 94 and 303 to
    // the single record in the span.
    if (code == 94 || code == 303) {
      wrap.pushBackItem();
      pzdyn::dxfInConnectionPoints(wrap.filer(), std::span(&record, 1), kFirstOwnRecord);
    }
    return Pzen::eOk;
  }

  PzDbConnectionPoint record;
};

/// The record getConnections numbers `index`: the base point's two, then
/// this action's own; null for any other index.
PzDbConnectionPoint* connectionRecord(const PzDbBlockRotateAction* action, int index) {
  Impl* impl = implOf<Impl>(action);
  if (index < kFirstOwnRecord)
    return pzdyn::connectionRecordAt(impl->basePointConnections, index);
  return pzdyn::connectionRecordAt(std::span(&impl->rotationConnection, 1),
                                   index - kFirstOwnRecord);
}

/// The rotation parameter `node` is; PzError_NotThatKindOfClass for a node
/// of another class.
const PzDbBlockParameter& asRotationParameter(const PzDbEvalExpr& node) {
  // The lookup can come back null. The node is then refused too, and the error names the general
  // parameter class as the expected one.
  PzRxClass* rotationClass = pzrxClassByRegisteredName(kRotationParameterClass);
  const PzDbBlockParameter* parameter = PzDbBlockParameter::cast(&node);
  if (!parameter || !rotationClass || !node.isKindOf(rotationClass))
    throw PzError_NotThatKindOfClass(node.isA(),
                                     rotationClass ? rotationClass : PzDbBlockParameter::desc());
  return *parameter;
}

} // namespace

const pzdyn::ConnectionPointInfo PzDbBlockRotateActionImpl::kRotationConnections[1] = {
    {L"DeltaRotation", PzDb::kDwgReal}};

PzDbBlockRotateAction::PzDbBlockRotateAction()
    : PzDbBlockActionWithBasePt(new PzDbBlockRotateActionImpl) {}
PzDbBlockRotateAction::PzDbBlockRotateAction(PzDbSystemInternals* impl)
    : PzDbBlockActionWithBasePt(impl) {}
PzDbBlockRotateAction::~PzDbBlockRotateAction() = default;

void PzDbBlockRotateAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  if (const PzDbConnectionPoint* found = connectionRecord(this, index))
    record = *found;
}

void PzDbBlockRotateAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  if (PzDbConnectionPoint* found = connectionRecord(this, index))
    *found = record;
}

PzArray<int> PzDbBlockRotateAction::drivingConnectionIndexes() const {
  return {0, 1, 2};
}

// The base point part is written first, as the argument is evaluated before the call; dwgInFields
// reads in the same order.
Pzen::ErrorStatus PzDbBlockRotateAction::dwgOutFields(PzDbDwgFiler* filer) const {
  return pzdyn::writeDwgSection(PzDbBlockActionWithBasePt::dwgOutFields(filer), filer, [&] {
    pzdyn::dwgOutConnectionPoints(filer, std::span(&implOf<Impl>(this)->rotationConnection, 1));
  });
}

Pzen::ErrorStatus PzDbBlockRotateAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<RotateData>(PzDbBlockActionWithBasePt::dwgInFields(filer), filer,
                                           *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockRotateAction::dxfOutFields(PzDbDxfFiler* filer) const {
  return pzdyn::writeDxfSection(PzDbBlockActionWithBasePt::dxfOutFields(filer), filer,
                                kSubclassMarker, [&](PzDbDxfFilerWrap&) {
                                  // The starting number has to equal the one used in RotateData,
                                  // or the record would be written under the base point's codes.
                                  pzdyn::dxfOutConnectionPoints(
                                      filer, std::span(&implOf<Impl>(this)->rotationConnection, 1),
                                      false, kFirstOwnRecord);
                                });
}

Pzen::ErrorStatus PzDbBlockRotateAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<RotateData>(PzDbBlockActionWithBasePt::dxfInFields(filer), filer,
                                           kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockRotateActionImpl

PzDbBlockRotateActionImpl::PzDbBlockRotateActionImpl() {
  nameConnections(std::span(&rotationConnection, 1), kRotationConnections);
}
PzDbBlockRotateActionImpl::~PzDbBlockRotateActionImpl() = default;

bool PzDbBlockRotateActionImpl::historyRequired() const {
  return false;
}

bool PzDbBlockRotateActionImpl::hasInstanceData() const {
  return true;
}

bool PzDbBlockRotateActionImpl::evaluate(const PzDbEvalContext* context) {
  // Leaves before the base point is updated, so an empty selection does not refresh it.
  if (selection.isEmpty())
    return true;
  // Done ahead of the connection checks, so the updated base point is current even when the
  // evaluation then answers false.
  updateBasePoint();
  // Node id 0 marks an unconnected record.
  if (rotationConnection.nodeId == 0)
    return false;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  if (!graph)
    return false;
  PzSmartPtr<PzDbEvalExpr> node =
      PzDbEvalGraphShadow(graph.get()).getNode(rotationConnection.nodeId, PzDb::kForRead);
  if (!node)
    return false;
  const PzDbBlockParameter& parameter = asRotationParameter(*node);
  const std::optional<double> angle = pzdyn::outputNumber(parameter, rotationConnection.sourceName);
  // An infinite or undefined angle would spread through the matrix into every coordinate, so it is
  // rejected before anything moves.
  if (!angle || !std::isfinite(*angle))
    return false;
  // A zero-length axis would turn nothing while the parameter's angle
  // changed: the evaluation fails instead.
  const std::optional<PzGeVector3d> normal =
      implOf<PzDbBlockParameterImpl>(&parameter)->planeNormal();
  if (!normal || normal->isZeroLength())
    return false;
  // The angle is used as the whole turn, not as a difference from an earlier one. With base point
  // (2,0), normal +Z and a quarter turn, a point at (5,0) goes to (2,3).
  return transformOwnSelection(pzdyn::representationContextOf(context),
                               PzGeMatrix3d::rotation(*angle, *normal, updatedBasePoint), true);
}
