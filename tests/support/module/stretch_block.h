// Test fixture: a real drawing with a dynamic block whose right side a
// linear parameter stretches, for the stretch action's suites and its
// benchmark. The definition "FRAME" holds a rectangle of four lines (the
// bottom one the drawing fixture's line (0,0)-(10,0)), a closed polyline
// strip above it (0,6)-(10,6)-(10,8)-(0,8) bounding an associative hatch, a
// circle inside the right side at (10,2.5), and an aligned dimension under
// the bottom from (0,-1) to (10,-1). Its graph holds a linear parameter
// from (0,0) to (10,0) with grips on both ends and a stretch action driven
// by the parameter's end deltas. A reference of the block stands in model
// space. The action's selections are the suite's to set.
#pragma once

#include "actions/stretch_action.h"
#include "parameters/linear_parameter.h"
#include "pzdb/curves.h"
#include "pzdb/dimension.h"
#include "pzdb/hatch.h"
#include "references/representation_context.h"
#include "support/module/dynamic_block_drawing.h"

#include <vector>

/// The context of the reference `referenceId` with its storage made, a
/// working graph cloned afresh from the definition's, on a fresh anonymous
/// copy of the definition.
PzDbBlockRepresentationContext* freshRepresentationContext(const PzDbObjectId& referenceId);
/// The copy of the definition entity `id` in the context's anonymous block.
PzSmartPtr<PzDbEntity> representationCopyOf(PzDbBlockRepresentationContext* context,
                                            const PzDbObjectId& id);

class StretchBlock {
public:
  StretchBlock();

  /// The definition entities, by role.
  PzDbObjectId bottom, right, top, left, strip, hatch, circle, dimension;
  /// Node ids of the linear parameter and the stretch action.
  unsigned parameterId = 0;
  unsigned actionId = 0;

  DynamicBlockDrawing& drawing() { return m_drawing; }
  PzDbObjectId definitionId() const { return m_definition; }
  PzDbObjectId referenceId() const { return m_reference; }

  /// The definition's stretch action, open for write.
  PzSmartPtr<PzDbBlockStretchAction> openAction();
  /// Appends `count` lines (i, 20)-(i, 21) to the definition, each selected
  /// and stretched at its first point; their ids.
  std::vector<PzDbObjectId> addStretchedLines(int count);

  /// The reference's freshRepresentationContext.
  PzDbBlockRepresentationContext* freshContext() { return freshRepresentationContext(m_reference); }
  /// Sets the working parameter's distance to `distance` and evaluates from
  /// it, then commits: the road of a property change. True when the
  /// parameter took the value and the evaluation succeeded.
  bool setDistance(PzDbBlockRepresentationContext* context, double distance);
  static PzSmartPtr<PzDbEntity> copyOf(PzDbBlockRepresentationContext* context,
                                       const PzDbObjectId& id) {
    return representationCopyOf(context, id);
  }

private:
  PzDbObjectId add(PzDbEntity* entity);

  DynamicBlockDrawing m_drawing;
  PzDbObjectId m_definition;
  PzDbObjectId m_reference;
};
