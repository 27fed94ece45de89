// Point associations of following entities (see internal/point_association.h):
// checking and linking targets, the list kept in point order, where the
// points go when a target changed, and the DWG and DXF forms of the list.
#include "pzdb/internal/point_association.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/entity.h"
#include "pzdb/internal/entity_support.h"

#include <algorithm>

namespace pzdb_assoc {

namespace {

// Keeps a follower's list of associations and the persistent reactors on its targets in step.
// Adding an association checks the target, changes the list and then puts the follower's id among
// the target's reactors; removing one takes that id away once no remaining entry names the target.
// When a target changes, the list and the target's current stretch points give the new positions,
// which the caller applies. Lookups and range removal rely on strictly rising point numbers; the
// readers append entries in file order, and isValid tests that order.
constexpr const wchar_t* kAssociationMarker = L"PzDbPointAssociation";

// The number of stretch points of the entity `id`; -1 when it does not open.
int stretchPointCount(const PzDbObjectId& id) {
  // The typed open throws for an object of another class, so checkTarget has to accept a resident
  // follower's target first.
  auto entity = pzdbOpen<PzDbEntity>(id, PzDb::kForRead);
  PzArray<PzGePoint3d> points;
  if (!entity || entity->getStretchPoints(points) != Pzen::eOk)
    return -1;
  return points.length();
}

bool namesTarget(const PointAssociations& associations, const PzDbObjectId& target) {
  return std::any_of(associations.begin(), associations.end(),
                     [&](const PointAssociation& item) { return item.target == target; });
}

// Unlinks those of `dropped` that no association of `kept` names.
void unlinkUnnamed(const PzDbObject& follower, const PointAssociations& kept,
                   const PointAssociations& dropped) {
  // `kept` must already be the list after the change. If points 0 and 2 both follow one target and
  // point 2 is dropped, the entry for point 0 still needs the reactor, so nothing is unlinked. A
  // target dropped several times is collected once.
  std::vector<PzDbObjectId> unnamed;
  for (const PointAssociation& item : dropped)
    if (!namesTarget(kept, item.target) &&
        std::find(unnamed.begin(), unnamed.end(), item.target) == unnamed.end())
      unnamed.push_back(item.target);
  unlinkTargets(follower, unnamed);
}

} // namespace

// Outside a drawing only a null target is refused, since the follower has no id or drawing to
// compare with. In a drawing the target must be another object of the same drawing; an id whose
// drawing is gone fails that test too.
Pzen::ErrorStatus checkTarget(const PzDbObject& follower, const PzDbObjectId& target) {
  if (target.isNull())
    return Pzen::eNullObjectId;
  if (!follower.isDatabaseResident())
    return Pzen::eOk;
  if (target == follower.objectId() || target.database() != follower.database())
    return Pzen::eInvalidInput;
  PzDbObject* object = nullptr;
  Pzen::ErrorStatus status = pzdbOpenObject(object, target, PzDb::kForRead);
  if (status != Pzen::eOk)
    return status;
  // The class is read while the object is still open; the plain open has to be balanced by close
  // on both outcomes.
  const bool isEntity = object->isKindOf(PzDbEntity::desc());
  (void)object->close();
  return isEntity ? Pzen::eOk : Pzen::eWrongObjectType;
}

void linkTargets(const PzDbObject& follower, const std::vector<PzDbObjectId>& targets) {
  if (!follower.isDatabaseResident())
    return;
  for (const PzDbObjectId& id : targets) {
    PzSmartPtr<PzDbObject> target = PzDbObjectIdImpl::openObject(id, PzDb::kForWrite);
    if (!target)
      continue;
    // Comes before the reactor list changes, so that an undo record holds the list without the new
    // reactor. It also counts as a write to the target.
    target->assertWriteEnabled();
    target->addPersistentReactor(follower.objectId());
  }
}

void unlinkTargets(const PzDbObject& follower, const std::vector<PzDbObjectId>& targets) {
  if (!follower.isDatabaseResident())
    return;
  for (const PzDbObjectId& id : targets) {
    // Erased targets are opened too; otherwise un-erasing one would bring back a reactor entry for
    // a follower that no longer follows it.
    PzSmartPtr<PzDbObject> target = PzDbObjectIdImpl::openObject(id, PzDb::kForWrite, true);
    if (!target)
      continue;
    target->assertWriteEnabled();
    (void)target->removePersistentReactor(follower.objectId());
  }
}

// The pointer refers into the list and is valid only until the list changes.
const PointAssociation* find(const PointAssociations& associations, int point) {
  auto it = std::find_if(associations.begin(), associations.end(),
                         [&](const PointAssociation& item) { return item.point == point; });
  return it == associations.end() ? nullptr : &*it;
}

Pzen::ErrorStatus get(const PointAssociations& associations, int point, PzDbObjectId& target,
                      int& stretchPointIndex) {
  // Both output arguments keep their values when the point has no association.
  const PointAssociation* item = find(associations, point);
  if (!item)
    return Pzen::eKeyNotFound;
  target = item->target;
  stretchPointIndex = item->stretchPointIndex;
  return Pzen::eOk;
}

Pzen::ErrorStatus associate(PzDbObject& follower, PointAssociations& associations, int pointCount,
                            int point, const PzDbObjectId& target, int stretchPointIndex) {
  if (point < 0 || point >= pointCount)
    return Pzen::eIndexOutOfRange;
  Pzen::ErrorStatus status = checkTarget(follower, target);
  if (status != Pzen::eOk)
    return status;
  // A target whose points can't be read counts as -1, so even index 0 is refused. With 4 stretch
  // points, indexes 0 to 3 pass. Outside a drawing only negative indexes are refused.
  if (stretchPointIndex < 0 ||
      (follower.isDatabaseResident() && stretchPointIndex >= stretchPointCount(target)))
    return Pzen::eIndexOutOfRange;
  // Every check that returns a status is done by now, so a refused call leaves the follower
  // unwritten. The call precedes the list change so that undo records the old list.
  follower.assertWriteEnabled();
  const PointAssociation added{point, target, stretchPointIndex};
  // Finds the first entry at or after `point`, which is either the entry to replace or the place
  // to insert. With points 0, 2 and 5, point 3 goes before 5.
  auto at =
      std::lower_bound(associations.begin(), associations.end(), point,
                       [](const PointAssociation& item, int value) { return item.point < value; });
  if (at != associations.end() && at->point == point) {
    // The new entry is in place before unlinking, so pointing the same target at another stretch
    // point doesn't remove its reactor.
    const PointAssociation replaced = std::exchange(*at, added);
    unlinkUnnamed(follower, associations, {replaced});
  } else {
    associations.insert(at, added);
  }
  linkTargets(follower, {target});
  return Pzen::eOk;
}

void dropFrom(PzDbObject& follower, PointAssociations& associations, int point) {
  // Because the list is in point order, everything from the first match on is dropped: with points
  // 0, 2 and 5, dropping from 1 leaves only 0.
  auto from = std::find_if(associations.begin(), associations.end(),
                           [&](const PointAssociation& item) { return item.point >= point; });
  if (from == associations.end())
    return;
  follower.assertWriteEnabled();
  // Copied before the erase, which destroys the entries whose targets are still needed for
  // unlinking.
  const PointAssociations dropped(from, associations.end());
  associations.erase(from, associations.end());
  unlinkUnnamed(follower, associations, dropped);
}

void drop(PzDbObject& follower, PointAssociations& associations, int point) {
  const PointAssociation* item = find(associations, point);
  if (!item)
    return;
  follower.assertWriteEnabled();
  const PointAssociation dropped = *item;
  // Turns the pointer from find into an iterator by its offset. Later entries keep their point
  // numbers.
  associations.erase(associations.begin() + (item - associations.data()));
  unlinkUnnamed(follower, associations, {dropped});
}

std::vector<std::pair<int, PzGePoint3d>> followedPoints(const PointAssociations& associations,
                                                        const PzDbObject* changed) {
  std::vector<std::pair<int, PzGePoint3d>> moves;
  const PzDbEntity* entity = PzDbEntity::cast(changed);
  // An erased target moves nothing, so its followers' points stay where they are.
  if (!entity || entity->isErased() || !namesTarget(associations, entity->objectId()))
    return moves;
  PzArray<PzGePoint3d> points;
  if (entity->getStretchPoints(points) != Pzen::eOk)
    return moves;
  // One target can move several points. An index the target no longer has is passed over, leaving
  // that point in place and its association in the list.
  for (const PointAssociation& item : associations)
    if (item.target == entity->objectId() && item.stretchPointIndex < points.length())
      moves.emplace_back(item.point, points[item.stretchPointIndex]);
  return moves;
}

// ---------------------------------------------------------------------------
// Filing

void dwgOut(PzDbDwgFiler* filer, const PointAssociations& associations) {
  // The count is written even when it is 0, because the reader always expects one.
  filer->wrInt32(static_cast<std::int32_t>(associations.size()));
  for (const PointAssociation& item : associations) {
    filer->wrInt32(item.point);
    filer->wrSoftPointerId(item.target);
    filer->wrInt32(item.stretchPointIndex);
  }
}

bool dwgIn(PzDbDwgFiler* filer, PointAssociations& associations) {
  std::int32_t count = 0;
  if (!pzdb_entity::readDwgCount(filer, count))
    return false;
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    // All three values are read before the entry is judged, so that skipping a null target leaves
    // the filer at the next entry.
    PointAssociation item;
    item.point = filer->rdInt32();
    item.target = filer->rdSoftPointerId();
    item.stretchPointIndex = filer->rdInt32();
    if (filer->filerStatus() == Pzen::eOk && !item.target.isNull())
      associations.push_back(item);
  }
  return filer->filerStatus() == Pzen::eOk;
}

