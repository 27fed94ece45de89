// Test fixture: one reference of a dynamic block definition in a drawing,
// edited through its real representation context. A test adds nodes to the
// definition graph and entities to the definition, then edits: it finds the
// working-graph node, changes it, makes the reference's anonymous copy,
// evaluates from a node and commits, as the property-change road does; or it
// sets a property of the reference through the road itself. The module's
// classes must be registered.
#pragma once

#include "framework/eval_graph.h"
#include "pzdb/curves.h"
#include "references/reference_property.h"
#include "references/representation_context.h"
#include "support/module/dynamic_block_drawing.h"

#include <functional>
#include <vector>

/// The properties the reference lists, in order.
PzArray<PzDbDynBlockReferenceProperty> referenceProperties(const PzDbObjectId& referenceId);
/// The reference's property `name`; a test failure and an empty property
/// when it lists none of that name.
PzDbDynBlockReferenceProperty referenceProperty(const PzDbObjectId& referenceId,
                                                const PzString& name);
/// The double a property value holds; a test failure and -1 when it holds
/// none.
double doubleOf(const PzDbEvalVariant& value);

class EditedReference {
public:
  /// A definition `name` holding its fixture line from (0,0,0) to
  /// (10,0,0), and one reference of it at the origin with its
  /// representation data.
  explicit EditedReference(const PzString& name);

  DynamicBlockDrawing& drawing() { return m_drawing; }
  PzDbObjectId definitionId() const { return m_definitionId; }
  PzDbObjectId referenceId() const { return m_referenceId; }

  /// Appends `entity` to the definition; its id.
  PzDbObjectId addEntity(PzDbEntity* entity);
  /// A circle of radius 1 at `center` in the definition; its id.
  PzDbObjectId addCircle(const PzGePoint3d& center);
  /// Adds `node` to the definition graph; its node id.
  unsigned addNode(PzDbEvalExpr* node);
  /// An edge of the definition graph.
  void addEdge(unsigned from, unsigned to, bool bidirectional = false);

  /// The reference's context, its storage made.
  PzDbBlockRepresentationContext* context();
  /// The node of the reference's working graph, cast to T; null when absent
  /// or of another class.
  template <class T> T* node(unsigned nodeId) {
    return T::cast(context()->getGraphNode(nodeId).get());
  }
  /// One edit: `change` runs on the working graph, then, when it answers
  /// true, the anonymous copy is made, the graph evaluates from `startId`
  /// and the context commits. Whether the evaluation succeeded; false
  /// without evaluating when `change` refuses.
  bool edit(unsigned startId, const std::function<bool()>& change);

  /// Puts the reference at `position` with the block scale `scale` and the
  /// rotation `rotation` about Z.
  void placeReference(const PzGePoint3d& position, const PzGeScale3d& scale, double rotation);
  /// The reference's block transform.
  PzGeMatrix3d blockTransform() const;
  /// The reference's property `name` (see referenceProperty).
  PzDbDynBlockReferenceProperty property(const PzString& name) const {
    return referenceProperty(m_referenceId, name);
  }
  /// Sets the property `name` through the road; its status.
  Pzen::ErrorStatus setProperty(const PzString& name, const PzDbEvalVariant& value) const {
    return property(name).setValue(value);
  }

  /// The block the reference shows.
  PzDbObjectId shownBlockId() const;
  /// The entities of the shown block, in record order.
  std::vector<PzSmartPtr<PzDbEntity>> shownEntities() const;
  /// The centers of the shown block's circles, in record order.
  std::vector<PzGePoint3d> shownCircleCenters() const;

private:
  DynamicBlockDrawing m_drawing;
  PzDbObjectId m_definitionId;
  PzDbObjectId m_referenceId;
};
