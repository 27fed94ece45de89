// The flip parameter and its grip: registration, the accessors, the flip
// property, the arrow, the evaluation and its commit, instance data, and
// the DWG and DXF data of both.
#include "parameters/flip_parameter.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "parameters/grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <array>

// Holds a two-state value twice, committed and updated, on the parameter and again on its grip.
// setPropertyValue changes the updated copy on both objects; evaluate then sets the arrow and
// commits the grip, while the parameter's own copies stay different until graphEvalEnd, which is
// what hasPendingChange reports in between. The arrow is computed afresh from the updated points
// and state. Filed sections are read into a snapshot taken from the implementation and copied back
// from it, and instance data is a chain of result buffers in which the states follow the base
// class's items.
PZDYN_DEFINE_MEMBERS(PzDbBlockFlipParameter, L"AcDbBlockFlipParameter",
                     &PzDbBlock2PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKFLIPPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockFlipParameter>)
PZDYN_DEFINE_MEMBERS(PzDbBlockFlipGrip, L"AcDbBlockFlipGrip", &PzDbBlockGrip::desc, nullptr, 25, 55,
                     pzdyn::ClassKind::kConcrete, L"BLOCKFLIPGRIP",
                     &pzdyn::pseudoConstructor<PzDbBlockFlipGrip>)

