// Hatches: loops in the hatch's plane, the link of an associative hatch to
// its boundary entities (persistent reactors), transforms, stretch points
// and filing. Readers read into locals and change the hatch only when the
// whole section was read and is valid.
#include "pzdb/hatch.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/entity_support.h"
#include "pzdb/internal/id_table.h"
#include "pzdb/internal/point_association.h"

#include "pzdb/curves.h"

#include <algorithm>
#include <optional>
#include <utility>

// Stores a hatch as loops of 2D vertices in a plane given by normal and elevation, each loop with
// the ids of the entities that bound it. Edits validate first, then ask for write access, then
// change the data and the reactor links together. When a linked entity changes, modified() traces
// the loop's boundary again and replaces its vertices. The invariant behind linking and filing is
// that a hatch that is not associative holds no boundary ids. The DWG and DXF readers fill a
// HatchData, which replaces the hatch's data only once it has passed isValid().
PZRX_DEFINE_MEMBERS(PzDbHatch)

using namespace pzdb_entity;

namespace {

constexpr const wchar_t* kHatchMarker = L"AcDbHatch";
constexpr const wchar_t* kSolidPattern = L"SOLID";
constexpr std::int32_t kPolylineLoop = 2; // a loop's kind (92): a polyline

using Loop = PzDbHatchImpl::Loop;

// Bundles the plane so that vertices can be mapped with toWorld() and toPlane(). It is a copy:
// changing the frame does not change the hatch.
PlaneFrame frameOf(const PzDbHatchImpl* impl) {
  return {impl->normal, impl->elevation};
}

// The boundary ids of `loops`, loop after loop, each once.
std::vector<PzDbObjectId> boundaryIdsOf(const std::vector<Loop>& loops) {
  std::vector<PzDbObjectId> ids;
  PzDbIdSet seen; // never holds the null id, which is taken once by itself
  bool nullTaken = false;
  // Order of first appearance is kept: loops listing A, null, B and B, null, C give A, null, B, C.
  // The exchange answers false for the first null and true for later ones, so the null passes
  // once.
  for (const Loop& loop : loops)
    for (const PzDbObjectId& id : loop.boundaryIds)
      if (id.isNull() ? !std::exchange(nullTaken, true) : seen.insert(id))
        ids.push_back(id);
  return ids;
}

// The outline the boundary entities `ids` trace, in order: each a line or a
// polyline whose points (the line's ends, the polyline's vertices) continue
// the outline from its last point, in either direction, and which closes
// at its first point (a single closed polyline closes by itself). None for
// any other boundary, one that does not open, an outline that breaks or
// does not close, or one of fewer than three corners.
std::optional<std::vector<PzGePoint3d>> boundaryOutline(const std::vector<PzDbObjectId>& ids) {
  std::vector<PzGePoint3d> outline;
  bool closedByItself = false;
  for (const PzDbObjectId& id : ids) {
    // Opened for read only, since tracing takes nothing but points from the boundary. An id that
    // does not open ends the whole trace, because a gap could not be bridged.
    PzSmartPtr<PzDbEntity> entity(PzDbObjectIdImpl::openObject(id, PzDb::kForRead));
    const PzDbPolyline* polyline = PzDbPolyline::cast(entity.get());
    if (!entity || (!polyline && !PzDbLine::cast(entity.get())))
      return std::nullopt;
    PzArray<PzGePoint3d> points;
    if (entity->getStretchPoints(points) != Pzen::eOk || points.isEmpty())
      return std::nullopt;
    std::vector<PzGePoint3d> run(points.begin(), points.end());
    // Being set anew for each entity does no harm, because the size test lets it become true only
    // when the boundary is that one polyline.
    closedByItself = polyline && polyline->isClosed() && ids.size() == 1;
    // The first entity is taken in its own direction and sets the direction of the trace. Later
    // runs are turned when their last point is the one that meets the outline: after (0,0)-(4,0),
    // a line (4,3)-(4,0) is reversed to run from (4,0) to (4,3).
    if (!outline.empty()) {
      if (run.back().isEqualTo(outline.back()))
        std::reverse(run.begin(), run.end());
      if (!run.front().isEqualTo(outline.back()))
        return std::nullopt;
      // The joining point is already the outline's last one; keeping it would double each corner.
      run.erase(run.begin());
    }
    outline.insert(outline.end(), run.begin(), run.end());
  }
  // An outline of separate pieces ends by repeating its first point, and that repeat is dropped.
  // Four lines of a rectangle give 2 + 1 + 1 + 1 = 5 points and leave 4 corners, while a single
  // closed polyline of 4 vertices has no repeat to drop. An empty id list fails the size test
  // here.
  if (!closedByItself) {
    if (outline.size() < 2 || !outline.back().isEqualTo(outline.front()))
      return std::nullopt;
    outline.pop_back();
  }
  if (outline.size() < 3)
    return std::nullopt;
  return outline;
}

// The hatch as filed, checked before it replaces the hatch's data.
struct HatchData {
  // The initial values stand for whatever a DXF section leaves out: a solid, non-associative hatch
  // in the XY plane at elevation 0 with no loops.
  std::vector<Loop> loops;
  PzString patternName = kSolidPattern;
  bool associative = false;
  double elevation = 0.0;
  PzGeVector3d normal = PzGeVector3d::kZAxis;