void dxfOut(PzDbDxfFiler* filer, const PointAssociations& associations) {
  // An empty list writes no marker, which dxfIn takes as having no associations.
  if (associations.empty())
    return;
  filer->wrSubclassMarker(kAssociationMarker);
  filer->wrInt32(90, static_cast<std::int32_t>(associations.size()));
  for (const PointAssociation& item : associations) {
    filer->wrInt32(91, item.point);
    filer->wrObjectId(331, item.target);
    filer->wrInt32(92, item.stretchPointIndex);
  }
}

bool dxfIn(PzDbDxfFiler* filer, PointAssociations& associations) {
  // Without the marker nothing is read, and the result is just the filer's status.
  if (!filer->atSubclassData(kAssociationMarker))
    return filer->filerStatus() == Pzen::eOk;
  if (!pzdb_entity::nextItemIs(filer, 90))
    return false;
  const std::int32_t count = filer->rdInt32();
  if (count < 0)
    return false;
  // Items must come in the order dxfOut writes them: 91, 331, 92 for each entry. On a false
  // return, entries read so far remain in the list.
  for (std::int32_t i = 0; i < count; ++i) {
    PointAssociation item;
    if (!pzdb_entity::nextItemIs(filer, 91))
      return false;
    item.point = filer->rdInt32();
    if (!pzdb_entity::nextItemIs(filer, 331))
      return false;
    item.target = filer->rdObjectId();
    if (!pzdb_entity::nextItemIs(filer, 92))
      return false;
    item.stretchPointIndex = filer->rdInt32();
    if (!item.target.isNull())
      associations.push_back(item);
  }
  // Passes over further items of this subclass, so that the next reader starts at its end.
  while (!filer->atSubclassEnd())
    (void)filer->nextItem();
  return filer->filerStatus() == Pzen::eOk;
}

bool isValid(const PointAssociations& associations, int pointCount) {
  // `next` is the lowest point number still allowed, which rules out negative, repeated and
  // unordered points at once. For points 0, 2, 2 it goes 0, 1, 3, and the second 2 fails.
  int next = 0;
  for (const PointAssociation& item : associations) {
    if (item.point < next || item.point >= pointCount || item.stretchPointIndex < 0)
      return false;
    next = item.point + 1;
  }
  return true;
}

} // namespace pzdb_assoc