namespace {

using Impl = PzDbBlockFlipParameterImpl;
using GripImpl = PzDbBlockFlipGripImpl;

// dxfOutFields and dxfInFields share this text, so a changed marker would no longer match DXF data
// already written.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockFlipParameter";
constexpr const wchar_t* kGripSubclassMarker = L"AcDbBlockFlipGrip";
// Names two things: the input record that feeds the parameter and the output that gives the
// committed state.
constexpr const wchar_t* kFlipConnection = L"Flip";
// Names both an output and the carrier of the flip property, so a change here reaches every place
// that looks the property up.
constexpr const wchar_t* kUpdatedFlipConnection = L"UpdatedFlip";
// Group code of a 16-bit integer; it types the saved items, the connection values and the property
// descriptor alike.
constexpr int kStateItem = 70;

// Outputs, the property value and the parameter's saved state are all built here, so each has the
// same group code and holds exactly 0 or 1.
PzSmartPtr<PzResBuf> stateValue(bool flipped) {
  return PzResBuf::newRb(kStateItem, static_cast<std::int16_t>(flipped ? 1 : 0));
}

/// `item` when it is a state item (group 70); null otherwise.
const PzResBuf* stateItem(const PzResBuf* item) {
  // Accepts null, so a caller can pass the result of a walk along the chain without testing it
  // first.
  return item && item->restype() == kStateItem ? item : nullptr;
}

/// Whether `value` is a whole number a flip state can be read from.
bool isIntegerValue(const PzResBuf* value) {
  // The type follows from the group code: 70 gives a 16-bit integer and passes, 40 gives a double
  // and is refused. `value` is dereferenced at once, so callers must rule out null.
  switch (PzDxfCode::_getType(value->restype())) {
  case PzDxfCode::kInteger8:
  case PzDxfCode::kInteger16:
  case PzDxfCode::kInteger32:
  case PzDxfCode::kInteger64:
    return true;
  default:
    return false;
  }
}

// Anything but kFlipped becomes 0, which keeps the grip's integer states within what
// FlipGripData::isValid accepts.
std::int32_t stateOf(PzDbBlockFlipParameter::FlipState state) {
  return state == PzDbBlockFlipParameter::kFlipped ? 1 : 0;
}

// The parameter's section as filed: (strings flip label, description, base
// and flipped state labels)(point label point)(the "Flip" record) and, for
// every filer but the drawing-file filer, (bool updated state)(bool
// state); DXF 305 to 308, 1012, 309 and 96.
struct FlipData {
  // Starting from the current values matters: a field the reader does not meet, such as the states
  // in a drawing file or an absent DXF group, keeps what the object had.
  explicit FlipData(const Impl& impl)
      : flipLabel(impl.flipLabel), flipLabelDescription(impl.flipLabelDescription),
        baseStateLabel(impl.baseStateLabel), flippedStateLabel(impl.flippedStateLabel),
        definitionLabelPoint(impl.definitionLabelPoint), record(impl.connectionPoint(0)),
        flipState(impl.flipState), updatedFlipState(impl.updatedFlipState) {}
  // Copies every field, read or not; the ones not read still hold the values taken from `impl` at
  // construction.
  void copyInto(Impl& impl) const {
    impl.flipLabel = flipLabel;
    impl.flipLabelDescription = flipLabelDescription;
    impl.baseStateLabel = baseStateLabel;
    impl.flippedStateLabel = flippedStateLabel;
    impl.definitionLabelPoint = definitionLabelPoint;
    impl.connectionPoint(0) = record;
    impl.flipState = flipState;
    impl.updatedFlipState = updatedFlipState;
  }
  // The stream has no tags, so this order and these types must mirror dwgOutFields exactly; one
  // extra or missing read would shift everything after it.
  void readDwg(PzDbDwgFiler* filer) {
    flipLabel = filer->rdString();
    flipLabelDescription = filer->rdString();
    baseStateLabel = filer->rdString();
    flippedStateLabel = filer->rdString();
    definitionLabelPoint = filer->rdPoint3d();
    // The id is unsigned but filed as a signed 32-bit integer: 4294967295 travels as -1, and the
    // cast restores it.
    record.nodeId = static_cast<unsigned>(filer->rdInt32());
    record.sourceName = filer->rdString();
    // The same test guards the writes in dwgOutFields. The updated state comes first, then the
    // committed one.
    if (filer->filerType() != PzDb::kFileFiler) {
      updatedFlipState = filer->rdBool();
      flipState = filer->rdBool();
    }
  }
  // Dispatches on the group code alone, so items may come in any order, and unknown codes are
  // passed over with eOk. No code carries a state, so a DXF read leaves both as they were.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    switch (code) {
    case 305:
      flipLabel = wrap.rdString();
      break;
    case 306:
      flipLabelDescription = wrap.rdString();
      break;
    case 307:
      baseStateLabel = wrap.rdString();
      break;
    case 308:
      flippedStateLabel = wrap.rdString();
      break;
    case 309:
      record.sourceName = wrap.rdString();
      break;
    case 96:
      record.nodeId = static_cast<unsigned>(wrap.rdInt32());
      break;
    case 1012:
      definitionLabelPoint = wrap.rdPoint3d();
      break;
    default:
      break;
    }
    return Pzen::eOk;
  }

  PzString flipLabel;
  PzString flipLabelDescription;
  PzString baseStateLabel;
  PzString flippedStateLabel;
  PzGePoint3d definitionLabelPoint;
  PzDbConnectionPoint record;
  bool flipState;
  bool updatedFlipState;
};

// The grip's section as filed: (int32 unk)(doubles x, y, z of the
// orientation) and, for every filer but the drawing-file filer, (int16
// updated state)(int16 state); DXF 140 to 142 and 93.
struct FlipGripData {
  // Works as FlipData does: unread fields fall back to the grip's present values.
  explicit FlipGripData(const GripImpl& impl)
      : orientation{impl.orientation}, unk(impl.unk), flipState(impl.flipState),
        updatedFlipState(impl.updatedFlipState) {}
  void copyInto(GripImpl& impl) const {
    impl.orientation = orientation.value;
    impl.unk = unk;
    impl.flipState = flipState;
    impl.updatedFlipState = updatedFlipState;
  }
  // `unk` comes before the orientation here, although the DXF writer puts it last; this order has
  // to match the grip's dwgOutFields.
  void readDwg(PzDbDwgFiler* filer) {
    unk = filer->rdInt32();
    orientation.readDwg(filer);
    if (filer->filerType() != PzDb::kFileFiler) {
      updatedFlipState = filer->rdInt16();
      flipState = filer->rdInt16();
    }
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    // The orientation is offered the code first and takes its own groups; a code it declines is
    // compared with 93, and the rest are ignored.
    if (!orientation.readDxfItem(wrap, code) && code == 93)
      unk = wrap.rdInt32();
    return Pzen::eOk;
  }
  /// The states are filed in 16 bits and are 0 or 1.
  bool isValid() const { return isState(flipState) && isState(updatedFlipState); }
  // The grip's getters cast the stored integer straight to FlipState, so a filed 2, which is no
  // enumerator, fails this test.
  static bool isState(std::int32_t state) { return state == 0 || state == 1; }

