// Registration of the module's classes for tests, and a logging expression
// node: PzDbTestEvalExpr writes every graph notification and evaluation it
// receives to evalLog() as "<node id> <event>", answers the evaluate status
// it was given and files that status after the expression part.
#pragma once

#include "framework/eval_expr.h"

#include <iterator>
#include <string>
#include <vector>

class PzDbEvalContext;
class PzDbEvalGraph;
class PzDbEvalIdMap;

/// Registers the expression, connectable, graph, context and iterator
/// classes and the test node class.
void registerModuleTestClasses();

/// The registrations a test suite makes for the classes it uses, parents
/// first: registerAll runs each class's rxInit in that order, deleteAll
/// each class's rxUninit in the reverse order.
template <class... Classes> struct ClassRegistrations {
  static void registerAll() { (Classes::rxInit(), ...); }
  static void deleteAll() {
    void (*const deletions[])() = {&Classes::rxUninit...};
    for (auto deletion = std::rbegin(deletions); deletion != std::rend(deletions); ++deletion)
      (*deletion)();
  }
};

/// The events the test nodes logged, in order. Each entry starts with the
/// node's own node id at that moment: "2 added", "2 removed",
/// "2 nodeRemoved 3", "2 edgeAdded 2>3" ("2<>3" when bidirectional),
/// "2 edgeRemoved 3", "2 movedFrom", "4 movedInto", "4 remapped 2>4" (the
/// map's answer for the id the node had before the move), "2 copied",
/// "2 start 1" (the activating flag), "2 eval", "2 end 0", "2 abort 1".
std::vector<std::string>& evalLog();

class PzDbTestEvalExpr : public PzDbEvalExpr {
public:
  static PzRxClass* desc();
  PzRxClass* isA() const override;

  PzDbTestEvalExpr();
  ~PzDbTestEvalExpr() override;

  /// A new node answering `evaluateStatus` from evaluate.
  static PzSmartPtr<PzDbTestEvalExpr> create(Pzen::ErrorStatus evaluateStatus = Pzen::eOk);

  void setEvaluateStatus(Pzen::ErrorStatus status) { m_evaluateStatus = status; }
  int evaluations() const { return m_evaluations; }
  const PzDbEvalContext* lastContext() const { return m_lastContext; }

  void addedToGraph(PzDbEvalGraph* graph) override;
  void removedFromGraph(PzDbEvalGraph* graph) override;
  void adjacentNodeRemoved(const unsigned& nodeId) override;
  void adjacentEdgeRemoved(const unsigned& otherNodeId) override;
  void adjacentEdgeAdded(const unsigned& fromId, const unsigned& toId, bool bidirectional) override;
  void movedFromGraph(PzDbEvalGraph* graph) override;
  void movedIntoGraph(PzDbEvalGraph* graph) override;
  void remappedNodeIds(PzDbEvalIdMap& idMap) override;
  void copiedIntoGraph(PzDbEvalGraph* graph) override;
  void graphEvalStart(bool activatedFrom) override;
  void graphEvalEnd(bool activatedFrom) override;
  void graphEvalAbort(bool activatedFrom) override;
  Pzen::ErrorStatus evaluate(const PzDbEvalContext* context) override;
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;

private:
  void log(const std::string& event) const;

  Pzen::ErrorStatus m_evaluateStatus = Pzen::eOk;
  int m_evaluations = 0;
  const PzDbEvalContext* m_lastContext = nullptr;
  unsigned m_idBeforeMove = 0;
};
