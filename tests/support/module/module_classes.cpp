// Registration of the module classes for tests, and the logging test node.
#include "support/module/module_classes.h"

#include "framework/eval_context.h"
#include "framework/eval_graph.h"
#include "pzdb/dwg_filer.h"

namespace {

// Registers the evaluation classes and a test node class whose graph callbacks each append a line
// to one shared log. Making a node through create or asking for its class goes through desc, which
// registers the class on first use. Where a callback passes on to the base class, it does so
// before logging, so the line shows the node as the base left it.
constexpr const wchar_t* kTestNodeName = L"PzDbTestEvalExpr";

// The new object's count is not yet owned by a pointer; create takes it over by attaching.
PzRxObject* createTestNode() {
  return new PzDbTestEvalExpr;
}

// A class already registered under this name is reused instead of being registered again.
// Otherwise the expression class is initialised first, because the new class refers to a base
// class by name.
PzRxClass* registerTestNodeClass() {
  if (PzRxClass* existing = pzrxClassByRegisteredName(kTestNodeName))
    return existing;
  PzDbEvalExpr::rxInit();
  return newPzRxClass(kTestNodeName, L"AcDbEvalExpr", 0, 0, 0, &createTestNode, L"PZTESTEVALEXPR",
                      L"PzTest", nullptr, nullptr, nullptr);
}

std::string idText(unsigned id) {
  return std::to_string(id);
}

} // namespace

void registerModuleTestClasses() {
  PzDbEvalExpr::rxInit();
  PzDbEvalConnectable::rxInit();
  PzDbEvalGraph::rxInit();
  PzDbEvalContext::rxInit();
  PzDbEvalContextIterator::rxInit();
  (void)PzDbTestEvalExpr::desc();
}

// The log is built on first use and shared by all nodes and tests in the process; entries stay
// until a caller clears them through the reference.
std::vector<std::string>& evalLog() {
  static std::vector<std::string> log;
  return log;
}

PzRxClass* PzDbTestEvalExpr::desc() {
  static PzRxClass* const cls = registerTestNodeClass();
  return cls;
}

PzRxClass* PzDbTestEvalExpr::isA() const {
  return desc();
}

PzDbTestEvalExpr::PzDbTestEvalExpr() = default;
PzDbTestEvalExpr::~PzDbTestEvalExpr() = default;

// Calling desc first makes sure the class is registered before an object of it exists.
PzSmartPtr<PzDbTestEvalExpr> PzDbTestEvalExpr::create(Pzen::ErrorStatus evaluateStatus) {
  (void)desc();
  PzSmartPtr<PzDbTestEvalExpr> node(static_cast<PzDbTestEvalExpr*>(createTestNode()), kPzAttach);
  node->setEvaluateStatus(evaluateStatus);
  return node;
}

// The id is read from the implementation at the moment of the call, so a node that gets a new id
// logs its later events under that one.
void PzDbTestEvalExpr::log(const std::string& event) const {
  evalLog().push_back(idText(implOf<PzDbImpEvalExpr>(this)->nodeId) + " " + event);
}

void PzDbTestEvalExpr::addedToGraph(PzDbEvalGraph* graph) {
  PzDbEvalExpr::addedToGraph(graph);
  log("added");
}

void PzDbTestEvalExpr::removedFromGraph(PzDbEvalGraph* graph) {
  PzDbEvalExpr::removedFromGraph(graph);
  log("removed");
}

void PzDbTestEvalExpr::adjacentNodeRemoved(const unsigned& nodeId) {
  log("nodeRemoved " + idText(nodeId));
}

void PzDbTestEvalExpr::adjacentEdgeRemoved(const unsigned& otherNodeId) {
  log("edgeRemoved " + idText(otherNodeId));
}

void PzDbTestEvalExpr::adjacentEdgeAdded(const unsigned& fromId, const unsigned& toId,
                                         bool bidirectional) {
  log("edgeAdded " + idText(fromId) + (bidirectional ? "<>" : ">") + idText(toId));
}

void PzDbTestEvalExpr::movedFromGraph(PzDbEvalGraph* graph) {
  PzDbEvalExpr::movedFromGraph(graph);
  // Kept for remappedNodeIds, which runs when the node may already have its new id. A node moved
  // from id 2 to id 4 stores 2 here and later logs "4 remapped 2>4".
  m_idBeforeMove = implOf<PzDbImpEvalExpr>(this)->nodeId;
  log("movedFrom");
}

void PzDbTestEvalExpr::movedIntoGraph(PzDbEvalGraph* graph) {
  PzDbEvalExpr::movedIntoGraph(graph);
  log("movedInto");
}

void PzDbTestEvalExpr::remappedNodeIds(PzDbEvalIdMap& idMap) {
  log("remapped " + idText(m_idBeforeMove) + ">" + idText(idMap.find(m_idBeforeMove)));
}

void PzDbTestEvalExpr::copiedIntoGraph(PzDbEvalGraph* graph) {
  PzDbEvalExpr::copiedIntoGraph(graph);
  log("copied");
}

void PzDbTestEvalExpr::graphEvalStart(bool activatedFrom) {
  log(std::string("start ") + (activatedFrom ? "1" : "0"));
}

void PzDbTestEvalExpr::graphEvalEnd(bool activatedFrom) {
  log(std::string("end ") + (activatedFrom ? "1" : "0"));
}

void PzDbTestEvalExpr::graphEvalAbort(bool activatedFrom) {
  log(std::string("abort ") + (activatedFrom ? "1" : "0"));
}

// The call is counted and logged whatever status is answered. Only the bare context pointer is
// kept, so lastContext does not keep the context alive.
Pzen::ErrorStatus PzDbTestEvalExpr::evaluate(const PzDbEvalContext* context) {
  ++m_evaluations;
  m_lastContext = context;
  log("eval");
  return m_evaluateStatus;
}

// Reads in the order dwgOutFields writes: the expression part, then the status as a 32-bit
// integer. If the base part fails, the status held so far stays unchanged.
Pzen::ErrorStatus PzDbTestEvalExpr::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEvalExpr::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  m_evaluateStatus = static_cast<Pzen::ErrorStatus>(filer->rdInt32());
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbTestEvalExpr::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEvalExpr::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  filer->wrInt32(m_evaluateStatus);
  return filer->filerStatus();
}
