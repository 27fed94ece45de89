// Connection points: naming records from a class table, filing of record
// arrays in DWG and DXF data, and the type check behind connectionAllowed.
#include "framework/connection_points.h"

#include "pzdb/dwg_filer.h"
#include "pzdb/dxf_filer.h"

#include <algorithm>
#include <vector>

namespace pzdyn {

// Matches connection records to a class's table and moves their connections in and out of drawing
// data. Names and data types are laid over the records in memory, while node ids and source names
// pass through the filers. Both readers fill a copy of the records and store it back only when the
// filer reports no error. The DXF writer and reader compute the same group codes separately, so
// their numbering must change together.
void nameConnectionPoints(std::span<PzDbConnectionPoint> records,
                          std::span<const ConnectionPointInfo> table) {
  for (std::size_t i = 0; i < records.size() && i < table.size(); ++i) {
    records[i].name = table[i].name;
    records[i].dataType = static_cast<PzDb::DwgDataType>(table[i].dataType);
  }
}

void dwgOutConnectionPoints(PzDbDwgFiler* filer, std::span<const PzDbConnectionPoint> records) {
  for (const PzDbConnectionPoint& record : records) {
    // The cast keeps the bits: 0xFFFFFFFF is filed as -1, and the reader's cast turns it back into
    // 0xFFFFFFFF.
    filer->wrInt32(static_cast<std::int32_t>(record.nodeId));
    filer->wrString(record.sourceName);
  }
}

void dwgInConnectionPoints(PzDbDwgFiler* filer, std::span<PzDbConnectionPoint> records) {
  // Starting from copies keeps the names and data types, which the stream does not carry, through
  // the copy back.
  std::vector<PzDbConnectionPoint> read(records.begin(), records.end());
  for (PzDbConnectionPoint& record : read) {
    record.nodeId = static_cast<unsigned>(filer->rdInt32());
    record.sourceName = filer->rdString();
  }
  if (filer->filerStatus() != Pzen::eOk)
    return;
  std::copy(read.begin(), read.end(), records.begin());
}

void dxfOutConnectionPoints(PzDbDxfFiler* filer, std::span<const PzDbConnectionPoint> records,
                            bool idsFirst, int firstIndex) {
  PzDbDxfFilerWrap wrap(filer);
  const int count = static_cast<int>(records.size());
  // With firstIndex 2, record 0 gets codes 94 and 303, and record 1 gets 95 and 304.
  const int idCode = 92 + firstIndex;
  const int nameCode = 301 + firstIndex;
  if (idsFirst) {
    for (int i = 0; i < count; ++i)
      wrap.wrInt32(idCode + i, static_cast<std::int32_t>(records[i].nodeId));
    for (int i = 0; i < count; ++i)
      wrap.wrString(nameCode + i, records[i].sourceName);
    return;
  }
  for (int i = 0; i < count; ++i) {
    wrap.wrInt32(idCode + i, static_cast<std::int32_t>(records[i].nodeId));
    wrap.wrString(nameCode + i, records[i].sourceName);
  }
}

void dxfInConnectionPoints(PzDbDxfFiler* filer, std::span<PzDbConnectionPoint> records,
                           int firstIndex) {
  PzDbDxfFilerWrap wrap(filer);
  const int count = static_cast<int>(records.size());
  const int idCode = 92 + firstIndex;
  const int nameCode = 301 + firstIndex;
  std::vector<PzDbConnectionPoint> read(records.begin(), records.end());
  while (!wrap.atSubclassEnd()) {
    int code = wrap.nextItem();
    // With three records and firstIndex 0, codes 92 to 94 are node ids and 301 to 303 source
    // names; 95 ends the run.
    if (code >= idCode && code < idCode + count) {
      read[static_cast<std::size_t>(code - idCode)].nodeId = static_cast<unsigned>(wrap.rdInt32());
    } else if (code >= nameCode && code < nameCode + count) {
      read[static_cast<std::size_t>(code - nameCode)].sourceName = wrap.rdString();
    } else {
      if (code >= 0)
        wrap.pushBackItem();
      break;
    }
  }
  if (filer->filerStatus() != Pzen::eOk)
    return;
  std::copy(read.begin(), read.end(), records.begin());
}

bool connectionTypeMatches(PzDbEvalGraph* graph, unsigned nodeId, const PzString& otherName,
                           PzDb::DwgDataType dataType) {
  if (!graph)
    return false;
  try {
    // The smart pointer stays in scope because `other` points into the node it holds.
    PzSmartPtr<PzDbEvalExpr> node = PzDbEvalGraphShadow(graph).getNode(nodeId, PzDb::kForRead);
    PzDbEvalConnectable* other = PzDbEvalConnectable::cast(node.get());
    if (!other)
      return false;
    PzDb::DwgDataType type = PzDb::kDwgNull;
    if (other->getConnectionType(otherName, type) != Pzen::eOk)
      return false;
    return type == dataType;
  } catch (const PzError&) {
    return false;
  }
}

} // namespace pzdyn
