// Leaders and multileaders: vertex lists, the leader's vertices that
// follow other entities, transforms by any affine map, stretch points and
// filing. Readers read into locals and change the
// entity only when the whole section was read and is valid; counts only
// bound the reads.
#include "pzdb/leader.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"
#include "pzdb/internal/entity_support.h"
#include "pzdb/internal/point_association.h"

// Stores leaders as point lists and files them in DWG and DXF form. A single leader keeps one
// vertex list plus associations that name vertices by index, so edits to the list and the reactor
// callback must keep both in step. A multileader keeps several vertex lists, a content location
// and a text, and has no associations. Range checks go through the counting methods, which also
// assert read access, and write access is asserted before data changes. Both readers let the base
// entity read first, gather into locals, and commit at the end, so a failed read leaves this
// class's data as it was.
PZRX_DEFINE_MEMBERS(PzDbLeader)
PZRX_DEFINE_MEMBERS(PzDbMLeader)

using namespace pzdb_entity;

namespace {

// Each marker is written by dxfOutFields and demanded by dxfInFields, so changing the text would
// make drawings already filed unreadable.
constexpr const wchar_t* kLeaderMarker = L"AcDbLeader";
constexpr const wchar_t* kMLeaderMarker = L"AcDbMLeader";
// The groups of a multileader's section: its context holds the content and
// the leaders, each leader its leader lines.
constexpr const wchar_t* kContextBegin = L"CONTEXT_DATA{";
constexpr const wchar_t* kLeaderBegin = L"LEADER{";
// Shares code 304 with the content text, so the reader tells the two apart by comparing the string
// with this one.
constexpr const wchar_t* kLineBegin = L"LEADER_LINE{";
constexpr const wchar_t* kGroupEnd = L"}";

using LeaderLine = PzDbMLeaderImpl::LeaderLine;

// Maps the points in place and keeps their order, so indexes held elsewhere, such as those of
// associations, still name the same vertices.
void mapPoints(const PzGeMatrix3d& matrix, std::vector<PzGePoint3d>& points) {
  for (PzGePoint3d& point : points)
    point = matrix * point;
}

// The count comes first because DWG data has no codes to mark where a list ends; an empty list is
// filed as a lone 0.
void dwgOutPoints(PzDbDwgFiler* filer, const std::vector<PzGePoint3d>& points) {
  filer->wrInt32(static_cast<std::int32_t>(points.size()));
  for (const PzGePoint3d& point : points)
    filer->wrPoint3d(point);
}

// A counted point list as dwgOutPoints files it; false after a filer error.
bool dwgInPoints(PzDbDwgFiler* filer, std::vector<PzGePoint3d>& points) {
  std::int32_t count = 0;
  if (!readDwgCount(filer, count))
    return false;
  // The count comes from the file and is not used to reserve memory. A count of 1000000 in a
  // stream that ends after three points stops at the first failed read.
  for (std::int32_t i = 0; i < count && filer->filerStatus() == Pzen::eOk; ++i) {
    PzGePoint3d point = filer->rdPoint3d();
    // Checked again after the read, so the value of a failed read never enters the list.
    if (filer->filerStatus() == Pzen::eOk)
      points.push_back(point);
  }
  return filer->filerStatus() == Pzen::eOk;
}

// `count` points under code 10; false when one is missing or out of place.
bool dxfInPoints(PzDbDxfFiler* filer, std::int32_t count, std::vector<PzGePoint3d>& points) {
  // Stops at the first item that is not a 10. A count of 3 followed by only two points therefore
  // fails instead of returning a short list.
  for (std::int32_t i = 0; i < count; ++i) {
    if (!nextItemIs(filer, 10))
      return false;
    points.push_back(filer->rdPoint3d());
  }
  return filer->filerStatus() == Pzen::eOk;
}

// The caller chooses the code of the count, while the points always go under 10, the code
// dxfInPoints expects.
void dxfOutPoints(PzDbDxfFiler* filer, int code, const std::vector<PzGePoint3d>& points) {
  filer->wrInt32(code, static_cast<std::int32_t>(points.size()));
  for (const PzGePoint3d& point : points)
    filer->wrPoint3d(10, point);
}

// The rest of a section after its last expected item is skipped.
void skipSection(PzDbDxfFiler* filer) {
  while (!filer->atSubclassEnd())
    (void)filer->nextItem();
}

} // namespace

