// Point associations: points of an entity (a dimension's measured points, a
// leader's vertices) that follow one stretch point of another entity, their
// target. The following entity is a persistent reactor of each target once
// it has an id; when a target was written and closes, every point
// associated with it takes the place of the target's stretch point. The
// list is kept in point order, one association per point, and filed after
// the entity's own data. Internal to libpzdb; implemented in
// point_association.cpp.
#pragma once

#include "pzbase/geometry.h"
#include "pzbase/status.h"
#include "pzdb/point_association.h"

#include <utility>
#include <vector>

class PzDbDwgFiler;
class PzDbDxfFiler;
class PzDbObject;

namespace pzdb_assoc {

using PointAssociation = PzDbPointAssociation;
using PointAssociations = PzDbPointAssociations;

/// Whether `target` can be followed by `follower`: eNullObjectId for a null
/// id; for a follower in a drawing, eInvalidInput for the follower itself or
/// an object of another drawing, the open status of a target that does not
/// open for read (eWasErased, ...), eWrongObjectType for one that is not an
/// entity.
Pzen::ErrorStatus checkTarget(const PzDbObject& follower, const PzDbObjectId& target);
/// Makes the follower a persistent reactor of each of `targets` (nothing for
/// a follower outside a drawing; targets that do not open are passed over).
void linkTargets(const PzDbObject& follower, const std::vector<PzDbObjectId>& targets);
/// Takes the follower off the persistent reactors of each of `targets`.
void unlinkTargets(const PzDbObject& follower, const std::vector<PzDbObjectId>& targets);

/// The association of `point`; null when it has none.
const PointAssociation* find(const PointAssociations& associations, int point);
/// The target and stretch point `point` follows; eKeyNotFound (nothing
/// changed) when it follows nothing.
Pzen::ErrorStatus get(const PointAssociations& associations, int point, PzDbObjectId& target,
                      int& stretchPointIndex);
/// Associates `point` (0..pointCount-1, else eIndexOutOfRange) of the
/// follower with the target's stretch point (one the target has, else
/// eIndexOutOfRange; only not negative for a follower outside a drawing,
/// whose target cannot be opened), replacing what the point followed, and links the follower (once
/// more, harmlessly, when it is linked already; a follower built outside a drawing links when this
/// is called again once it has an id). The statuses of checkTarget; nothing changes on failure. The
/// follower must be open for write.
Pzen::ErrorStatus associate(PzDbObject& follower, PointAssociations& associations, int pointCount,
                            int point, const PzDbObjectId& target, int stretchPointIndex);
/// Drops the associations of the points from `point` on and unlinks the
/// targets no association names any more. The follower must be open for
/// write when it has any.
void dropFrom(PzDbObject& follower, PointAssociations& associations, int point);
/// Drops the association of `point` alone, unlinking as dropFrom does.
void drop(PzDbObject& follower, PointAssociations& associations, int point);

/// Where the points associated with `changed` go: (point, the place of its
/// stretch point now), in point order. None for an erased target, a target
/// that is not an entity, and a stretch point the target no longer has.
std::vector<std::pair<int, PzGePoint3d>> followedPoints(const PointAssociations& associations,
                                                        const PzDbObject* changed);

/// DWG: int32 count, then per association int32 point, soft pointer to the
/// target, int32 stretch point index.
void dwgOut(PzDbDwgFiler* filer, const PointAssociations& associations);
/// Reads what dwgOut writes into `associations` (associations with a null
/// target are dropped); false after a filer error.
bool dwgIn(PzDbDwgFiler* filer, PointAssociations& associations);
/// DXF: nothing without associations; otherwise a section of its own,
/// "PzDbPointAssociation": 90 count, then per association 91 point, 331
/// target, 92 stretch point index.
void dxfOut(PzDbDxfFiler* filer, const PointAssociations& associations);
/// Reads that section when it comes next (none leaves `associations`
/// empty); false when its items are missing or out of place. Targets the
/// drawing does not know are dropped.
bool dxfIn(PzDbDxfFiler* filer, PointAssociations& associations);
/// True when the filed associations name points 0..pointCount-1, each at
/// most once and in order, with stretch point indexes that are not negative.
bool isValid(const PointAssociations& associations, int pointCount);

} // namespace pzdb_assoc