  pzdyn::FiledOrientation orientation;
  std::int32_t unk;
  std::int32_t flipState;
  std::int32_t updatedFlipState;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockFlipParameter

const pzdyn::ConnectionPointInfo PzDbBlockFlipParameterImpl::kConnections[1] = {
    {kFlipConnection, PzDb::kDwgInt16}};

PzDbBlockFlipParameter::PzDbBlockFlipParameter()
    : PzDbBlock2PtParameter(new PzDbBlockFlipParameterImpl) {}
// For derived classes that bring their own implementation. It must be a PzDbBlockFlipParameterImpl
// or derive from it, because the methods reach it through implOf<Impl>.
PzDbBlockFlipParameter::PzDbBlockFlipParameter(PzDbSystemInternals* impl)
    : PzDbBlock2PtParameter(impl) {}
PzDbBlockFlipParameter::~PzDbBlockFlipParameter() = default;

// The id is half of the link; setDataConnection supplies the output name, and both belong to the
// single record at index 0.
void PzDbBlockFlipParameter::setDataId(const unsigned& nodeId) {
  assertWriteEnabled();
  implOf<Impl>(this)->connectionPoint(0).nodeId = nodeId;
}

void PzDbBlockFlipParameter::setDataConnection(const PzString& connection) {
  assertWriteEnabled();
  implOf<Impl>(this)->connectionPoint(0).sourceName = connection;
}

PzString PzDbBlockFlipParameter::flipLabel() const {
  return implOf<Impl>(this)->flipLabel;
}
// The label doubles as the property's name in getPropertyDescription. Renaming it leaves the
// connection name "UpdatedFlip", by which values are read and set, unchanged.
void PzDbBlockFlipParameter::setFlipLabel(const PzString& label) {
  implOf<Impl>(this)->flipLabel = label;
}
PzString PzDbBlockFlipParameter::flipLabelDescription() const {
  return implOf<Impl>(this)->flipLabelDescription;
}
void PzDbBlockFlipParameter::setFlipLabelDescription(const PzString& description) {
  implOf<Impl>(this)->flipLabelDescription = description;
}
PzString PzDbBlockFlipParameter::baseStateLabel() const {
  return implOf<Impl>(this)->baseStateLabel;
}
void PzDbBlockFlipParameter::setBaseStateLabel(const PzString& label) {
  implOf<Impl>(this)->baseStateLabel = label;
}
PzString PzDbBlockFlipParameter::flippedStateLabel() const {
  return implOf<Impl>(this)->flippedStateLabel;
}
void PzDbBlockFlipParameter::setFlippedStateLabel(const PzString& label) {
  implOf<Impl>(this)->flippedStateLabel = label;
}
PzGePoint3d PzDbBlockFlipParameter::definitionLabelPoint() const {
  return implOf<Impl>(this)->definitionLabelPoint;
}
void PzDbBlockFlipParameter::setDefinitionLabelPoint(const PzGePoint3d& point) {
  implOf<Impl>(this)->definitionLabelPoint = point;
}

PzDbBlockFlipParameter::FlipState PzDbBlockFlipParameter::flipState() const {
  return implOf<Impl>(this)->flipState ? kFlipped : kNotFlipped;
}
// Touches the committed copy alone. With the updated state not flipped, passing kFlipped makes
// hasPendingChange true, and the next graphEvalEnd puts the committed state back to not flipped.
void PzDbBlockFlipParameter::setFlipState(FlipState state) {
  implOf<Impl>(this)->flipState = state == kFlipped;
}
PzDbBlockFlipParameter::FlipState PzDbBlockFlipParameter::updatedFlipState() const {
  return implOf<Impl>(this)->updatedFlipState ? kFlipped : kNotFlipped;
}
// The grip's updated state is not changed here, whereas setPropertyValue sets both.
void PzDbBlockFlipParameter::setUpdatedFlipState(FlipState state) {
  implOf<Impl>(this)->updatedFlipState = state == kFlipped;
}

PzSmartPtr<PzDbBlockFlipGrip>
PzDbBlockFlipParameter::getAssociatedFlipGrip(PzDb::OpenMode mode) const {
  // A grip of another class gives null here, while the implementation's flipGrip throws. The new
  // pointer is built while the temporary from getAssociatedGrip still holds the object.
  return PzSmartPtr<PzDbBlockFlipGrip>(
      PzDbBlockFlipGrip::cast(getAssociatedGrip(kBaseComponent, mode).get()));
}

Pzen::ErrorStatus PzDbBlockFlipParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  // The base call is an argument, so the two-point part is written before the lambda can run, and
  // its status is handed on to writeDwgSection.
  return pzdyn::writeDwgSection(PzDbBlock2PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrString(impl->flipLabel);
    filer->wrString(impl->flipLabelDescription);
    filer->wrString(impl->baseStateLabel);
    filer->wrString(impl->flippedStateLabel);
    filer->wrPoint3d(impl->definitionLabelPoint);
    // Must produce the node id and then the output name of one record, since FlipData::readDwg
    // reads exactly those two at this place.
    impl->dwgOutConnectionPoints(filer);
    if (filer->filerType() != PzDb::kFileFiler) {
      filer->wrBool(impl->updatedFlipState);
      filer->wrBool(impl->flipState);
    }
  });
}

