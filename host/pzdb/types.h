// Basic drawing-database types: open modes, filer kinds, DWG versions, data
// types and the 64-bit object handle.
#pragma once

#include "pzdb/export.h"

#include <cstdint>
#include <functional>

namespace PzDb {

enum OpenMode : int { kForRead = 0, kForWrite = 1, kForNotify = 2 };

/// Kinds of DWG filer. 0 is the drawing-file filer; every other kind is
/// above 0.
enum FilerType : int {
  kFileFiler = 0,
  kCopyFiler = 1,
  kUndoFiler = 2,
  kBagFiler = 3,
  kIdXlateFiler = 4,
  kPageFiler = 5,
  kDeepCloneFiler = 6,
  kIdFiler = 7,
  kPurgeFiler = 8,
  kWblockCloneFiler = 9,
};

/// DWG versions, numbered upward; kDHL_CURRENT is what a filer targets
/// unless told otherwise.
enum PzDbDwgVersion : int {
  kDHL_MC0_0 = 0,
  kDHL_1014 = 21,
  kDHL_1015 = 23,
  kDHL_1018 = 25,
  kDHL_1021 = 27,
  kDHL_1024 = 29,
  kDHL_1027 = 31,
  kDHL_1032 = 33,
  kDHL_CURRENT = kDHL_1032,
  kDHL_Newest = kDHL_CURRENT,
  kDHL_Unknown = 254,
};

enum MaintenanceReleaseVersion : int { kMRelease0 = 0, kMReleaseUnknown = 0x7FFFFFFE };

/// Data types of connection values.
enum DwgDataType : int {
  kDwgNull = 0,
  kDwgReal = 1,
  kDwgInt32 = 2,
  kDwgInt16 = 3,
  kDwgInt8 = 4,
  kDwgText = 5,
  kDwgBChunk = 6,
  kDwgHandle = 7,
  kDwgHardOwnershipId = 8,
  kDwgSoftOwnershipId = 9,
  kDwgHardPointerId = 10,
  kDwgSoftPointerId = 11,
  kDwg3Real = 12,
  kDwgInt64 = 13,
  kDwgNotRecognized = 19,
};

/// Why a drawing is being saved (decomposeForSave) or loaded.
enum SaveType : int { kDwg = 0, kDxf = 1, kDxb = 2 };

} // namespace PzDb

/// A 64-bit object handle; 0 is none.
class PZDB_API PzDbHandle {
public:
  PzDbHandle() = default;
  PzDbHandle(std::uint64_t value) : m_value(value) {}
  std::uint64_t value() const { return m_value; }
  bool isNull() const { return m_value == 0; }
  operator std::uint64_t() const { return m_value; }
  friend bool operator==(PzDbHandle a, PzDbHandle b) { return a.m_value == b.m_value; }
  friend bool operator<(PzDbHandle a, PzDbHandle b) { return a.m_value < b.m_value; }

private:
  std::uint64_t m_value = 0;
};
