// The point parameter: its accessors, the X and Y properties, the drag of
// its grip, the building of the grip with its two location expressions,
// and its DWG and DXF data.
#include "parameters/point_parameter.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "framework/section_reader.h"
#include "framework/value_set.h"
#include "parameters/anchored_grips.h"
#include "parameters/grip_expression.h"
#include "parameters/grips.h"
#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <vector>

// Turns a grip drag into a new updated point and offers that point's x and y as two distance
// properties. On evaluation the grip's offset is added to the updated point; the property
// functions read and write the same point, scaled by the block transform. addGrip builds the part
// of the graph this relies on: the grip feeds the parameter, and the parameter feeds two
// expressions that read UpdatedX and UpdatedY. That build either completes or is taken back, with
// AddedNodes holding the nodes until every edge is in place. Filing adds the name, description and
// label point after the one-point section.
PZDYN_DEFINE_MEMBERS(PzDbBlockPointParameter, L"AcDbBlockPointParameter",
                     &PzDbBlock1PtParameter::desc, nullptr, 25, 55, pzdyn::ClassKind::kConcrete,
                     L"BLOCKPOINTPARAMETER", &pzdyn::pseudoConstructor<PzDbBlockPointParameter>)

namespace {

constexpr const wchar_t* kSubclassMarker = L"AcDbBlockPointParameter";
constexpr int kRealItem = 40;
// The graph's answer for a refused node, and addGrip's own failure answer. It differs from 0,
// which in gripId means that there is no grip.
constexpr unsigned kNoGrip = 0xFFFFFFFFu;
constexpr double kZeroScale = 1e-10;

// The section as filed: (position name)(position description)(point
// label); DXF 303, 304 and 1011.
struct PointData {
  // Starts from the held values, so texts or a label point missing from a DXF section stay
  // unchanged after copyInto.
  explicit PointData(const PzDbBlockPointParameterImpl& impl)
      : positionName(impl.positionName), positionDescription(impl.positionDescription),
        definitionLabelPoint(impl.definitionLabelPoint) {}
  void copyInto(PzDbBlockPointParameterImpl& impl) const {
    impl.positionName = positionName;
    impl.positionDescription = positionDescription;
    impl.definitionLabelPoint = definitionLabelPoint;
  }
  // The order must stay that of dwgOutFields, as DWG data carries no codes.
  void readDwg(PzDbDwgFiler* filer) {
    positionName = filer->rdString();
    positionDescription = filer->rdString();
    definitionLabelPoint = filer->rdPoint3d();
  }
  // The codes may come in any order, and others are passed over with eOk.
  Pzen::ErrorStatus readDxfItem(PzDbDxfFilerWrap& wrap, int code) {
    if (code == 303)
      positionName = wrap.rdString();
    else if (code == 304)
      positionDescription = wrap.rdString();
    else if (code == 1011)
      definitionLabelPoint = wrap.rdPoint3d();
    return Pzen::eOk;
  }
  PzString positionName;
  PzString positionDescription;
  PzGePoint3d definitionLabelPoint;
};

/// The coordinate of a point that a property's connection names: x for
/// "UpdatedX", y for "UpdatedY" (case-blind), null for any other name.
double PzGePoint3d::*coordinateOf(const PzString& connection) {
  // Answers a pointer to member, so that getPropertyValue and setPropertyValue pick the coordinate
  // by one and the same rule.
  if (connection.equalsNoCase(L"UpdatedX"))
    return &PzGePoint3d::x;
  if (connection.equalsNoCase(L"UpdatedY"))
    return &PzGePoint3d::y;
  return nullptr;
}

/// The block transform's scale, 1 where a scale of 0 would make a property
/// value meaningless.
double usableScale(const PzGeMatrix3d& blockTransform) {
  const double scale = blockTransform.scale();
  // setPropertyValue divides by this result. With a scale of 2 a value of 10 becomes 5 in the
  // block; with a scale of 0 it is kept as 10 instead of becoming infinite.
  return pzdyn::isZeroWithTolerance(scale, kZeroScale) ? 1.0 : scale;
}

/// A property info of one record: the grip's output `displacement`.
PzDbBlockParameter::PropertyInfo displacementInfo(unsigned gripId, const wchar_t* displacement) {
  PzDbBlockParameter::PropertyInfo info;
  info.connections.append(
      PzDbConnectionPoint(gripId, PzString(displacement), PzString(), PzDb::kDwgNull));
  // Must match the number of connections appended above.
  info.count = 1;
  return info;
}

/// The nodes addGrip has added so far, taken out of the graph (and out of
/// its drawing) again unless the build completes.
class AddedNodes {
public:
  explicit AddedNodes(PzDbEvalGraph* graph) : m_graph(graph) {}
  // Runs on every way out of addGrip, including an exception. After keep the list is empty and
  // nothing happens; otherwise each node leaves the graph, and one that is in a drawing is erased
  // there too.
  ~AddedNodes() {
    for (const PzSmartPtr<PzDbEvalExpr>& node : m_nodes) {
      (void)m_graph->removeNode(node.get());
      if (node->isDatabaseResident())
        (void)node->erase();
    }
  }
  // A copy would take the same nodes out a second time, or remove them after the other one had
  // kept them.
  AddedNodes(const AddedNodes&) = delete;
  AddedNodes& operator=(const AddedNodes&) = delete;

