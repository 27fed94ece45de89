// The move action: registration, the connection records by index, its
// settings, the evaluation that translates the selection, and the DWG and
// DXF data.
#include "actions/move_action.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

PZDYN_DEFINE_MEMBERS(PzDbBlockMoveAction, L"AcDbBlockMoveAction", &PzDbBlockAction::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kConcrete, L"BLOCKMOVEACTION",
                     &pzdyn::pseudoConstructor<PzDbBlockMoveAction>)

namespace {

using Impl = PzDbBlockMoveActionImpl;

// Written by dxfOutFields and expected by dxfInFields, so both must keep using this one string;
// changing it would make sections already filed fail to read.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockMoveAction";

// The move section as filed: the two records, the angle-offset doubles,
// (int8 distance type); DXF 92/301, 93/302, 140, 141 and 280 in any order.
struct MoveData : pzdyn::DeltaSectionData {
  // Reading starts from the action's present state. The distance type is handed over separately
  // because it is a field of this implementation, not of the shared base.
  explicit MoveData(const Impl& impl) : DeltaSectionData(impl, impl.distanceType) {}
  void copyInto(Impl& impl) const { DeltaSectionData::copyInto(impl, impl.distanceType); }
  void readDwg(PzDbDwgFiler* filer) {
    // DWG data carries no group codes, so this order, records and then settings, must mirror the
    // write order in dwgOutFields.
    readDwgRecords(filer);
    readDwgSettings(filer);
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    (void)DeltaSectionData::readDxfItem(wrap, code);
    return Pzen::eOk;
  }
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockMoveAction

const pzdyn::ConnectionPointInfo PzDbBlockMoveActionImpl::kConnections[2] = {
    {L"DeltaX", PzDb::kDwgReal}, {L"DeltaY", PzDb::kDwgReal}};

PzDbBlockMoveAction::PzDbBlockMoveAction() : PzDbBlockAction(new PzDbBlockMoveActionImpl) {}
// For derived classes that bring their own implementation. It must be a PzDbBlockMoveActionImpl or
// derive from it, because the methods here reach their data through implOf with that type.
PzDbBlockMoveAction::PzDbBlockMoveAction(PzDbSystemInternals* impl) : PzDbBlockAction(impl) {}
PzDbBlockMoveAction::~PzDbBlockMoveAction() = default;

void PzDbBlockMoveAction::getConnections(PzDbConnectionPoint& record, const int& index) const {
  assertReadEnabled();
  pzdyn::getConnectionRecord(implOf<PzDbBlockMoveActionImpl>(this)->connectionPoints(), index,
                             record);
}

void PzDbBlockMoveAction::setConnections(const PzDbConnectionPoint& record, const int& index) {
  assertWriteEnabled();
  pzdyn::setConnectionRecord(implOf<PzDbBlockMoveActionImpl>(this)->connectionPoints(), index,
                             record);
}

PzArray<int> PzDbBlockMoveAction::drivingConnectionIndexes() const {
  // These are positions in kConnections, so reordering or extending that array means changing this
  // list too.
  return {0, 1};
}

double PzDbBlockMoveAction::distanceMultiplier() const {
  assertReadEnabled();
  return implOf<Impl>(this)->distanceMultiplier;
}

void PzDbBlockMoveAction::setDistanceMultiplier(double multiplier) {
  assertWriteEnabled();
  implOf<Impl>(this)->distanceMultiplier = multiplier;
}

double PzDbBlockMoveAction::angleOffset() const {
  assertReadEnabled();
  return implOf<Impl>(this)->angleOffset;
}

void PzDbBlockMoveAction::setAngleOffset(double angle) {
  assertWriteEnabled();
  // Assigning angleOffset alone would leave the offset in force at its old value.
  implOf<Impl>(this)->setAngleOffsets(angle);
}

PzDbBlockAction::PzDbBlockActionXYType PzDbBlockMoveAction::distanceType() const {
  assertReadEnabled();
  return static_cast<PzDbBlockActionXYType>(implOf<Impl>(this)->distanceType);
}

void PzDbBlockMoveAction::setDistanceType(PzDbBlockActionXYType type) {
  assertWriteEnabled();
  // The caller gets no status for a refused value; the earlier distance type simply stays.
  if (pzdyn::isActionXYType(type))
    implOf<Impl>(this)->distanceType = type;
}

Pzen::ErrorStatus PzDbBlockMoveAction::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  // The base call is an argument, so the action part is filed before the lambda can write
  // anything, and its status is passed along.
  return pzdyn::writeDwgSection(PzDbBlockAction::dwgOutFields(filer), filer, [&] {
    impl->dwgOutConnectionPoints(filer);
    impl->dwgOutAngleOffsetFields(filer);
    filer->wrInt8(static_cast<std::int8_t>(impl->distanceType));
  });
}

Pzen::ErrorStatus PzDbBlockMoveAction::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<MoveData>(PzDbBlockAction::dwgInFields(filer), filer,
                                         *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockMoveAction::dxfOutFields(PzDbDxfFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlockAction::dxfOutFields(filer), filer, kSubclassMarker, [&](PzDbDxfFilerWrap&) {
        impl->dxfOutConnectionPoints(filer);
        // Unlike in DWG, the distance type is written together with the angle-offset items.
        impl->dxfOutAngleOffsetFields(filer, static_cast<std::int8_t>(impl->distanceType));
      });
}

Pzen::ErrorStatus PzDbBlockMoveAction::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<MoveData>(PzDbBlockAction::dxfInFields(filer), filer,
                                         kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockMoveActionImpl

PzDbBlockMoveActionImpl::PzDbBlockMoveActionImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockMoveActionImpl::~PzDbBlockMoveActionImpl() = default;

bool PzDbBlockMoveActionImpl::historyRequired() const {
  return false;
}

bool PzDbBlockMoveActionImpl::evaluate(const PzDbEvalContext* context) {
  // Tested before the connections, so an action that selects nothing succeeds even when it is
  // unconnected.
  if (selection.isEmpty())
    return true;
  PzDbRepresentationLink* representation = pzdyn::representationContextOf(context);
  // Node id 0 marks a record that is not connected.
  if (connectionPoint(0).nodeId == 0)
    return false;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  const std::optional<std::array<double, 2>> deltas =
      pzdyn::connectedDeltas(graph.get(), connectionPoints());
  if (!deltas)
    return false;
  const auto [deltaX, deltaY] = *deltas;
  // An exact test on the raw deltas, before axis choice and multiplier. Deltas (0, 5) with kX
  // therefore pass it and lead to a translation by zero.
  if (deltaX == 0.0 && deltaY == 0.0)
    return true;
  // With deltas (3, 4), type kX, multiplier 2 and no angle offset, the Y part is dropped and the
  // displacement is (6, 0).
  const PzGeVector3d displacement =
      pzdyn::angleOffsetDisplacement(*this, deltaX, deltaY, distanceType);
  return transformOwnSelection(representation, PzGeMatrix3d::translation(displacement), true);
}
