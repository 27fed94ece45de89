// Leaders: PzDbLeader, a polyline of world points ending at what it points
// out, and PzDbMLeader, one or more leader lines with a text content at a
// location. Both hold only points (the content's text carries no size
// here), so both take any affine map, singular ones included: every point
// is mapped.
//
// Association: each vertex of a leader can follow one stretch point of
// another entity of the drawing, its target (pzdb/point_association.h);
// the leader is then a persistent reactor of the target. When a target was
// written and closes, each vertex it holds goes to where the target's
// stretch point now lies; the other vertices stay. Moving or transforming
// the leader leaves its associations as they are.
#pragma once

#include "pzdb/entity.h"
#include "pzdb/point_association.h"

#include <vector>

class PZDB_API PzDbLeaderImpl : public PzDbEntityImpl {
public:
  std::vector<PzGePoint3d> vertices;
  PzDbPointAssociations associations;
};

class PZDB_API PzDbMLeaderImpl : public PzDbEntityImpl {
public:
  struct LeaderLine {
    std::vector<PzGePoint3d> vertices;
  };
  std::vector<LeaderLine> leaderLines;
  PzGePoint3d contentLocation;
  PzString contents;
};

/// Stretch points: the vertices in order.
class PZDB_API PzDbLeader : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbLeader)
  PzDbLeader();
  ~PzDbLeader() override;

  int numVertices() const;
  void appendVertex(const PzGePoint3d& point);
  /// eIndexOutOfRange when there is no vertex. The vertex's association goes
  /// with it.
  Pzen::ErrorStatus removeLastVertex();
  /// eIndexOutOfRange for a bad index.
  Pzen::ErrorStatus vertexAt(int index, PzGePoint3d& point) const;
  Pzen::ErrorStatus setVertexAt(int index, const PzGePoint3d& point);

  /// True when a vertex follows another entity.
  bool isAssociative() const;
  /// Makes the vertex `index` (eIndexOutOfRange when there is none) follow
  /// the stretch point `stretchPointIndex` of the entity `target`, with the
  /// statuses and linking of PzDbDimension::setPointAssociation.
  Pzen::ErrorStatus setPointAssociation(int index, const PzDbObjectId& target,
                                        int stretchPointIndex);
  /// eIndexOutOfRange for a bad index, eKeyNotFound when the vertex
  /// follows nothing.
  Pzen::ErrorStatus getPointAssociation(int index, PzDbObjectId& target,
                                        int& stretchPointIndex) const;
  /// eIndexOutOfRange for a bad index; eOk when the vertex followed nothing.
  Pzen::ErrorStatus removePointAssociation(int index);
  /// The target `changed` was written: the vertices it holds follow it.
  void modified(const PzDbObject* changed) override;

  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  /// DWG: the vertices, then the associations.
  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbLeader": 76 vertex count, then 10 per vertex; then the
  /// associations' own section when there are any. The reader answers
  /// eBadDxfData when the vertices found differ from the count, and for
  /// associations of vertices the leader does not have.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbLeader(PzDbSystemInternals* impl);
};

/// Stretch points: the vertices of every leader line, line after line,
/// then the content location.
class PZDB_API PzDbMLeader : public PzDbEntity {
public:
  PZRX_DECLARE_MEMBERS(PzDbMLeader)
  PzDbMLeader();
  ~PzDbMLeader() override;

  int numLeaderLines() const;
  /// Appends a leader line; `index` receives its index.
  void addLeaderLine(const PzArray<PzGePoint3d>& vertices, int& index);
  /// eIndexOutOfRange for a bad index; later lines move down by one.
  Pzen::ErrorStatus removeLeaderLine(int index);
  Pzen::ErrorStatus getLeaderLineVertices(int index, PzArray<PzGePoint3d>& vertices) const;
  Pzen::ErrorStatus setLeaderLineVertices(int index, const PzArray<PzGePoint3d>& vertices);
  PzGePoint3d contentLocation() const;
  void setContentLocation(const PzGePoint3d& location);
  /// The text content.
  PzString contents() const;
  void setContents(const PzString& contents);

  Pzen::ErrorStatus transformBy(const PzGeMatrix3d& matrix) override;
  Pzen::ErrorStatus getStretchPoints(PzArray<PzGePoint3d>& points) const override;
  Pzen::ErrorStatus moveStretchPointsAt(const PzArray<int>& indices,
                                        const PzGeVector3d& offset) override;

  Pzen::ErrorStatus dwgInFields(PzDbDwgFiler* filer) override;
  Pzen::ErrorStatus dwgOutFields(PzDbDwgFiler* filer) const override;
  /// Section "AcDbMLeader": 304 contents, 12 content location, 90 leader
  /// line count, then per line 91 vertex count and 10 per vertex. The lines
  /// must follow in that order with the counts given, else the reader
  /// answers eBadDxfData.
  Pzen::ErrorStatus dxfInFields(PzDbDxfFiler* filer) override;
  Pzen::ErrorStatus dxfOutFields(PzDbDxfFiler* filer) const override;

protected:
  explicit PzDbMLeader(PzDbSystemInternals* impl);
};