  /// Adds `node` to the graph; its node id, 0xFFFFFFFF when refused.
  unsigned add(PzDbEvalExpr* node) {
    const unsigned nodeId = PzDbEvalGraphShadow(m_graph).addNode(node);
    // A refused node is not recorded, since there is nothing to take back for it.
    if (nodeId != kNoGrip)
      m_nodes.emplace_back(node);
    return nodeId;
  }
  // Call this only when all nodes and edges are in place; from then on the destructor undoes
  // nothing.
  void keep() { m_nodes.clear(); }

private:
  // Not owned: the graph must outlive this object.
  PzDbEvalGraph* m_graph;
  std::vector<PzSmartPtr<PzDbEvalExpr>> m_nodes;
};

/// A new grip location expression reading `output` of the node `parameterId`.
PzSmartPtr<PzDbBlockGripExpr> locationExpression(unsigned parameterId, const wchar_t* output) {
  // Both expressions take their value through the input DeltaX, the one for y too; they differ
  // only in the parameter output they read.
  PzSmartPtr<PzDbBlockGripExpr> expression = pzMakeCounted<PzDbBlockGripExpr>();
  (void)implOf<PzDbBlockGripExprImpl>(expression.get())
      ->connectTo(PzString(L"DeltaX"), parameterId, PzString(output));
  return expression;
}

} // namespace

// ---------------------------------------------------------------------------
// PzDbBlockPointParameter

PzDbBlockPointParameter::PzDbBlockPointParameter()
    : PzDbBlock1PtParameter(new PzDbBlockPointParameterImpl) {}
PzDbBlockPointParameter::PzDbBlockPointParameter(PzDbSystemInternals* impl)
    : PzDbBlock1PtParameter(impl) {}
PzDbBlockPointParameter::~PzDbBlockPointParameter() = default;

PzString PzDbBlockPointParameter::positionName() const {
  assertReadEnabled();
  return implOf<PzDbBlockPointParameterImpl>(this)->positionName;
}
void PzDbBlockPointParameter::setPositionName(const PzString& name) {
  assertWriteEnabled();
  implOf<PzDbBlockPointParameterImpl>(this)->positionName = name;
}
PzString PzDbBlockPointParameter::positionDescription() const {
  assertReadEnabled();
  return implOf<PzDbBlockPointParameterImpl>(this)->positionDescription;
}
void PzDbBlockPointParameter::setPositionDescription(const PzString& description) {
  assertWriteEnabled();
  implOf<PzDbBlockPointParameterImpl>(this)->positionDescription = description;
}
PzGePoint3d PzDbBlockPointParameter::definitionLabelPoint() const {
  assertReadEnabled();
  return implOf<PzDbBlockPointParameterImpl>(this)->definitionLabelPoint;
}
void PzDbBlockPointParameter::setDefinitionLabelPoint(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbBlockPointParameterImpl>(this)->definitionLabelPoint = point;
}

