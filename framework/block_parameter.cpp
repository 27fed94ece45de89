// The parameter base: property access with its access checks, the
// read-only rule over the graph's actions, the parameter's DWG and DXF
// data, and the property-info records with their filing.
#include "framework/block_parameter.h"

#include "framework/block_action.h"
#include "framework/eval_context.h"
#include "framework/section_reader.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <algorithm>
#include <limits>

// Wraps access checks and error handling around an implementation object that supplies a
// parameter's behaviour. Many public methods forward to PzDbBlockParameterImpl, whose answers here
// are those of a parameter with no properties, no grips and no geometry. A successful property
// write is followed by an update of the connections. PropertyInfo files lists of connection
// records, limiting its count when writing and rebuilding it from the records actually read.
// Whether properties are read-only is not stored but worked out by searching the graph for an
// action that reads from the parameter.
PZDYN_DEFINE_MEMBERS(PzDbBlockParameter, L"AcDbBlockParameter", &PzDbBlockElement::desc, nullptr,
                     25, 55, pzdyn::ClassKind::kAbstract, nullptr, nullptr)

namespace {

// Used for both writing and reading the DXF section, so the two have to change together.
constexpr const wchar_t* kSubclassMarker = L"AcDbBlockParameter";
// The answer of addGrip when no grip was added. It is not 0, so a caller that tests for 0 would
// take it for a node id.
constexpr unsigned kNoGrip = 0xFFFFFFFFu;

// The parameter's section as filed: (bool showProperties)(bool
// chainActions); DXF 280 and 281 as 8-bit integers.
struct ParameterData {
  // Begins with the current flags, so a flag whose DXF item is absent keeps its value when
  // copyInto runs.
  explicit ParameterData(const PzDbBlockParameterImpl& impl)
      : showProperties(impl.showProperties), chainActions(impl.chainActions) {}
  void copyInto(PzDbBlockParameterImpl& impl) const {
    impl.showProperties = showProperties;
    impl.chainActions = chainActions;
  }
  // Same order as in dwgOutFields; both fields are plain booleans, so a swap would go unnoticed
  // and exchange the two flags.
  void readDwg(PzDbDwgFiler* filer) {
    showProperties = filer->rdBool();
    chainActions = filer->rdBool();
  }
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    // Any non-zero integer counts as true. Codes other than 280 and 281 are ignored without an
    // error.
    if (code == 280)
      showProperties = wrap.rdInt8() != 0;
    else if (code == 281)
      chainActions = wrap.rdInt8() != 0;
    return Pzen::eOk;
  }

  bool showProperties;
  bool chainActions;
};

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockParameter::PropertyInfo

PzDbBlockParameter::PropertyInfo::PropertyInfo() = default;
PzDbBlockParameter::PropertyInfo::PropertyInfo(const PropertyInfo& other) = default;
PzDbBlockParameter::PropertyInfo::PropertyInfo(PropertyInfo&& other) noexcept = default;
PzDbBlockParameter::PropertyInfo&
PzDbBlockParameter::PropertyInfo::operator=(const PropertyInfo& other) = default;
PzDbBlockParameter::PropertyInfo&
PzDbBlockParameter::PropertyInfo::operator=(PropertyInfo&& other) noexcept = default;
PzDbBlockParameter::PropertyInfo::~PropertyInfo() = default;

// The count and the array can disagree, so the number filed is limited to the records that exist:
// count 5 with 3 records gives 3, count 2 with 3 records gives 2, and count -1 gives 0.
int PzDbBlockParameter::PropertyInfo::filedCount() const {
  return std::clamp(static_cast<int>(count), 0, connections.length());
}

void PzDbBlockParameter::PropertyInfo::dwgOut(PzDbDwgFiler* filer) const {
  const int filed = filedCount();
  // The limited number is written, not the raw count, so the reader finds exactly as many records
  // as it is told to expect.
  filer->wrInt32(filed);
  for (int i = 0; i < filed; ++i) {
    filer->wrInt32(static_cast<std::int32_t>(connections[i].nodeId));
    filer->wrString(connections[i].sourceName);
  }
}