// ---------------------------------------------------------------------------
// Leader

PzDbLeader::PzDbLeader() : PzDbEntity(new PzDbLeaderImpl) {}
// Takes an implementation object made by the caller. The methods reach it through implOf as a
// PzDbLeaderImpl, so it has to be one.
PzDbLeader::PzDbLeader(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbLeader::~PzDbLeader() = default;

int PzDbLeader::numVertices() const {
  assertReadEnabled();
  return static_cast<int>(implOf<PzDbLeaderImpl>(this)->vertices.size());
}

// Adds at the end only, so the indexes of existing vertices and their associations stay valid. The
// new vertex follows nothing until setPointAssociation is called for it.
void PzDbLeader::appendVertex(const PzGePoint3d& point) {
  assertWriteEnabled();
  implOf<PzDbLeaderImpl>(this)->vertices.push_back(point);
}

Pzen::ErrorStatus PzDbLeader::removeLastVertex() {
  if (numVertices() == 0)
    return Pzen::eIndexOutOfRange;
  assertWriteEnabled();
  PzDbLeaderImpl* impl = implOf<PzDbLeaderImpl>(this);
  impl->vertices.pop_back();
  // After the pop, the new size is the index of the vertex just removed. With 4 vertices the pop
  // leaves 3, and dropFrom(3) drops what point 3 followed. Without this an association would
  // outlive its vertex and modified() would index past the end of the list.
  pzdb_assoc::dropFrom(*this, impl->associations, static_cast<int>(impl->vertices.size()));
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbLeader::vertexAt(int index, PzGePoint3d& point) const {
  if (index < 0 || index >= numVertices())
    return Pzen::eIndexOutOfRange;
  point = implOf<PzDbLeaderImpl>(this)->vertices[static_cast<std::size_t>(index)];
  return Pzen::eOk;
}

// Leaves an association of the vertex in place, so the next change of its target takes the vertex
// back to the target's stretch point.
Pzen::ErrorStatus PzDbLeader::setVertexAt(int index, const PzGePoint3d& point) {
  if (index < 0 || index >= numVertices())
    return Pzen::eIndexOutOfRange;
  assertWriteEnabled();
  implOf<PzDbLeaderImpl>(this)->vertices[static_cast<std::size_t>(index)] = point;
  return Pzen::eOk;
}

bool PzDbLeader::isAssociative() const {
  assertReadEnabled();
  return !implOf<PzDbLeaderImpl>(this)->associations.empty();
}

Pzen::ErrorStatus PzDbLeader::setPointAssociation(int index, const PzDbObjectId& target,
                                                  int stretchPointIndex) {
  // The index is not checked here because associate compares it with the vertex count and returns
  // eIndexOutOfRange itself.
  return pzdb_assoc::associate(*this, implOf<PzDbLeaderImpl>(this)->associations, numVertices(),
                               index, target, stretchPointIndex);
}

Pzen::ErrorStatus PzDbLeader::getPointAssociation(int index, PzDbObjectId& target,
                                                  int& stretchPointIndex) const {
  // Checked here so that an index without a vertex gives eIndexOutOfRange, while a vertex that
  // follows nothing gives eKeyNotFound from the lookup.
  if (index < 0 || index >= numVertices())
    return Pzen::eIndexOutOfRange;
  return pzdb_assoc::get(implOf<PzDbLeaderImpl>(this)->associations, index, target,
                         stretchPointIndex);
}

Pzen::ErrorStatus PzDbLeader::removePointAssociation(int index) {
  if (index < 0 || index >= numVertices())
    return Pzen::eIndexOutOfRange;
  // A vertex that follows nothing is no error: the result is eOk for every index in range.
  pzdb_assoc::drop(*this, implOf<PzDbLeaderImpl>(this)->associations, index);
  return Pzen::eOk;
}

// Reactor callback that moves the vertices following `changed`. An erased target or a lost stretch
// point yields no pairs, so those vertices stay where they are and keep their associations.
void PzDbLeader::modified(const PzDbObject* changed) {
  PzDbLeaderImpl* impl = implOf<PzDbLeaderImpl>(this);
  for (const auto& [index, at] : pzdb_assoc::followedPoints(impl->associations, changed)) {
    // Indexed without a check. This relies on every association naming an existing vertex, which
    // associate, removeLastVertex and the isValid test of both readers maintain.
    PzGePoint3d& vertex = impl->vertices[static_cast<std::size_t>(index)];
    // Skipping vertices already in place means a target change that moves none of them asks for no
    // write access to the leader.
    if (vertex == at)
      continue;
    assertWriteEnabled();
    vertex = at;
  }
}

Pzen::ErrorStatus PzDbLeader::transformBy(const PzGeMatrix3d& matrix) {
  assertWriteEnabled();
  // Associations are kept, so a vertex moved away from its target returns to it when that target
  // next changes.
  mapPoints(matrix, implOf<PzDbLeaderImpl>(this)->vertices);
  return Pzen::eOk;
}

// Appends to `points` without clearing it. Point i of those added is vertex i, the numbering
// moveStretchPointsAt and the associations use.
Pzen::ErrorStatus PzDbLeader::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  assertReadEnabled();
  for (const PzGePoint3d& vertex : implOf<PzDbLeaderImpl>(this)->vertices)
    points.append(vertex);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbLeader::moveStretchPointsAt(const PzArray<int>& indices,
                                                  const PzGeVector3d& offset) {
  std::vector<PzGePoint3d>& vertices = implOf<PzDbLeaderImpl>(this)->vertices;
  // Turning the indexes into one flag per vertex means an index listed twice moves its vertex
  // once, not by twice the offset.
  const std::vector<bool> listed = listedMask(indices, static_cast<int>(vertices.size()));
  // Returns before write access is asserted, so a call that moves nothing does not need the leader
  // open for write.
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (listed[i])
      vertices[i] += offset;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbLeader::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbLeaderImpl* impl = implOf<PzDbLeaderImpl>(this);
  // The order is the format: base entity, vertices, associations. dwgInFields has to read them in
  // exactly this order.
  dwgOutPoints(filer, impl->vertices);
  pzdb_assoc::dwgOut(filer, impl->associations);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbLeader::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  std::vector<PzGePoint3d> vertices;
  PzDbPointAssociations associations;
  // The short-circuit keeps the associations from being read once the vertices have failed, when
  // the stream position means nothing.
  if (!dwgInPoints(filer, vertices) || !pzdb_assoc::dwgIn(filer, associations))
    return filer->filerStatus();
  // Needs the vertices read first, since their number bounds the points. With 3 vertices an
  // association of point 3 is rejected.
  if (!pzdb_assoc::isValid(associations, static_cast<int>(vertices.size())))
    return badDwgData(filer);
  PzDbLeaderImpl* impl = implOf<PzDbLeaderImpl>(this);
  impl->vertices = std::move(vertices);
  impl->associations = std::move(associations);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbLeader::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbLeaderImpl* impl = implOf<PzDbLeaderImpl>(this);
  filer->wrSubclassMarker(kLeaderMarker);
  dxfOutPoints(filer, 76, impl->vertices);
  pzdb_assoc::dxfOut(filer, impl->associations);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbLeader::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kLeaderMarker))
    return badDxfData(filer);
  std::vector<PzGePoint3d> vertices;
  while (!filer->atSubclassEnd()) {
    const int code = filer->nextItem();
    // Without the count there is no telling how many points belong to the list, so an early vertex
    // is refused rather than skipped. Other unknown codes are passed over.
    if (code == 10)
      return badDxfData(filer); // a vertex before the count
    if (code != 76)
      continue;
    const std::int32_t count = filer->rdInt32();
    if (count < 0 || !dxfInPoints(filer, count, vertices))
      return badDxfData(filer);
    // Runs to the end of the section, which also ends the outer loop. The list is thus read once,
    // and a second 76 cannot append to it.
    skipSection(filer);
  }
  PzDbPointAssociations associations;
  // The associations have a section of their own after the vertices; when it is absent the list
  // stays empty and the leader follows nothing.
  if (!pzdb_assoc::dxfIn(filer, associations))
    return badDxfData(filer);
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  if (!pzdb_assoc::isValid(associations, static_cast<int>(vertices.size())))
    return Pzen::eBadDxfData;
  PzDbLeaderImpl* impl = implOf<PzDbLeaderImpl>(this);
  impl->vertices = std::move(vertices);
  impl->associations = std::move(associations);
  return Pzen::eOk;
}