Pzen::ErrorStatus PzDbBlockFlipParameter::dwgInFields(PzDbDwgFiler* filer) {
  // The two-point part has been read into the object before the snapshot is used, so the snapshot
  // protects this class's own section and not the base's.
  return pzdyn::readDwgSection<FlipData>(PzDbBlock2PtParameter::dwgInFields(filer), filer,
                                         *implOf<Impl>(this));
}

Pzen::ErrorStatus PzDbBlockFlipParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const Impl* impl = implOf<Impl>(this);
  return pzdyn::writeDxfSection(
      PzDbBlock2PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
      [&](PzDbDxfFilerWrap& wrap) {
        wrap.wrString(305, impl->flipLabel);
        wrap.wrString(306, impl->flipLabelDescription);
        wrap.wrString(307, impl->baseStateLabel);
        wrap.wrString(308, impl->flippedStateLabel);
        wrap.wrPoint3d(1012, impl->definitionLabelPoint);
        wrap.wrString(309, impl->connectionPoint(0).sourceName);
        // The cast keeps the bit pattern of a large id, and readDxfItem reverses it. The states
        // are not written to DXF.
        wrap.wrInt32(96, static_cast<std::int32_t>(impl->connectionPoint(0).nodeId));
      });
}

Pzen::ErrorStatus PzDbBlockFlipParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<FlipData>(PzDbBlock2PtParameter::dxfInFields(filer), filer,
                                         kSubclassMarker, *implOf<Impl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockFlipParameterImpl

PzDbBlockFlipParameterImpl::PzDbBlockFlipParameterImpl() : KuDbConnectionPointsImpl(kConnections) {}
PzDbBlockFlipParameterImpl::~PzDbBlockFlipParameterImpl() = default;

PzSmartPtr<PzDbBlockFlipGrip> PzDbBlockFlipParameterImpl::flipGrip() const {
  const unsigned gripId = gripIds[PzDbBlockParameter::kBaseComponent];
  // Zero stands for no grip at this component, so the graph is not opened.
  if (gripId == 0)
    return nullptr;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  if (!graph)
    return nullptr;
  // The graph is opened for read but the node for write, because each caller goes on to change the
  // grip. `graph` must stay alive while the shadow uses its raw pointer.
  PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph.get()).getNode(gripId, PzDb::kForWrite);
  if (!node)
    return nullptr;
  PzDbBlockFlipGrip* grip = PzDbBlockFlipGrip::cast(node.get());
  // A missing node is an ordinary case and gives null; a node of the wrong class is reported by an
  // exception, so callers can take null to mean no grip.
  if (!grip)
    throw PzError_NotThatKindOfClass(node->isA(), PzDbBlockFlipGrip::desc());
  return PzSmartPtr<PzDbBlockFlipGrip>(grip);
}

