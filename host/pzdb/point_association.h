// The point association of a following entity: one of its points (a
// dimension's measured point, a leader's vertex) that follows one stretch
// point of another entity, its target. Entities that hold associations
// keep them in point order, one per point (see dimension.h, leader.h).
#pragma once

#include "pzdb/object_id.h"

#include <vector>

struct PzDbPointAssociation {
  int point = 0;             // the index of the follower's point
  PzDbObjectId target;       // the entity it follows
  int stretchPointIndex = 0; // which of the target's stretch points
  bool operator==(const PzDbPointAssociation&) const = default;
};

using PzDbPointAssociations = std::vector<PzDbPointAssociation>;