// ---------------------------------------------------------------------------
// Multileader

PzDbMLeader::PzDbMLeader() : PzDbEntity(new PzDbMLeaderImpl) {}
PzDbMLeader::PzDbMLeader(PzDbSystemInternals* impl) : PzDbEntity(impl) {}
PzDbMLeader::~PzDbMLeader() = default;

int PzDbMLeader::numLeaderLines() const {
  assertReadEnabled();
  return static_cast<int>(implOf<PzDbMLeaderImpl>(this)->leaderLines.size());
}

void PzDbMLeader::addLeaderLine(const PzArray<PzGePoint3d>& vertices, int& index) {
  assertWriteEnabled();
  std::vector<LeaderLine>& lines = implOf<PzDbMLeaderImpl>(this)->leaderLines;
  // Copies the points, so the line does not depend on the caller's array. An empty array makes a
  // line without vertices.
  lines.push_back({std::vector<PzGePoint3d>(vertices.begin(), vertices.end())});
  index = static_cast<int>(lines.size()) - 1;
}

Pzen::ErrorStatus PzDbMLeader::removeLeaderLine(int index) {
  if (index < 0 || index >= numLeaderLines())
    return Pzen::eIndexOutOfRange;
  assertWriteEnabled();
  std::vector<LeaderLine>& lines = implOf<PzDbMLeaderImpl>(this)->leaderLines;
  lines.erase(lines.begin() + index);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMLeader::getLeaderLineVertices(int index,
                                                     PzArray<PzGePoint3d>& vertices) const {
  if (index < 0 || index >= numLeaderLines())
    return Pzen::eIndexOutOfRange;
  // Cleared only after the index check, so a failed call leaves the caller's array alone.
  vertices.removeAll();
  for (const PzGePoint3d& vertex :
       implOf<PzDbMLeaderImpl>(this)->leaderLines[static_cast<std::size_t>(index)].vertices)
    vertices.append(vertex);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMLeader::setLeaderLineVertices(int index,
                                                     const PzArray<PzGePoint3d>& vertices) {
  if (index < 0 || index >= numLeaderLines())
    return Pzen::eIndexOutOfRange;
  assertWriteEnabled();
  implOf<PzDbMLeaderImpl>(this)->leaderLines[static_cast<std::size_t>(index)].vertices.assign(
      vertices.begin(), vertices.end());
  return Pzen::eOk;
}

PzGePoint3d PzDbMLeader::contentLocation() const {
  assertReadEnabled();
  return implOf<PzDbMLeaderImpl>(this)->contentLocation;
}

void PzDbMLeader::setContentLocation(const PzGePoint3d& location) {
  assertWriteEnabled();
  implOf<PzDbMLeaderImpl>(this)->contentLocation = location;
}

PzString PzDbMLeader::contents() const {
  assertReadEnabled();
  return implOf<PzDbMLeaderImpl>(this)->contents;
}

void PzDbMLeader::setContents(const PzString& contents) {
  assertWriteEnabled();
  implOf<PzDbMLeaderImpl>(this)->contents = contents;
}

Pzen::ErrorStatus PzDbMLeader::transformBy(const PzGeMatrix3d& matrix) {
  assertWriteEnabled();
  PzDbMLeaderImpl* impl = implOf<PzDbMLeaderImpl>(this);
  for (LeaderLine& line : impl->leaderLines)
    mapPoints(matrix, line.vertices);
  impl->contentLocation = matrix * impl->contentLocation;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMLeader::getStretchPoints(PzArray<PzGePoint3d>& points) const {
  const PzDbMLeaderImpl* impl = implOf<PzDbMLeaderImpl>(this);
  assertReadEnabled();
  for (const LeaderLine& line : impl->leaderLines)
    for (const PzGePoint3d& vertex : line.vertices)
      points.append(vertex);
  // The content location comes last, after the vertices of every line in line order. Lines of 2
  // and 3 vertices take indexes 0..1 and 2..4, and the content location takes 5.
  points.append(impl->contentLocation);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMLeader::moveStretchPointsAt(const PzArray<int>& indices,
                                                   const PzGeVector3d& offset) {
  PzDbMLeaderImpl* impl = implOf<PzDbMLeaderImpl>(this);
  // Starts at 1 for the content location, so the mask has a flag for it even when there are no
  // leader lines.
  int count = 1;
  for (const LeaderLine& line : impl->leaderLines)
    count += static_cast<int>(line.vertices.size());
  const std::vector<bool> listed = listedMask(indices, count);
  if (!anyListed(listed))
    return Pzen::eOk;
  assertWriteEnabled();
  // One iterator runs through all lines, so the loops must visit the vertices in the order of
  // getStretchPoints and advance once per vertex, whether it moves or not.
  auto flag = listed.begin();
  for (LeaderLine& line : impl->leaderLines)
    for (PzGePoint3d& vertex : line.vertices)
      if (*flag++)
        vertex += offset;
  // After the loops the iterator stands on the last flag, that of the content location. With 5
  // vertices this is flag 5 of a mask of 6.
  if (*flag)
    impl->contentLocation += offset;
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMLeader::dwgOutFields(PzDbDwgFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dwgOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbMLeaderImpl* impl = implOf<PzDbMLeaderImpl>(this);
  filer->wrString(impl->contents);
  filer->wrPoint3d(impl->contentLocation);
  filer->wrInt32(static_cast<std::int32_t>(impl->leaderLines.size()));
  for (const LeaderLine& line : impl->leaderLines)
    dwgOutPoints(filer, line.vertices);
  return filer->filerStatus();
}

Pzen::ErrorStatus PzDbMLeader::dwgInFields(PzDbDwgFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dwgInFields(filer);
  if (status != Pzen::eOk)
    return status;
  PzString contents = filer->rdString();
  PzGePoint3d contentLocation = filer->rdPoint3d();
  std::vector<LeaderLine> lines;
  std::int32_t count = 0;
  // A failed count or line only ends the reading; the one status check below turns either into the
  // returned error before anything is committed.
  if (readDwgCount(filer, count)) {
    for (std::int32_t i = 0; i < count; ++i) {
      LeaderLine line;
      if (!dwgInPoints(filer, line.vertices))
        break;
      lines.push_back(std::move(line));
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  PzDbMLeaderImpl* impl = implOf<PzDbMLeaderImpl>(this);
  impl->contents = contents;
  impl->contentLocation = contentLocation;
  impl->leaderLines = std::move(lines);
  return Pzen::eOk;
}

Pzen::ErrorStatus PzDbMLeader::dxfOutFields(PzDbDxfFiler* filer) const {
  Pzen::ErrorStatus status = PzDbEntity::dxfOutFields(filer);
  if (status != Pzen::eOk)
    return status;
  const PzDbMLeaderImpl* impl = implOf<PzDbMLeaderImpl>(this);
  filer->wrSubclassMarker(kMLeaderMarker);
  // The reader ignores this item, as it does the 40 and the 290 below: they are constants and hold
  // nothing of the entity.
  filer->wrInt16(270, 2);
  filer->wrString(300, kContextBegin);
  filer->wrDouble(40, 1.0);
  filer->wrPoint3d(10, impl->contentLocation);
  filer->wrBool(290, true);
  filer->wrString(304, impl->contents);
  // The same point was written under 10 above, but the reader takes the location from this 12 and
  // accepts 10 only inside a leader line.
  filer->wrPoint3d(12, impl->contentLocation);
  for (const LeaderLine& line : impl->leaderLines) {
    // Each line gets a leader group of its own. No counts are written; the closing braces alone
    // mark where a line, a leader and the context end.
    filer->wrString(302, kLeaderBegin);
    filer->wrString(304, kLineBegin);
    for (const PzGePoint3d& vertex : line.vertices)
      filer->wrPoint3d(10, vertex);
    filer->wrString(305, kGroupEnd);
    filer->wrString(303, kGroupEnd);
  }
  filer->wrString(301, kGroupEnd);
  return filer->filerStatus();
}

namespace {

// The groups of a multileader's section as its reader walks them.
struct MLeaderReading {
  enum class Group { kNone, kContext, kLeader, kLine } group = Group::kNone;
  PzString contents;
  PzGePoint3d contentLocation;
  std::vector<LeaderLine> lines;

  // Takes one item; false for an item out of place (a group opened where
  // it cannot stand, or closed where none is open).
  bool take(PzDbDxfFiler* filer, int code) {
    switch (code) {
    case 300:
      return enter(Group::kNone, Group::kContext, filer->rdString() == kContextBegin);
    case 301:
      return leave(Group::kContext, Group::kNone);
    case 302:
      return enter(Group::kContext, Group::kLeader, filer->rdString() == kLeaderBegin);
    case 303:
      return leave(Group::kLeader, Group::kContext);
    case 304: {
      const PzString text = filer->rdString();
      if (text == kLineBegin) {
        // The line is added on opening, so one without vertices survives the round trip. Lines of
        // all leaders go into one list: a leader with two lines followed by one with a single line
        // gives three.
        lines.emplace_back();
        return enter(Group::kLeader, Group::kLine, true);
      }
      // Text under 304 in any other group is skipped without an error.
      if (group == Group::kContext)
        contents = text;
      return true;
    }
    case 305:
      return leave(Group::kLine, Group::kLeader);
    case 12:
      if (group == Group::kContext)
        contentLocation = filer->rdPoint3d();
      return true;
    case 10:
      // Being in kLine guarantees that an opening item has added a line, so back() is valid. The
      // same code in the context is ignored.
      if (group == Group::kLine)
        lines.back().vertices.push_back(filer->rdPoint3d());
      return true;
    default:
      return true;
    }
  }
  // `named` tells whether the item carried the expected opening text; a right code with another
  // text is refused like a misplaced one.
  bool enter(Group from, Group to, bool named) {
    if (group != from || !named)
      return false;
    group = to;
    return true;
  }
  // Closing goes by the code and the open group alone; the text of the item is not compared.
  bool leave(Group from, Group to) {
    if (group != from)
      return false;
    group = to;
    return true;
  }
};

} // namespace

Pzen::ErrorStatus PzDbMLeader::dxfInFields(PzDbDxfFiler* filer) {
  Pzen::ErrorStatus status = PzDbEntity::dxfInFields(filer);
  if (status != Pzen::eOk)
    return status;
  if (!filer->atSubclassData(kMLeaderMarker))
    return badDxfData(filer);
  MLeaderReading reading;
  while (!filer->atSubclassEnd())
    if (!reading.take(filer, filer->nextItem()))
      return badDxfData(filer);
  if (filer->filerStatus() != Pzen::eOk)
    return filer->filerStatus();
  // Catches a section that ends too early, for example after 302 without its 303 and 301. A
  // section with no context at all passes and gives a multileader without lines.
  if (reading.group != MLeaderReading::Group::kNone)
    return Pzen::eBadDxfData; // a group left open
  PzDbMLeaderImpl* impl = implOf<PzDbMLeaderImpl>(this);
  impl->contents = reading.contents;
  impl->contentLocation = reading.contentLocation;
  impl->leaderLines = std::move(reading.lines);
  return Pzen::eOk;
}