// Base (0,0,0) and end (4,0,0) give along = (4,0,0) and across = (0,4,0), or (0,-4,0) when
// flipped. The length is the distance between the points, not 1, and coinciding points give a zero
// vector.
PzGeVector3d PzDbBlockFlipParameterImpl::arrowFor(bool flipped) const {
  const PzGeVector3d along = updatedEndPoint - updatedBasePoint;
  const PzGeVector3d across(-along.y, along.x, along.z);
  return flipped ? -across : across;
}

void PzDbBlockFlipParameterImpl::getConnectionNames(PzArray<PzString>& names) const {
  PzDbBlock2PtParameterImpl::getConnectionNames(names);
  names.append(PzString(kFlipConnection));
  names.append(PzString(kUpdatedFlipConnection));
}

PzSmartPtr<PzResBuf>
PzDbBlockFlipParameterImpl::getConnectionValue(const PzString& connection) const {
  // Names match without regard to case. This class's two names are tested first, and the rest go
  // to the two-point part.
  if (connection.equalsNoCase(kFlipConnection))
    return stateValue(flipState);
  if (connection.equalsNoCase(kUpdatedFlipConnection))
    return stateValue(updatedFlipState);
  return PzDbBlock2PtParameterImpl::getConnectionValue(connection);
}

bool PzDbBlockFlipParameterImpl::hasInstanceData() const {
  // True even when not flipped: the state item is always saved, and loadInstanceData fails without
  // it.
  return true;
}

