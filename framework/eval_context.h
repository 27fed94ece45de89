// The evaluation context, the string-keyed bag of untyped values handed to
// every node's evaluate, with its pair and iterator; and the graph shadow,
// the handle through which every node reaches another node by node id in a
// definition graph and in a working copy alike.
#pragma once

#include "framework/eval_graph.h"

#include <map>
#include <memory>

class PzDbEvalContextIterator;

namespace pzdyn {

/// Keys in use.
inline constexpr const wchar_t* kEvaluateContextKey = L"JX_ENHANCEDBLOCK_EVALUATE";
inline constexpr const wchar_t* kEvaluateStartKey = L"JX_ENHANCEDBLOCK_EVALUATE_START";

} // namespace pzdyn

/// One entry as callers see it; it neither copies nor frees key or value.
class PZDYN_API PzDbEvalContextPair {
public:
  PzDbEvalContextPair() = default;
  PzDbEvalContextPair(const wchar_t* key, void* value) : m_key(key), m_value(value) {}
  PzDbEvalContextPair(const PzDbEvalContextPair&) = default;
  PzDbEvalContextPair& operator=(const PzDbEvalContextPair&) = default;
  virtual ~PzDbEvalContextPair();

  const wchar_t* key() const { return m_key; }
  void setKey(const wchar_t* key) { m_key = key; }
  void* value() const { return m_value; }
  void setValue(void* value) { m_value = value; }

private:
  const wchar_t* m_key = nullptr;
  void* m_value = nullptr;
};

/// Build a context for the length of one call as
/// PzStaticRxObject<PzDbEvalContext> (on the stack: never counted, so no
/// release can delete it), or on the heap with
/// PzRxObjectImpl<PzDbEvalContext>::createObject(). The constructors are
/// protected so that no other form can be built.
class PZDYN_API PzDbEvalContext : public PzRxObject {
  PZDYN_DECLARE_MEMBERS(PzDbEvalContext)
public:
  PzDbEvalContext& operator=(const PzDbEvalContext& other);
  ~PzDbEvalContext() override;

  /// Stores the value under a copy of the key; a key already present keeps
  /// its value.
  virtual void insertAt(const PzDbEvalContextPair& pair);
  virtual void removeAt(const wchar_t* key);
  /// The pair's value := the stored value; eKeyNotFound when absent.
  virtual Pzen::ErrorStatus getAt(PzDbEvalContextPair& pair) const;
  /// A new counted iterator on the first entry; the caller releases it.
  virtual PzDbEvalContextIterator* newIterator() const;

protected:
  PzDbEvalContext();
  /// A copy holds its own entries (the same keys and values).
  PzDbEvalContext(const PzDbEvalContext& other);

private:
  friend class PzDbEvalContextIterator;
  struct Data;
  std::unique_ptr<Data> m_data;
};

class PZDYN_API PzDbEvalContextIterator : public PzRxObject {
  PZDYN_DECLARE_MEMBERS(PzDbEvalContextIterator)
public:
  /// An iterator over no context: done at once.
  PzDbEvalContextIterator();
  explicit PzDbEvalContextIterator(const PzDbEvalContext* context);
  PzDbEvalContextIterator(const PzDbEvalContextIterator& other);
  PzDbEvalContextIterator& operator=(const PzDbEvalContextIterator& other);
  ~PzDbEvalContextIterator() override;

  virtual void start();
  /// False when already past the last entry; otherwise moves on and answers true.
  virtual bool next();
  virtual bool done() const;
  /// The current entry; meaningful while done() is false.
  virtual PzDbEvalContextPair contextPair() const;

private:
  struct Data;
  std::unique_ptr<Data> m_data;
};

class PZDYN_API PzDbEvalGraphShadow {
public:
  explicit PzDbEvalGraphShadow(PzDbEvalGraph* graph) : m_graph(graph) {}
  PzDbEvalGraphShadow(const PzDbEvalGraphShadow&) = default;
  PzDbEvalGraphShadow(PzDbEvalGraphShadow&&) = default;
  PzDbEvalGraphShadow& operator=(const PzDbEvalGraphShadow&) = default;
  PzDbEvalGraphShadow& operator=(PzDbEvalGraphShadow&&) = default;
  virtual ~PzDbEvalGraphShadow();

  /// Adds `node` as PzDbEvalGraph::addNode does, first adding a node
  /// without an object id to the graph's drawing (when the graph is in
  /// one); answers its node id, or 0xFFFFFFFF when the node could not be
  /// added or a PzError was caught.
  virtual unsigned addNode(PzDbEvalExpr* node);
  /// The node with that id opened in `mode` (definition graph) or the
  /// stored pointer (working copy); null for an id not in the graph.
  virtual PzSmartPtr<PzDbEvalExpr> getNode(const unsigned& nodeId, PzDb::OpenMode mode) const;

  static PzSmartPtr<PzDbEvalGraph> getGraph(const PzDbObject* object, const PzString& key,
                                            PzDb::OpenMode mode);
  /// Always null.
  static PzSmartPtr<PzDbEvalGraph> getGraph(PzDbDatabase* database, const PzString& key,
                                            PzDb::OpenMode mode);

  PzDbEvalGraph* graph() const { return m_graph; }

private:
  PzDbEvalGraph* m_graph;
};

class PzDbRepresentationLink;

namespace pzdyn {

/// The representation context stored under "JX_ENHANCEDBLOCK_EVALUATE", or
/// null. The value stored there is the context's PzDbRepresentationLink.
PZDYN_API PzDbRepresentationLink* representationContextOf(const PzDbEvalContext* context);
/// The node id stored under "JX_ENHANCEDBLOCK_EVALUATE_START", or 0.
PZDYN_API unsigned startNodeOf(const PzDbEvalContext* context);

} // namespace pzdyn
