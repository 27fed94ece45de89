// Connection points: PzDbConnectionPoint is one named input of a graph node
// (the id of the node it reads, that node's output name, its own name and
// data type). KuDbConnectionPointsImpl<N, Base> adds a fixed array of N such
// records to an implementation class and answers the whole connection
// protocol by the records' own names. Names and data types come from a
// static table of the concrete class; only the connections (node id and
// source name) are filed, through the helpers below, which classes holding
// records without the template use as well.
#pragma once

#include "framework/eval_context.h"
#include "pzdb/types.h"

#include <cstdint>
#include <span>
#include <utility>

class PzDbDwgFiler;
class PzDbDxfFiler;

class PZDYN_API PzDbConnectionPoint {
public:
  PzDbConnectionPoint() = default;
  PzDbConnectionPoint(unsigned node, const PzString& source, const PzString& connection,
                      PzDb::DwgDataType type)
      : nodeId(node), sourceName(source), name(connection), dataType(type) {}

  /// The connected node's id; 0 when not connected.
  unsigned nodeId = 0;
  /// The output of the connected node whose value this input reads.
  PzString sourceName;
  /// This input's own connection name.
  PzString name;
  /// kDwgReal or kDwgInt16 for the module's inputs.
  PzDb::DwgDataType dataType = PzDb::kDwgNull;
};

namespace pzdyn {

/// One entry of a class's static connection table.
struct ConnectionPointInfo {
  const wchar_t* name;
  std::int32_t dataType;
};

/// Gives record i the name and data type of `table[i]`, for as many records
/// as both hold; node ids and source names stay as they are.
PZDYN_API void nameConnectionPoints(std::span<PzDbConnectionPoint> records,
                                    std::span<const ConnectionPointInfo> table);

// Filing of record arrays. Only nodeId and sourceName are filed.
/// Per record: int32 node id, string source name.
PZDYN_API void dwgOutConnectionPoints(PzDbDwgFiler* filer,
                                      std::span<const PzDbConnectionPoint> records);
/// Reads what dwgOutConnectionPoints wrote; a broken stream leaves the records as they were.
PZDYN_API void dwgInConnectionPoints(PzDbDwgFiler* filer, std::span<PzDbConnectionPoint> records);
/// Record i as (92+i node id)(301+i source name); with `idsFirst` every node
/// id first (92, 93, ...), then every source name (301, 302, ...). The
/// records of a class that files records of its base before them are
/// numbered on from `firstIndex`: (92+firstIndex+i)(301+firstIndex+i).
PZDYN_API void dxfOutConnectionPoints(PzDbDxfFiler* filer,
                                      std::span<const PzDbConnectionPoint> records,
                                      bool idsFirst = false, int firstIndex = 0);
/// Reads 92+i and 301+i items (numbered on from `firstIndex` as above) in
/// any order until the end of the subclass; the first other item is pushed
/// back for the caller. Records whose items are absent keep their values;
/// on a bad value every record keeps them.
PZDYN_API void dxfInConnectionPoints(PzDbDxfFiler* filer, std::span<PzDbConnectionPoint> records,
                                     int firstIndex = 0);

/// Whether an input of type `dataType` may read output `otherName` of node
/// `nodeId` of `graph`: that node must be connectable and report the same
/// type for the output. False without a graph or node, and for a node of
/// another class.
PZDYN_API bool connectionTypeMatches(PzDbEvalGraph* graph, unsigned nodeId,
                                     const PzString& otherName, PzDb::DwgDataType dataType);

} // namespace pzdyn