void PzDbBlockParameter::PropertyInfo::dwgIn(PzDbDwgFiler* filer) {
  // Emptied before anything is read, so a failed or zero count leaves an empty list and not the
  // old records.
  connections.removeAll();
  count = 0;
  std::int32_t read = filer->rdInt32();
  if (filer->filerStatus() != Pzen::eOk || read < 1)
    return;
  if (read > std::numeric_limits<std::int16_t>::max()) {
    // No writer files more records than a 16-bit count holds: the data is broken.
    filer->setFilerStatus(Pzen::eFilerError);
    // Returns before the loop, so a broken count such as 1000000 does not start a long run of
    // reads.
    return;
  }
  for (std::int32_t i = 0; i < read; ++i) {
    unsigned nodeId = static_cast<unsigned>(filer->rdInt32());
    PzString sourceName = filer->rdString();
    // Checked after both fields, so a record cut off halfway is dropped. If the third of four
    // records fails, the first two stay.
    if (filer->filerStatus() != Pzen::eOk)
      break;
    // Just the node id and source name are filed; the remaining two arguments get an empty string
    // and the null value.
    connections.append(PzDbConnectionPoint(nodeId, sourceName, PzString(), PzDb::kDwgNull));
  }
  // Taken from the list rather than from the number read, so it is right after an early stop too.
  // The cast cannot overflow, as the check above limits the list to 32767 records.
  count = static_cast<std::int16_t>(connections.length());
}

// The caller chooses the group codes, so one object can file several lists under different codes.
// Each record is an id item followed by a name item, the order dxfIn expects.
void PzDbBlockParameter::PropertyInfo::dxfOut(PzDbDxfFiler* filer, int countCode, int idCode,
                                              int nameCode) const {
  PzDbDxfFilerWrap wrap(filer);
  const int filed = filedCount();
  wrap.wrInt16(countCode, static_cast<std::int16_t>(filed));
  for (int i = 0; i < filed; ++i) {
    wrap.wrUInt32(idCode, connections[i].nodeId);
    wrap.wrString(nameCode, connections[i].sourceName);
  }
}

void PzDbBlockParameter::PropertyInfo::dxfIn(PzDbDxfFiler* filer, int countCode, int idCode,
                                             int nameCode) {
  PzDbDxfFilerWrap wrap(filer);
  int code = wrap.nextItem();
  // Without the expected count item the list stays as it was, unlike in dwgIn, which empties it
  // first. The item is pushed back for whoever reads next; a negative code leaves nothing to push
  // back.
  if (code != countCode) {
    if (code >= 0)
      wrap.pushBackItem();
    return;
  }
  connections.removeAll();
  const std::int16_t read = wrap.rdInt16();
  // A zero or negative count skips the loop and leaves the list empty.
  for (int i = 0; i < read; ++i) {
    // The run ends at the first item that is not the expected one. A record is appended only once
    // both its id and its name are there, so an id without a name is dropped.
    if (!pzdyn::nextRunItem(wrap, idCode))
      break;
    unsigned nodeId = wrap.rdUInt32();
    if (!pzdyn::nextRunItem(wrap, nameCode))
      break;
    PzString sourceName = wrap.rdString();
    connections.append(PzDbConnectionPoint(nodeId, sourceName, PzString(), PzDb::kDwgNull));
  }
  // Counts the records actually appended, which may be fewer than the count item announced.
  count = static_cast<std::int16_t>(connections.length());
}

void PzDbBlockParameter::PropertyInfo::copyFrom(const PropertyInfo& other) {
  // Copied before the removal below, so that copying an object onto itself does not lose its
  // records.
  const PzArray<PzDbConnectionPoint> source = other.connections;
  // Worked out before the removal for the same reason: afterwards a self-copy would find an empty
  // list and answer 0.
  const int copied = other.filedCount();
  connections.removeAll();
  // The raw count is taken over, though fewer records may be copied; filedCount limits it again
  // whenever the list is filed.
  count = other.count;
  try {
    for (int i = 0; i < copied; ++i)
      connections.append(
          PzDbConnectionPoint(source[i].nodeId, source[i].sourceName, PzString(), PzDb::kDwgNull));
  } catch (const PzError&) {
    // The copy ends where the host error stopped it.
  }
}

// ---------------------------------------------------------------------------
// PzDbBlockParameter

PzDbBlockParameter::PzDbBlockParameter(PzDbSystemInternals* impl) : PzDbBlockElement(impl) {}
PzDbBlockParameter::~PzDbBlockParameter() = default;

PzString PzDbBlockParameter::getPropertyConnectionName(const PzString& property) const {
  return implOf<PzDbBlockParameterImpl>(this)->getPropertyConnectionName(property);
}

void PzDbBlockParameter::getPropertyDescription(
    PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  assertReadEnabled();
  implOf<PzDbBlockParameterImpl>(this)->getPropertyDescription(this, descriptors);
}