bool PzDbBlockFlipParameterImpl::loadInstanceData(PzDbBlockElement* element,
                                                  const PzResBuf*& cursor,
                                                  bool keepDefinitionValues) {
  // The two-point load changes the points as it reads; they are put back
  // when the state item is not there.
  const std::array<PzGePoint3d, 4> points{basePoint, endPoint, updatedBasePoint, updatedEndPoint};
  const PzGeVector3d keptNormal = normal;
  // The base advances this local copy, so the caller's cursor has not moved if the load fails.
  const PzResBuf* item = cursor;
  if (!PzDbBlock2PtParameterImpl::loadInstanceData(element, item, keepDefinitionValues))
    return false;
  const PzResBuf* state = stateItem(item);
  if (!state) {
    basePoint = points[0];
    endPoint = points[1];
    updatedBasePoint = points[2];
    updatedEndPoint = points[3];
    normal = keptNormal;
    return false;
  }
  // Any value other than 0 counts as flipped.
  updatedFlipState = state->getInt16() != 0;
  // Take a committed state of not flipped and a loaded 1. With `keepDefinitionValues` the two
  // states differ and hasPendingChange is true; without it both become flipped and nothing is
  // pending.
  if (!keepDefinitionValues)
    flipState = updatedFlipState;
  // Leaves the cursor on the item after the state, or null at the end of the chain, ready for the
  // next reader.
  cursor = state->nextRb();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlockFlipParameterImpl::saveInstanceData(const PzDbBlockElement* element) const {
  PzSmartPtr<PzResBuf> chain = PzDbBlock2PtParameterImpl::saveInstanceData(element);
  // Saves the updated state, as loadInstanceData takes the item back as the updated one. It must
  // come after the two-point items, which are loaded first.
  chain->append(stateValue(updatedFlipState));
  return chain;
}

void PzDbBlockFlipParameterImpl::updateConnections() {
  // The base goes first so that the two-point grips are placed before the arrow is set across the
  // updated points.
  PzDbBlock2PtParameterImpl::updateConnections();
  if (PzSmartPtr<PzDbBlockFlipGrip> grip = flipGrip())
    grip->setOrientation(arrowFor(updatedFlipState));
}

bool PzDbBlockFlipParameterImpl::evaluate(const PzDbEvalContext*) {
  // The arrow is set from the state rather than turned, so that a state
  // set more than once before this evaluation still shows as it is.
  if (PzSmartPtr<PzDbBlockFlipGrip> grip = flipGrip()) {
    grip->setOrientation(arrowFor(updatedFlipState));
    // Commits the grip but leaves the parameter's flipState alone: levelling that here would hide
    // the pending flip from the rest of the evaluation. A parameter without a grip still evaluates
    // to true.
    implOf<GripImpl>(grip.get())->flipState = implOf<GripImpl>(grip.get())->updatedFlipState;
  }
  return true;
}

bool PzDbBlockFlipParameterImpl::hasPendingChange() const {
  // Compares states rather than counting changes, so flipping twice before an evaluation leaves
  // nothing pending.
  return updatedFlipState != flipState;
}

void PzDbBlockFlipParameterImpl::graphEvalEnd(bool activatedFrom) {
  PzDbBlock2PtParameterImpl::graphEvalEnd(activatedFrom);
  // The parameter's pending change ends here, once the graph has been evaluated; committing sooner
  // would make hasPendingChange false too early.
  flipState = updatedFlipState;
}

// Appends a single descriptor and does not call the base, so the two-point properties are not
// listed for a flip parameter.
void PzDbBlockFlipParameterImpl::getPropertyDescription(
    const PzDbBlockParameter* parameter,
    PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  PzDbBlkParamPropertyDescriptor flip;
  flip.propertyName = flipLabel;
  flip.connectionName = kUpdatedFlipConnection;
  // Must agree with the group code stateValue gives, because getPropertyValue answers with such an
  // item.
  flip.propertyType = kStateItem;
  flip.unitsType = PzDbBlkParamPropertyDescriptor::kNoUnits;
  flip.readOnly = propertiesReadOnly(parameter);
  flip.show = showProperties;
  flip.hasValueList = true;
  // The list holds the enumerators 0 and 1 as shorts, the same width as a group 70 value.
  flip.allowedValues.append(
      PzDbEvalVariant(static_cast<short>(PzDbBlockFlipParameter::kNotFlipped)));
  flip.allowedValues.append(PzDbEvalVariant(static_cast<short>(PzDbBlockFlipParameter::kFlipped)));
  flip.description = flipLabelDescription;
  descriptors.append(flip);
}

PzSmartPtr<PzResBuf> PzDbBlockFlipParameterImpl::getPropertyValue(const PzString& connection,
                                                                  const PzGeMatrix3d&) const {
  // A state has no position or direction, so the block transform is ignored.
  if (connection.equalsNoCase(kUpdatedFlipConnection))
    return stateValue(updatedFlipState);
  return nullptr;
}

bool PzDbBlockFlipParameterImpl::setPropertyValue(const PzString& connection, const PzResBuf* value,
                                                  const PzGeMatrix3d&) {
  // The null test has to stand before isIntegerValue, which dereferences the value.
  if (!connection.equalsNoCase(kUpdatedFlipConnection) || !value || !isIntegerValue(value))
    return false;
  // Without the grip the flip is refused before anything changes: a state
  // left pending would be committed by the next evaluation of the graph
  // without the selection being mirrored.
  PzSmartPtr<PzDbBlockFlipGrip> grip = flipGrip();
  if (!grip)
    return false;
  // Reads the widest type because all four integer widths are admitted. The value is not checked
  // against the allowed list: 5 is taken as flipped.
  updatedFlipState = value->getInt64() != 0;
  // Keeps the grip in step with the parameter; evaluate later commits the grip from this copy, not
  // from the parameter's.
  implOf<GripImpl>(grip.get())->updatedFlipState = updatedFlipState ? 1 : 0;
  return true;
}

// ---------------------------------------------------------------------------
// PzDbBlockFlipGrip

PzDbBlockFlipGrip::PzDbBlockFlipGrip() : PzDbBlockGrip(new PzDbBlockFlipGripImpl) {}
PzDbBlockFlipGrip::PzDbBlockFlipGrip(PzDbSystemInternals* impl) : PzDbBlockGrip(impl) {}
PzDbBlockFlipGrip::~PzDbBlockFlipGrip() = default;

void PzDbBlockFlipGrip::graphEvalEnd(bool activatedFrom) {
  PzDbBlockGrip::graphEvalEnd(activatedFrom);
  GripImpl* impl = implOf<GripImpl>(this);
  // If the parameter's evaluate has already levelled the two, this changes nothing; otherwise the
  // grip is committed here.
  impl->flipState = impl->updatedFlipState;
}

int PzDbBlockFlipGrip::getUnk() const {
  assertReadEnabled();
  return implOf<GripImpl>(this)->unk;
}
void PzDbBlockFlipGrip::setUnk(const int& value) {
  assertWriteEnabled();
  implOf<GripImpl>(this)->unk = value;
}
int PzDbBlockFlipGrip::getFlipped() const {
  assertReadEnabled();
  return implOf<GripImpl>(this)->flipped;
}
void PzDbBlockFlipGrip::setFlipped(const int& flipped) {
  assertWriteEnabled();
  // Stored as given, without reduction to 0 or 1 and without effect on the two states.
  // saveInstanceData narrows it to 16 bits, so it has to fit.
  implOf<GripImpl>(this)->flipped = flipped;
}

PzDbBlockFlipParameter::FlipState PzDbBlockFlipGrip::flipState() const {
  // The plain cast relies on the field being 0 or 1, which stateOf, setPropertyValue and
  // loadInstanceData each ensure when they write a state.
  return static_cast<PzDbBlockFlipParameter::FlipState>(implOf<GripImpl>(this)->flipState);
}
void PzDbBlockFlipGrip::setFlipState(PzDbBlockFlipParameter::FlipState state) {
  implOf<GripImpl>(this)->flipState = stateOf(state);
}
PzDbBlockFlipParameter::FlipState PzDbBlockFlipGrip::updatedFlipState() const {
  return static_cast<PzDbBlockFlipParameter::FlipState>(implOf<GripImpl>(this)->updatedFlipState);
}
void PzDbBlockFlipGrip::setUpdatedFlipState(PzDbBlockFlipParameter::FlipState state) {
  implOf<GripImpl>(this)->updatedFlipState = stateOf(state);
}
PzGeVector3d PzDbBlockFlipGrip::orientation() const {
  return implOf<GripImpl>(this)->orientation;
}
void PzDbBlockFlipGrip::setOrientation(const PzGeVector3d& orientation) {
  // Kept with its length. The parameter's updateConnections and evaluate replace it, so a
  // direction set by hand lasts until one of them runs.
  implOf<GripImpl>(this)->orientation = orientation;
}

Pzen::ErrorStatus PzDbBlockFlipGrip::dwgOutFields(PzDbDwgFiler* filer) const {
  const GripImpl* impl = implOf<GripImpl>(this);
  return pzdyn::writeDwgSection(PzDbBlockGrip::dwgOutFields(filer), filer, [&] {
    filer->wrInt32(impl->unk);
    pzdyn::FiledOrientation{impl->orientation}.writeDwg(filer);
    if (filer->filerType() != PzDb::kFileFiler) {
      // The fields are 32 bits wide but hold 0 or 1, so narrowing loses nothing.
      filer->wrInt16(static_cast<std::int16_t>(impl->updatedFlipState));
      filer->wrInt16(static_cast<std::int16_t>(impl->flipState));
    }
  });
}

Pzen::ErrorStatus PzDbBlockFlipGrip::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<FlipGripData>(PzDbBlockGrip::dwgInFields(filer), filer,
                                             *implOf<GripImpl>(this));
}