/// The connection protocol over N records, added to the implementation class
/// Base. On an element implementation the operations answer the element's
/// public connection operations; on the plain expression implementation they
/// are new operations of the same names.
template <int N, class Base> class KuDbConnectionPointsImpl : public Base {
  static_assert(N > 0);

public:
  /// Builds Base from `baseArgs`, then gives record i the name and data type
  /// of `table[i]`.
  template <class... Args>
  explicit KuDbConnectionPointsImpl(const pzdyn::ConnectionPointInfo (&table)[N],
                                    Args&&... baseArgs)
      : Base(std::forward<Args>(baseArgs)...) {
    pzdyn::nameConnectionPoints(m_points, table);
  }

  static constexpr int connectionPointCount() { return N; }
  /// The record at `index`; PzError(eIndexOutOfRange) outside 0 to N-1.
  PzDbConnectionPoint& connectionPoint(int index) { return m_points[checked(index)]; }
  const PzDbConnectionPoint& connectionPoint(int index) const { return m_points[checked(index)]; }
  std::span<PzDbConnectionPoint, N> connectionPoints() { return m_points; }
  std::span<const PzDbConnectionPoint, N> connectionPoints() const { return m_points; }

  /// False when no record has `connection`. A graph or node that cannot be found,
  /// or is not of its class, answers false.
  virtual bool connectionAllowed(const PzString& connection, unsigned otherNodeId,
                                 const PzString& otherName) const {
    const PzDbConnectionPoint* point = find(connection);
    if (!point)
      return false;
    try {
      PzSmartPtr<PzDbEvalGraph> graph = this->getGraph(PzDb::kForRead);
      return pzdyn::connectionTypeMatches(graph.get(), otherNodeId, otherName, point->dataType);
    } catch (const PzError&) {
      return false;
    }
  }
  /// The first record named `connection` reads `sourceName` of `otherNodeId` (an
  /// existing connection is replaced); false when there is no such record.
  virtual bool connectTo(const PzString& connection, unsigned otherNodeId,
                         const PzString& sourceName) {
    PzDbConnectionPoint* point = find(connection);
    if (!point)
      return false;
    point->nodeId = otherNodeId;
    point->sourceName = sourceName;
    return true;
  }
  /// Clears the first record with that connection name, node id and (exactly) source
  /// name; false when none matches.
  virtual bool disconnectFrom(const PzString& connection, unsigned otherNodeId,
                              const PzString& sourceName) {
    for (PzDbConnectionPoint& point : m_points) {
      if (point.name.equalsNoCase(connection) && point.nodeId == otherNodeId &&
          point.sourceName == sourceName) {
        point.nodeId = 0;
        point.sourceName = PzString();
        return true;
      }
    }
    return false;
  }
  virtual bool hasConnectionNamed(const PzString& connection) const {
    return find(connection) != nullptr;
  }
  /// Appends the source name of every record with that connection name and node id; true.
  virtual bool getConnectedNames(const PzString& connection, unsigned otherNodeId,
                                 PzArray<PzString>& names) const {
    for (const PzDbConnectionPoint& point : m_points)
      if (point.name.equalsNoCase(connection) && point.nodeId == otherNodeId)
        names.append(point.sourceName);
    return true;
  }
  /// Appends the node id (0 when unconnected) of every record with that connection name; true.
  virtual bool getConnectedObjects(const PzString& connection, PzArray<unsigned>& nodeIds) const {
    for (const PzDbConnectionPoint& point : m_points)
      if (point.name.equalsNoCase(connection))
        nodeIds.append(point.nodeId);
    return true;
  }
  virtual void getConnectionNames(PzArray<PzString>& names) const {
    for (const PzDbConnectionPoint& point : m_points)
      names.append(point.name);
  }
  /// eUnknownConnection, `type` unchanged, when no record has `connection`.
  virtual Pzen::ErrorStatus getConnectionType(const PzString& connection,
                                              PzDb::DwgDataType& type) const {
    const PzDbConnectionPoint* point = find(connection);
    if (!point)
      return Pzen::eUnknownConnection;
    type = point->dataType;
    return Pzen::eOk;
  }

  // Filing of the records, called by the owning class after its base part.
  void dwgOutConnectionPoints(PzDbDwgFiler* filer) const {
    pzdyn::dwgOutConnectionPoints(filer, connectionPoints());
  }
  void dwgInConnectionPoints(PzDbDwgFiler* filer) { pzdyn::dwgInConnectionPoints(filer, m_points); }
  void dxfOutConnectionPoints(PzDbDxfFiler* filer, bool idsFirst = false) const {
    pzdyn::dxfOutConnectionPoints(filer, connectionPoints(), idsFirst);
  }
  void dxfInConnectionPoints(PzDbDxfFiler* filer) { pzdyn::dxfInConnectionPoints(filer, m_points); }

private:
  static int checked(int index) {
    if (index < 0 || index >= N)
      throw PzError(Pzen::eIndexOutOfRange);
    return index;
  }
  PzDbConnectionPoint* find(const PzString& connection) {
    for (PzDbConnectionPoint& point : m_points)
      if (point.name.equalsNoCase(connection))
        return &point;
    return nullptr;
  }
  const PzDbConnectionPoint* find(const PzString& connection) const {
    for (const PzDbConnectionPoint& point : m_points)
      if (point.name.equalsNoCase(connection))
        return &point;
    return nullptr;
  }

  PzDbConnectionPoint m_points[N];
};