PzSmartPtr<PzResBuf>
PzDbBlockParameter::getPropertyValue(const PzString& connection,
                                     const PzGeMatrix3d& blockTransform) const {
  return implOf<PzDbBlockParameterImpl>(this)->getPropertyValue(connection, blockTransform);
}

PzSmartPtr<PzResBuf> PzDbBlockParameter::getPropertyValue(const PzString& connection) const {
  assertReadEnabled();
  // The identity matrix means the value is asked for without any block transform.
  return getPropertyValue(connection, PzGeMatrix3d::kIdentity);
}

PzDbBlockParameter::ParameterComponent
PzDbBlockParameter::getComponentForGrip(unsigned gripNodeId) const {
  return implOf<PzDbBlockParameterImpl>(this)->getComponentForGrip(gripNodeId);
}

// A false answer covers a refusal by the implementation as well as a host error, including a
// failed access check.
bool PzDbBlockParameter::setPropertyValue(const PzString& connection,
                                          const PzGeMatrix3d& blockTransform,
                                          const PzResBuf* value) {
  try {
    assertWriteEnabled();
    PzDbBlockParameterImpl* impl = implOf<PzDbBlockParameterImpl>(this);
    if (!impl->setPropertyValue(connection, value, blockTransform))
      return false;
    // Runs after the value is set and inside the same try, so an error here also answers false
    // although the value has already changed.
    impl->updateConnections();
    return true;
  } catch (const PzError&) {
    return false;
  }
}

bool PzDbBlockParameter::setPropertyValue(const PzString& connection, const PzResBuf* value) {
  return setPropertyValue(connection, PzGeMatrix3d::kIdentity, value);
}

bool PzDbBlockParameter::chainActions() const {
  return implOf<PzDbBlockParameterImpl>(this)->chainActions;
}
void PzDbBlockParameter::setChainActions(bool chainActions) {
  implOf<PzDbBlockParameterImpl>(this)->chainActions = chainActions;
}
bool PzDbBlockParameter::showProperties() const {
  return implOf<PzDbBlockParameterImpl>(this)->showProperties;
}
void PzDbBlockParameter::setShowProperties(bool showProperties) {
  implOf<PzDbBlockParameterImpl>(this)->showProperties = showProperties;
}

// The base has no grips to report: the array is left as it came, neither filled nor cleared.
void PzDbBlockParameter::getGripNodes(PzArray<unsigned>&) const {
  assertReadEnabled();
}

unsigned PzDbBlockParameter::addGrip(ParameterComponent component) {
  assertWriteEnabled();
  return implOf<PzDbBlockParameterImpl>(this)->addGrip(component);
}

PzGePoint3d PzDbBlockParameter::definitionPointForGrip(ParameterComponent component) const {
  assertReadEnabled();
  // PzDbBlockGrip::paramBasePoint uses this answer as the point from which a grip's definition
  // offset is measured.
  return implOf<PzDbBlockParameterImpl>(this)->definitionPointForGrip(component);
}

Pzen::ErrorStatus PzDbBlockParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockParameterImpl* impl = implOf<PzDbBlockParameterImpl>(this);
  // The element part is filed before this section, and dwgInFields reads in the same sequence.
  return pzdyn::writeDwgSection(PzDbBlockElement::dwgOutFields(filer), filer, [&] {
    filer->wrBool(impl->showProperties);
    filer->wrBool(impl->chainActions);
  });
}

Pzen::ErrorStatus PzDbBlockParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<ParameterData>(PzDbBlockElement::dwgInFields(filer), filer,
                                              *implOf<PzDbBlockParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockParameterImpl* impl = implOf<PzDbBlockParameterImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlockElement::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  // Booleans go out as 0 or 1 in 8-bit integers, matching the
                                  // rdInt8 calls in ParameterData::readDxfItem.
                                  wrap.wrInt8(280, impl->showProperties ? 1 : 0);
                                  wrap.wrInt8(281, impl->chainActions ? 1 : 0);
                                });
}