  bool isValid() const {
    if (patternName.isEmpty() || normal.isZeroLength())
      return false;
    // A hatch that is not associative keeps no boundary ids.
    return associative || boundaryIdsOf(loops).empty();
  }
  // Call this only after isValid(), which has ruled out a zero normal that could not be brought to
  // unit length. The loops are moved out, so the data is spent afterwards.
  void moveInto(PzDbHatchImpl* impl) {
    impl->loops = std::move(loops);
    impl->patternName = patternName;
    impl->associative = associative;
    impl->elevation = elevation;
    impl->normal = unitVector(normal);
  }
};

} // namespace

PzDbHatch::PzDbHatch() : PzDbEntity(new PzDbHatchImpl) {}
PzDbHatch::PzDbHatch(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbHatch::~PzDbHatch() = default;

PzString PzDbHatch::patternName() const {
  assertReadEnabled();
  return implOf<PzDbHatchImpl>(this)->patternName;
}

Pzen::ErrorStatus PzDbHatch::setPatternName(const PzString& name) {
  // An empty name is refused before write access is asked for, so the failed call changes nothing.
  // The readers refuse it too, through isValid().
  if (name.isEmpty())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbHatchImpl>(this)->patternName = name;
  return Pzen::eOk;
}

double PzDbHatch::elevation() const {
  assertReadEnabled();
  return implOf<PzDbHatchImpl>(this)->elevation;
}

void PzDbHatch::setElevation(double elevation) {
  assertWriteEnabled();
  // The vertices are plane coordinates, so this shifts the whole hatch along its normal without
  // touching a loop.
  implOf<PzDbHatchImpl>(this)->elevation = elevation;
}

PzGeVector3d PzDbHatch::normal() const {
  assertReadEnabled();
  return implOf<PzDbHatchImpl>(this)->normal;
}

// Stores the direction at unit length. The vertices keep their 2D values and are from then on read
// in the new plane, so the outline turns with it; use transformBy() to move the hatch as a body.
Pzen::ErrorStatus PzDbHatch::setNormal(const PzGeVector3d& normal) {
  if (normal.isZeroLength())
    return Pzen::eInvalidInput;
  assertWriteEnabled();
  implOf<PzDbHatchImpl>(this)->normal = normal.normal();
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Association

bool PzDbHatch::isAssociative() const {
  assertReadEnabled();
  return implOf<PzDbHatchImpl>(this)->associative;
}

// Stops at the first id that cannot be a target and gives its status. It changes nothing, so
// callers run it before they ask for write access.
Pzen::ErrorStatus PzDbHatch::checkBoundaries(const std::vector<PzDbObjectId>& ids) const {
  for (const PzDbObjectId& id : ids) {
    Pzen::ErrorStatus status = pzdb_assoc::checkTarget(*this, id);
    if (status != Pzen::eOk)
      return status;
  }
  return Pzen::eOk;
}

// Const because the hatch's own data is not changed here. Callers check the ids first and pass
// each id once, as boundaryIdsOf() gives them.
void PzDbHatch::linkBoundaries(const std::vector<PzDbObjectId>& ids) const {
  pzdb_assoc::linkTargets(*this, ids);
}

void PzDbHatch::unlinkBoundaries(const std::vector<PzDbObjectId>& ids) const {
  pzdb_assoc::unlinkTargets(*this, ids);
}

Pzen::ErrorStatus PzDbHatch::setAssociative(bool associative) {
  PzDbHatchImpl* impl = implOf<PzDbHatchImpl>(this);
  // Taken as a copy before anything changes, since switching off clears the lists in the loops but
  // still needs the ids for unlinking.
  const std::vector<PzDbObjectId> ids = boundaryIdsOf(impl->loops);
  if (associative) {
    Pzen::ErrorStatus status = checkBoundaries(ids);
    if (status != Pzen::eOk)
      return status;
    assertWriteEnabled();
    impl->associative = true;
    linkBoundaries(ids);
    return Pzen::eOk;
  }
  assertWriteEnabled();
  // Switching off drops the ids for good: switching on again starts with loops that have none, and
  // later ids come in through appendLoop().
  unlinkBoundaries(ids);
  for (Loop& loop : impl->loops)
    loop.boundaryIds.clear();
  impl->associative = false;
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Loops

int PzDbHatch::numLoops() const {
  assertReadEnabled();
  return static_cast<int>(implOf<PzDbHatchImpl>(this)->loops.size());
}

Pzen::ErrorStatus PzDbHatch::appendLoop(const PzArray<PzGePoint2d>& vertices,
                                        const PzArray<PzDbObjectId>& boundaryIds) {
  PzDbHatchImpl* impl = implOf<PzDbHatchImpl>(this);
  // Only an associative hatch may hold ids, so a loop that brings some is refused until
  // setAssociative(true) has been called. A loop without ids is accepted either way.
  if (!boundaryIds.isEmpty() && !impl->associative)
    return Pzen::eInvalidInput;
  Loop loop{std::vector<PzGePoint2d>(vertices.begin(), vertices.end()),
            std::vector<PzDbObjectId>(boundaryIds.begin(), boundaryIds.end())};
  Pzen::ErrorStatus status = checkBoundaries(loop.boundaryIds);
  if (status != Pzen::eOk)
    return status;
  assertWriteEnabled();
  // Must be computed before the loop is moved into the list, which leaves `loop` without its ids.
  const std::vector<PzDbObjectId> added = boundaryIdsOf({loop});
  impl->loops.push_back(std::move(loop));
  linkBoundaries(added);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbHatch::getLoopAt(int index, PzArray<PzGePoint2d>& vertices) const {
  assertReadEnabled();
  const std::vector<Loop>& loops = implOf<PzDbHatchImpl>(this)->loops;
  // A bad index is reported before the output array is emptied, so the caller's array survives the
  // error.
  if (index < 0 || index >= static_cast<int>(loops.size()))
    return Pzen::eIndexOutOfRange;
  vertices.removeAll();
  for (const PzGePoint2d& vertex : loops[static_cast<std::size_t>(index)].vertices)
    vertices.append(vertex);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbHatch::removeLoopAt(int index) {
  std::vector<Loop>& loops = implOf<PzDbHatchImpl>(this)->loops;
  if (index < 0 || index >= static_cast<int>(loops.size()))
    return Pzen::eIndexOutOfRange;
  assertWriteEnabled();
  // An entity may bound several loops, so only ids that no remaining loop uses are unlinked. With
  // loops {A, B} and {B, C}, removing the first compares A, B, C with B, C and unlinks A alone; B
  // keeps its link for the second loop.
  const std::vector<PzDbObjectId> before = boundaryIdsOf(loops);
  loops.erase(loops.begin() + index);
  PzDbIdSet after;
  // The null id is tracked apart from the set, in the same way as in boundaryIdsOf().
  bool nullAfter = false;
  for (const PzDbObjectId& id : boundaryIdsOf(loops)) {
    if (id.isNull())
      nullAfter = true;
    else
      (void)after.insert(id);
  }
  std::vector<PzDbObjectId> dropped;
  for (const PzDbObjectId& id : before)
    if (id.isNull() ? !nullAfter : !after.contains(id))
      dropped.push_back(id);
  unlinkBoundaries(dropped);
  return Pzen::eOk;
}

// Gives the loop's ids as stored, repeats included, whereas getAssocObjIds() gives each id once
// across all loops.
Pzen::ErrorStatus PzDbHatch::getAssocObjIdsAt(int index, PzArray<PzDbObjectId>& ids) const {
  assertReadEnabled();
  const std::vector<Loop>& loops = implOf<PzDbHatchImpl>(this)->loops;
  if (index < 0 || index >= static_cast<int>(loops.size()))
    return Pzen::eIndexOutOfRange;
  ids.removeAll();
  for (const PzDbObjectId& id : loops[static_cast<std::size_t>(index)].boundaryIds)
    ids.append(id);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbHatch::getAssocObjIds(PzArray<PzDbObjectId>& ids) const {
  assertReadEnabled();
  ids.removeAll();
  for (const PzDbObjectId& id : boundaryIdsOf(implOf<PzDbHatchImpl>(this)->loops))
    ids.append(id);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Geometry

Pzen::ErrorStatus PzDbHatch::transformBy(const PzGeMatrix3d& matrix) {
  // Other matrices are refused up front, before any vertex is copied.
  if (!isConformal(matrix))
    return Pzen::eInvalidInput;
  PzDbHatchImpl* impl = implOf<PzDbHatchImpl>(this);
  PlaneFrame frame = frameOf(impl);
  // The vertices of all loops go into one list so that a single call maps them together with one
  // frame. Frame and list are local copies, and a failed transform leaves the hatch untouched.
  std::vector<PzGePoint2d> points;
  for (const Loop& loop : impl->loops)
    points.insert(points.end(), loop.vertices.begin(), loop.vertices.end());
  Pzen::ErrorStatus status = transformPlanar(matrix, frame, points);
  if (status != Pzen::eOk)
    return status;
  assertWriteEnabled();
  // Hands the points back in the order they were gathered: with loops of 4 and 3 vertices, the
  // first four results go to the first loop and the next three to the second.
  auto next = points.begin();
  for (Loop& loop : impl->loops)
    for (PzGePoint2d& vertex : loop.vertices)
      vertex = *next++;
  impl->normal = frame.normal;
  impl->elevation = frame.elevation;
  return Pzen::eOk;
}

// Rebuilds the loops that list the changed entity and leaves the others alone. Only the vertices
// are replaced; normal, elevation and boundary ids stay as they are.
void PzDbHatch::modified(const PzDbObject* changed) {
  PzDbHatchImpl* impl = implOf<PzDbHatchImpl>(this);
  if (!impl->associative || !changed)
    return;
  const PlaneFrame frame = frameOf(impl);
  for (Loop& loop : impl->loops) {
    if (std::find(loop.boundaryIds.begin(), loop.boundaryIds.end(), changed->objectId()) ==
        loop.boundaryIds.end())
      continue;
    // Traces the whole boundary, unchanged entities included, because one moved end affects how
    // its neighbours join. If the entities no longer form a closed outline, the loop keeps its
    // last vertices and stays linked, so a later change that closes the gap brings it up to date.
    const std::optional<std::vector<PzGePoint3d>> outline = boundaryOutline(loop.boundaryIds);
    if (!outline)
      continue;
    // Write access is asked for only once there is a new outline to store.
    assertWriteEnabled();
    loop.vertices.clear();
    // The corners are expressed in the hatch's plane, so their distance from that plane is
    // dropped.
    for (const PzGePoint3d& corner : *outline)
      loop.vertices.push_back(frame.toPlane(corner));
  }
}

Pzen::ErrorStatus PzDbHatch::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  assertReadEnabled();
  const PzDbHatchImpl* impl = implOf<PzDbHatchImpl>(this);
  const PlaneFrame frame = frameOf(impl);
  // Appends to `points` without emptying it. The order, loop after loop and vertex after vertex,
  // defines the indices that moveStretchPointsAt() takes.
  for (const Loop& loop : impl->loops)
    for (const PzGePoint2d& vertex : loop.vertices)
      points.append(frame.toWorld(vertex));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbHatch::moveStretchPointsAt(const PzArray<int>& indices,
                                                 const PzGeVector3d& offset) {
  PzDbHatchImpl* impl = implOf<PzDbHatchImpl>(this);
  int count = 0;
  // Indices run on across loops: with loops of 4 and 3 vertices the count is 7, and index 5 means
  // the second vertex of the second loop.
  for (const Loop& loop : impl->loops)
    count += static_cast<int>(loop.vertices.size());
  const std::vector<bool> listed = listedMask(indices, count);
  // With nothing to move the call succeeds without asking for write access.
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  const PlaneFrame frame = frameOf(impl);
  // The flags advance once per vertex, listed or not; skipping one would shift the move to the
  // wrong vertices. The offset is added in world space and brought back into the plane, so its
  // part along the normal is lost: with a Z normal, (1, 2, 5) moves a vertex by (1, 2).
  auto flag = listed.begin();
  for (Loop& loop : impl->loops)
    for (PzGePoint2d& vertex : loop.vertices)
      if (*flag++)
        vertex = frame.toPlane(frame.toWorld(vertex) + offset);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Filing

Pzen::ErrorStatus PzDbHatch::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbHatchImpl* impl = implOf<PzDbHatchImpl>(this);
  // These values carry no group codes, so dwgInFields() and dwgInLoop() must read them in exactly
  // this order. Each list is preceded by its count, which is the reader's only sign of where it
  // ends.
  filer->wrVector3d(impl->normal);
  filer->wrDouble(impl->elevation);
  filer->wrString(impl->patternName);
  filer->wrBool(impl->associative);
  filer->wrInt32(static_cast<std::int32_t>(impl->loops.size()));
  for (const Loop& loop : impl->loops) {
    filer->wrInt32(static_cast<std::int32_t>(loop.vertices.size()));
    for (const PzGePoint2d& vertex : loop.vertices)
      filer->wrPoint2d(vertex);
    filer->wrInt32(static_cast<std::int32_t>(loop.boundaryIds.size()));
    for (const PzDbObjectId& id : loop.boundaryIds)
      filer->wrSoftPointerId(id);
  }
  // Failures of the writes above are not tested one by one; the filer's status answers for all of
  // them.
  return filer->filerStatus();
}

namespace {

// One loop as filed; the counts only bound the reads.
bool dwgInLoop(PzDbDwgFiler* filer, Loop& loop) {
  std::int32_t count = 0;
  if (!readDwgCount(filer, count))
    return false;
  // Testing the status on each pass ends the loop at the first failed read, so an oversized count
  // cannot fill the loop with values that were never filed.
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    PzGePoint2d vertex = filer->rdPoint2d();
    if (filer->filerStatus() == Pzen::eOk)
      loop.vertices.push_back(vertex);
  }
  if (!readDwgCount(filer, count))
    return false;
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    PzDbObjectId id = filer->rdSoftPointerId();
    // Null ids are left out, so the loop may end up with fewer ids than its count. The id must
    // still be read, or the next value would be taken from the wrong place.
    if (filer->filerStatus() == Pzen::eOk && !id.isNull())
      loop.boundaryIds.push_back(id);
  }
  return filer->filerStatus() == Pzen::eOk;
}

} // namespace

Pzen::ErrorStatus PzDbHatch::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Gathers everything aside; the returns below leave the hatch's own fields as they were,
  // although the base entity's part has been read by then.
  HatchData data;
  data.normal = filer->rdVector3d();
  data.elevation = filer->rdDouble();
  data.patternName = filer->rdString();
  data.associative = filer->rdBool();
  std::int32_t count = 0;
  if (readDwgCount(filer, count)) {
    for (std::int32_t i = 0; i < count; ++i) {
      Loop loop;
      // A partly read loop is dropped here, and the status test after the loops turns a filer
      // error into the result.
      if (!dwgInLoop(filer, loop))
        break;
      data.loops.push_back(std::move(loop));
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  // Reached with all reads successful but values that do not fit together, such as an empty
  // pattern name, a zero normal, or boundary ids on a hatch that is not associative.
  if (!data.isValid())
    return badDwgData(filer);
  data.moveInto(implOf<PzDbHatchImpl>(this));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbHatch::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbHatchImpl* impl = implOf<PzDbHatchImpl>(this);
  filer->wrSubclassMarker(kHatchMarker);
  // The elevation travels as the z of a point whose x and y are 0, and dxfInHeader() takes only
  // that z. Vertices use group 10 as well, so this point has to come before the loop count (91),
  // the item that divides header from loops.
  filer->wrPoint3d(10, PzGePoint3d(0.0, 0.0, impl->elevation));
  filer->wrVector3d(210, impl->normal);
  filer->wrString(2, impl->patternName);
  // Derived from the pattern name and skipped on reading, so the name alone decides whether the
  // hatch is solid.
  filer->wrInt16(70, impl->patternName == kSolidPattern ? 1 : 0);
  filer->wrInt16(71, impl->associative ? 1 : 0);
  filer->wrInt32(91, static_cast<std::int32_t>(impl->loops.size()));
  for (const Loop& loop : impl->loops) {
    filer->wrInt32(92, kPolylineLoop);
    filer->wrInt16(72, 0); // no bulges
    filer->wrInt16(73, 1); // closed
    // The vertex count must directly precede the vertices, and the id count (97) the ids, because
    // dxfInLoop() accepts no other items between them.
    filer->wrInt32(93, static_cast<std::int32_t>(loop.vertices.size()));
    for (const PzGePoint2d& vertex : loop.vertices)
      filer->wrPoint2d(10, vertex);
    filer->wrInt32(97, static_cast<std::int32_t>(loop.boundaryIds.size()));
    for (const PzDbObjectId& id : loop.boundaryIds)
      filer->wrObjectId(330, id);
  }
  // For other readers: normal style, a predefined pattern at its natural
  // angle and scale, no seed points.
  filer->wrInt16(75, 0);
  filer->wrInt16(76, 1);
  // Angle, scale and the two flags are written just for patterned hatches; the reader skips them,
  // so a solid hatch loses nothing without them.
  if (impl->patternName != kSolidPattern) {
    filer->wrAngle(52, 0.0);
    filer->wrDouble(41, 1.0);
    filer->wrInt16(77, 0);
    filer->wrInt16(78, 0);
  }
  filer->wrInt32(98, 0);
  return filer->filerStatus();
}

namespace {

// A count item (`code`) of the loops: false when it is missing or negative.
bool readDxfCount(PzDbDxfFiler* filer, int code, std::int32_t& count) {
  // The item must be the very next one: counts are not searched for, so a stray item in front of
  // one makes the read fail.
  if (!nextItemIs(filer, code))
    return false;
  count = filer->rdInt32();
  return filer->filerStatus() == Pzen::eOk && count >= 0;
}

// One loop: its kind (92) and polyline flags (72, 73) when given, 93
// count, the vertices, 97 count, the boundary ids. False when an item is
// missing or out of place; the counts only bound the reads.
bool dxfInLoop(PzDbDxfFiler* filer, Loop& loop) {
  // Each code is tried once, in this order, and an item that does not match is pushed back for the
  // next try. Given 92, 73, 93, the 92 is taken, the 73 is put back when 72 is tried and then
  // taken, and the 93 is left for the vertex count. The values are not used. With 73 before 72,
  // the 72 would be left over and the loop refused.
  for (int code : {92, 72, 73}) {
    if (filer->atSubclassEnd())
      break;
    if (filer->nextItem() != code)
      filer->pushBackItem();
  }
  std::int32_t count = 0;
  if (!readDxfCount(filer, 93, count))
    return false;
  for (std::int32_t i = 0; i < count; ++i) {
    // A count larger than the vertices present ends here, at the first item that is not a vertex.
    if (!nextItemIs(filer, 10))
      return false;
    loop.vertices.push_back(filer->rdPoint2d());
  }
  if (!readDxfCount(filer, 97, count))
    return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!nextItemIs(filer, 330))
      return false;
    PzDbObjectId id = filer->rdObjectId();
    // As in the DWG reader, a null id is consumed but not kept.
    if (!id.isNull())
      loop.boundaryIds.push_back(id);
  }
  return filer->filerStatus() == Pzen::eOk;
}

// The items before the loops; answers true at the loop count (91), which
// it reads into `count`, false at the end of the section.
bool dxfInHeader(PzDbDxfFiler* filer, HatchData& data, std::int32_t& count) {
  while (!filer->atSubclassEnd()) {
    // Header items may come in any order and unknown codes are skipped. A repeated item overrides
    // the earlier one.
    switch (filer->nextItem()) {
    case 10:
      data.elevation = filer->rdPoint3d().z;
      break;
    case 210:
      data.normal = filer->rdVector3d();
      break;
    case 2:
      data.patternName = filer->rdString();
      break;
    case 71:
      data.associative = filer->rdInt16() != 0;
      break;
    case 91:
      // Stops with the filer just past the count, where the first dxfInLoop() call has to begin.
      count = filer->rdInt32();
      return true;
    default:
      break;
    }
  }
  return false;
}

} // namespace

Pzen::ErrorStatus PzDbHatch::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  // Without the hatch's own subclass marker the items that follow belong to something else, so
  // nothing is read from them.
  if (!filer->atSubclassData(kHatchMarker))
    return badDxfData(filer);
  HatchData data;
  std::int32_t count = 0;
  // A section without a loop count is accepted: the hatch gets the header values and no loops.
  if (dxfInHeader(filer, data, count)) {
    if (count < 0)
      return badDxfData(filer);
    for (std::int32_t i = 0; i < count; ++i) {
      Loop loop;
      if (!dxfInLoop(filer, loop))
        return badDxfData(filer);
      data.loops.push_back(std::move(loop));
    }
    // Reads past the items after the loops, such as 75, 76 and 98, so that the filer stands at the
    // end of this section for whoever reads next.
    while (!filer->atSubclassEnd())
      (void)filer->nextItem();
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!data.isValid())
    return Pzen::eBadDxfData;
  // The only place where this reader touches the hatch's own data, reached after filer status and
  // values have both been checked.
  data.moveInto(implOf<PzDbHatchImpl>(this));
  return Pzen::eOk;
}