Pzen::ErrorStatus PzDbBlockPointParameter::dwgOutFields(PzDbDwgFiler* filer) const {
  const PzDbBlockPointParameterImpl* impl = implOf<PzDbBlockPointParameterImpl>(this);
  // The one-point section, with the parameter part before it, is filed first, as its call is an
  // argument here. The other three filing methods keep the same base-first order.
  return pzdyn::writeDwgSection(PzDbBlock1PtParameter::dwgOutFields(filer), filer, [&] {
    filer->wrString(impl->positionName);
    filer->wrString(impl->positionDescription);
    filer->wrPoint3d(impl->definitionLabelPoint);
  });
}

Pzen::ErrorStatus PzDbBlockPointParameter::dwgInFields(PzDbDwgFiler* filer) {
  return pzdyn::readDwgSection<PointData>(PzDbBlock1PtParameter::dwgInFields(filer), filer,
                                          *implOf<PzDbBlockPointParameterImpl>(this));
}

Pzen::ErrorStatus PzDbBlockPointParameter::dxfOutFields(PzDbDxfFiler* filer) const {
  const PzDbBlockPointParameterImpl* impl = implOf<PzDbBlockPointParameterImpl>(this);
  return pzdyn::writeDxfSection(PzDbBlock1PtParameter::dxfOutFields(filer), filer, kSubclassMarker,
                                [&](PzDbDxfFilerWrap& wrap) {
                                  wrap.wrString(303, impl->positionName);
                                  wrap.wrString(304, impl->positionDescription);
                                  wrap.wrPoint3d(1011, impl->definitionLabelPoint);
                                });
}

Pzen::ErrorStatus PzDbBlockPointParameter::dxfInFields(PzDbDxfFiler* filer) {
  return pzdyn::readDxfSection<PointData>(PzDbBlock1PtParameter::dxfInFields(filer), filer,
                                          kSubclassMarker,
                                          *implOf<PzDbBlockPointParameterImpl>(this));
}

// ---------------------------------------------------------------------------
// PzDbBlockPointParameterImpl

PzDbBlockPointParameterImpl::PzDbBlockPointParameterImpl() = default;
PzDbBlockPointParameterImpl::~PzDbBlockPointParameterImpl() = default;

bool PzDbBlockPointParameterImpl::hasInstanceData() const {
  return true;
}

// True is also the answer when there is no grip or no graph: the updated point then simply stays
// as it is. The offset is added to what the point holds, so an updated point (5,5) and an offset
// (2,-1) give (7,4).
bool PzDbBlockPointParameterImpl::evaluate(const PzDbEvalContext*) {
  if (gripId == 0)
    return true;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForRead);
  if (!graph)
    return true;
  PzSmartPtr<PzDbBlockGrip> grip(PzDbEvalGraphShadow(graph.get()).getNode(gripId, PzDb::kForWrite));
  if (grip)
    updatedPoint += grip->gripOffset();
  return true;
}

void PzDbBlockPointParameterImpl::getPropertyDescription(
    const PzDbBlockParameter* parameter,
    PzArray<PzDbBlkParamPropertyDescriptor>& descriptors) const {
  // Asked once, so both coordinates always agree on being read-only.
  const bool readOnly = propertiesReadOnly(parameter);
  for (const auto& [suffix, connection] :
       {std::pair{L" X", L"UpdatedX"}, std::pair{L" Y", L"UpdatedY"}}) {
    PzDbBlkParamPropertyDescriptor descriptor;
    // A position name "Base" gives the properties "Base X" and "Base Y". The connection name is
    // the link back: it is what the two property functions below receive and hand to coordinateOf.
    descriptor.propertyName = positionName + PzString(suffix);
    descriptor.connectionName = PzString(connection);
    descriptor.propertyType = kRealItem;
    descriptor.readOnly = readOnly;
    descriptor.show = showProperties;
    descriptor.description = positionDescription;
    descriptor.unitsType = PzDbBlkParamPropertyDescriptor::kDistance;
    descriptors.append(descriptor);
  }
}