Pzen::ErrorStatus PzDbBlockParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<ParameterData>(PzDbBlockElement::dxfInFields(filer), filer,
                                              kSubclassMarker,
                                              *implOf<PzDbBlockParameterImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockParameterImpl

PzDbBlockParameterImpl::PzDbBlockParameterImpl() = default;
PzDbBlockParameterImpl::~PzDbBlockParameterImpl() = default;

void PzDbBlockParameterImpl::getPropertyDescription(
    const PzDbBlockParameter*, PzArray<PzDbBlkParamPropertyDescriptor>&) const {}

PzSmartPtr<PzResBuf> PzDbBlockParameterImpl::getPropertyValue(const PzString&,
                                                              const PzGeMatrix3d&) const {
  // Null stands for a property that is not known here.
  return nullptr;
}

bool PzDbBlockParameterImpl::setPropertyValue(const PzString&, const PzResBuf*,
                                              const PzGeMatrix3d&) {
  // Refusing the write also keeps PzDbBlockParameter::setPropertyValue from updating the
  // connections.
  return false;
}

PzString PzDbBlockParameterImpl::getPropertyConnectionName(const PzString&) const {
  return PzString();
}

unsigned PzDbBlockParameterImpl::addGrip(PzDbBlockParameter::ParameterComponent) {
  return kNoGrip;
}

PzGePoint3d
PzDbBlockParameterImpl::definitionPointForGrip(PzDbBlockParameter::ParameterComponent) const {
  // With this answer, a grip's definition offset is simply its location measured from the origin.
  return PzGePoint3d::kOrigin;
}

bool PzDbBlockParameterImpl::historyRequired() const {
  return true;
}

bool PzDbBlockParameterImpl::stretchesWhenChained() const {
  return false;
}

// Does nothing, in keeping with stretchesWhenChained answering false; a parameter that stretches
// has to change both.
void PzDbBlockParameterImpl::stretchChained(const PzGeMatrix3d&) {}

std::optional<PzGeVector3d> PzDbBlockParameterImpl::planeNormal() const {
  // An empty optional says there is no plane at all, which a caller can tell apart from any actual
  // vector.
  return std::nullopt;
}

std::optional<pzdyn::TwoPointGeometry> PzDbBlockParameterImpl::twoPointGeometry() const {
  return std::nullopt;
}

bool PzDbBlockParameterImpl::stretchedWhenStartingTheEdit() const {
  return false;
}

namespace pzdyn {

void stretchChainedParameter(PzDbBlockParameter* parameter, const PzGeMatrix3d& matrix) {
  if (!parameter)
    return;
  // Stands outside the try, so a failed access check reaches the caller, while an error from the
  // stretch itself is swallowed. stretchesWhenChained is not consulted here; that is left to the
  // caller.
  parameter->assertWriteEnabled();
  try {
    implOf<PzDbBlockParameterImpl>(parameter)->stretchChained(matrix);
  } catch (const PzError&) {
    // A stretch that fails leaves the parameter where it got to.
  }
}

} // namespace pzdyn

namespace {

/// Whether one of the records `action` names for the read-only rule reads
/// from the node `parameterNodeId`.
bool actionReadsFrom(const PzDbBlockAction* action, unsigned parameterNodeId) {
  // The action itself chooses which of its records count; a connection outside these indexes does
  // not affect the answer, even if it reads from the parameter.
  for (int index : action->drivingConnectionIndexes()) {
    // Declared inside the loop so that nothing from the previous record can be compared again.
    PzDbConnectionPoint record;
    action->getConnections(record, index);
    if (record.nodeId == parameterNodeId)
      return true;
  }
  return false;
}

} // namespace

// Properties are read-only unless an action in the graph is driven by the parameter. For a
// parameter at node 3, an action with a driving record on node 3 answers false; if the driving
// records name just node 5, the answer is true.
bool PzDbBlockParameterImpl::propertiesReadOnly(const PzDbBlockParameter* parameter) const {
  if (!parameter)
    return false;
  const unsigned parameterNodeId = parameter->nodeId();
  PzSmartPtr<PzDbEvalGraph> graph = implOf<PzDbImpEvalExpr>(parameter)->getGraph(PzDb::kForRead);
  // Without a graph no action can be driven by the parameter, so it counts as read-only; a null
  // parameter, by contrast, answers false above.
  if (!graph)
    return true;
  PzArray<unsigned> nodeIds;
  (void)graph->getAllNodes(nodeIds);
  PzDbEvalGraphShadow shadow(graph.get());
  for (unsigned id : nodeIds) {
    PzSmartPtr<PzDbEvalExpr> node = shadow.getNode(id, PzDb::kForRead);
    // The graph also holds grips, parameters and other expressions; the cast sorts out the
    // actions.
    const PzDbBlockAction* action = PzDbBlockAction::cast(node.get());
    // One such action is enough, so the search stops at the first match.
    if (action && actionReadsFrom(action, parameterNodeId))
      return false;
  }
  // Also the answer for a graph that yields no nodes, since the loop then never runs.
  return true;
}