Pzen::ErrorStatus PzDbBlockFlipGrip::dxfOutFields(PzDbDxfFiler* filer) const {
  const GripImpl* impl = implOf<GripImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlockGrip::dxfOutFields(filer), filer, kGripSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  pzdyn::FiledOrientation{impl->orientation}.writeDxf(wrap);
                                  // Neither the states nor `flipped` goes into DXF; a read
                                  // therefore leaves the grip's present values of all three.
                                  wrap.wrInt32(93, impl->unk);
                                });
}

Pzen::ErrorStatus PzDbBlockFlipGrip::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<FlipGripData>(PzDbBlockGrip::dxfInFields(filer), filer,
                                             kGripSubclassMarker, *implOf<GripImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockFlipGripImpl

PzDbBlockFlipGripImpl::PzDbBlockFlipGripImpl() = default;
PzDbBlockFlipGripImpl::~PzDbBlockFlipGripImpl() = default;

bool PzDbBlockFlipGripImpl::hasInstanceData() const {
  return true;
}

bool PzDbBlockFlipGripImpl::loadInstanceData(PzDbBlockElement* element, const PzResBuf*& cursor,
                                             bool keepDefinitionValues) {
  const PzResBuf* item = cursor;
  if (!PzDbBlockGripImpl::loadInstanceData(element, item, keepDefinitionValues))
    return false;
  const PzResBuf* flippedItem = stateItem(item);
  // When the first item is absent, null passes through stateItem, so the one test on `state`
  // covers both items.
  const PzResBuf* state = stateItem(flippedItem ? flippedItem->nextRb() : nullptr);
  if (!state)
    return false;
  // Both items have been found by now, so a chain with just one of them alters none of the fields
  // set below. Items 1 and 0 give flipped = 1 and an updated state of 0.
  flipped = flippedItem->getInt16();
  updatedFlipState = state->getInt16() != 0 ? 1 : 0;
  if (!keepDefinitionValues)
    flipState = updatedFlipState;
  cursor = state->nextRb();
  return true;
}

PzSmartPtr<PzResBuf>
PzDbBlockFlipGripImpl::saveInstanceData(const PzDbBlockElement* element) const {
  // Fallback for an element that is no grip or has no associated parameter: `flipped` is then
  // written twice.
  std::int32_t state = flipped;
  if (const PzDbBlockGrip* grip = PzDbBlockGrip::cast(element)) {
    if (PzSmartPtr<PzDbBlockParameter> associated = grip->getAssociatedParameter(PzDb::kForRead)) {
      const PzDbBlockFlipParameter* parameter = PzDbBlockFlipParameter::cast(associated.get());
      // Thrown before the chain is begun, so no partial data is returned.
      if (!parameter)
        throw PzError_NotThatKindOfClass(associated->isA(), PzDbBlockFlipParameter::desc());
      // Takes the state from the parameter and not from the grip's own copy. With flipped = 0 and
      // a parameter updated to flipped, the items saved are 0 and then 1.
      state = implOf<Impl>(parameter)->updatedFlipState ? 1 : 0;
    }
  }
  PzSmartPtr<PzResBuf> chain = PzDbBlockGripImpl::saveInstanceData(element);
  // Both items carry group 70, so position alone tells them apart; loadInstanceData expects
  // `flipped` first.
  chain->append(PzResBuf::newRb(kStateItem, static_cast<std::int16_t>(flipped)));
  chain->append(PzResBuf::newRb(kStateItem, static_cast<std::int16_t>(state)));
  return chain;
}