PzSmartPtr<PzResBuf>
PzDbBlockPointParameterImpl::getPropertyValue(const PzString& connection,
                                              const PzGeMatrix3d& blockTransform) const {
  double PzGePoint3d::*coordinate = coordinateOf(connection);
  if (!coordinate)
    return nullptr;
  // The block's coordinate is shown at the size of the reference: x = 5 under a scale of 2 reads
  // as 10. The scale is used as it is, so a scale of 0 shows 0.
  return PzResBuf::newRb(kRealItem, updatedPoint.*coordinate * blockTransform.scale());
}

bool PzDbBlockPointParameterImpl::setPropertyValue(const PzString& connection,
                                                   const PzResBuf* value,
                                                   const PzGeMatrix3d& blockTransform) {
  double PzGePoint3d::*coordinate = coordinateOf(connection);
  // The group code must be exactly 40; an integer item is refused, and a refused value changes
  // nothing.
  if (!coordinate || !value || value->restype() != kRealItem)
    return false;
  // Undoes the scaling of getPropertyValue and sets one coordinate; the other one, z and the
  // current point keep their values. The grip is not moved here.
  updatedPoint.*coordinate = value->getDouble() / usableScale(blockTransform);
  return true;
}

unsigned PzDbBlockPointParameterImpl::addGrip(PzDbBlockParameter::ParameterComponent component) {
  // The parameter has one point and so one grip, which belongs to the base component.
  if (component != PzDbBlockParameter::kBaseComponent)
    return kNoGrip;
  PzSmartPtr<PzDbEvalGraph> graph = getGraph(PzDb::kForWrite);
  const unsigned parameterId = nodeId;
  // The expressions and edges below refer to the parameter by its node id, so it must already be a
  // node of the graph.
  if (!graph || parameterId == 0)
    return kNoGrip;
  // Makes a repeated call harmless: an existing grip is answered and nothing is added. An id that
  // no longer leads to a grip does not stop the build and is replaced at the end.
  if (pzdyn::gripNodeOf(graph.get(), gripId, PzDb::kForRead))
    return gripId;

  // Declared after the graph pointer and therefore destroyed before it, so the graph is still held
  // while nodes are taken back.
  AddedNodes added(graph.get());
  PzSmartPtr<PzDbBlockXYGrip> grip = pzMakeCounted<PzDbBlockXYGrip>();
  // The grip starts at the definition point, not at the updated point.
  implOf<PzDbBlockGripImpl>(grip.get())->location = definitionPoint;
  const unsigned newGripId = added.add(grip.get());
  PzSmartPtr<PzDbBlockGripExpr> xExpression = locationExpression(parameterId, L"UpdatedX");
  PzSmartPtr<PzDbBlockGripExpr> yExpression = locationExpression(parameterId, L"UpdatedY");
  // Each node is added only if the one before it was accepted, so testing yId alone covers all
  // three.
  const unsigned xId = newGripId == kNoGrip ? kNoGrip : added.add(xExpression.get());
  const unsigned yId = xId == kNoGrip ? kNoGrip : added.add(yExpression.get());
  // The edges lead from the grip to the parameter and from there to both expressions. The first
  // failure ends the chain, and the return lets AddedNodes undo the build.
  if (yId == kNoGrip || graph->addEdge(newGripId, parameterId) != Pzen::eOk ||
      graph->addEdge(parameterId, xId) != Pzen::eOk ||
      graph->addEdge(parameterId, yId) != Pzen::eOk)
    return kNoGrip;
  added.keep();

  // The links and the parameter's own fields are set only after the build is complete, so a
  // refused node or edge leaves gripId and both property infos as they were.
  grip->setNodeId1(xId);
  grip->setNodeId2(yId);
  gripId = newGripId;
  // Each coordinate property records the grip's displacement output along its own axis.
  xPropertyInfo = displacementInfo(newGripId, L"DisplacementX");
  yPropertyInfo = displacementInfo(newGripId, L"DisplacementY");
  return newGripId;
}
