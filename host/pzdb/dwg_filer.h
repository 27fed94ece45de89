// DWG filers. PzDbDwgFiler is the interface every persistent class files
// its data through: sequential typed reads and writes, answered in the order
// they were written. PzDbMemoryDwgFiler is the host's filer: a byte stream in
// which each item carries a kind tag, so that reading past the end or an item
// of the wrong kind sets the filer's error status (reads then answer
// defaults) instead of reading garbage. The drawing-file filer keeps object
// ids in a second stream of their own.
#pragma once

#include "pzbase/geometry.h"
#include "pzbase/string.h"
#include "pzdb/object_id.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class PzRxClass;
class PzDbMemoryDwgFiler;
struct PzDbXDataEntry;

/// An object's extended data, shared between the object and the filers
/// that keep it by reference; never changed once made.
using PzDbSharedXData = std::shared_ptr<const std::vector<PzDbXDataEntry>>;

class PZDB_API PzDbDwgFiler {
public:
  virtual ~PzDbDwgFiler();

  virtual PzDb::FilerType filerType() const = 0;
  /// eOk, or the first error a read met (eFilerError).
  virtual Pzen::ErrorStatus filerStatus() const = 0;
  virtual void setFilerStatus(Pzen::ErrorStatus status) = 0;
  virtual PzDbDatabase* database() const = 0;

  virtual std::int8_t rdInt8() = 0;
  virtual std::int16_t rdInt16() = 0;
  virtual std::int32_t rdInt32() = 0;
  virtual std::int64_t rdInt64() = 0;
  virtual std::uint8_t rdUInt8() = 0;
  virtual std::uint32_t rdUInt32() = 0;
  virtual bool rdBool() = 0;
  virtual double rdDouble() = 0;
  virtual PzGePoint2d rdPoint2d() = 0;
  virtual PzGePoint3d rdPoint3d() = 0;
  virtual PzGeVector3d rdVector3d() = 0;
  virtual PzString rdString() = 0;
  virtual PzDbHandle rdHandle() = 0;
  /// An address (only undo records carry them); 0 when unreadable.
  virtual std::uintptr_t rdAddress() = 0;
  virtual std::vector<std::uint8_t> rdBytes() = 0;
  virtual PzDbObjectId rdHardOwnershipId() = 0;
  virtual PzDbObjectId rdHardPointerId() = 0;
  virtual PzDbObjectId rdSoftOwnershipId() = 0;
  virtual PzDbObjectId rdSoftPointerId() = 0;

  virtual void wrInt8(std::int8_t value) = 0;
  virtual void wrInt16(std::int16_t value) = 0;
  virtual void wrInt32(std::int32_t value) = 0;
  virtual void wrInt64(std::int64_t value) = 0;
  virtual void wrUInt8(std::uint8_t value) = 0;
  virtual void wrUInt32(std::uint32_t value) = 0;
  virtual void wrBool(bool value) = 0;
  virtual void wrDouble(double value) = 0;
  virtual void wrPoint2d(const PzGePoint2d& value) = 0;
  virtual void wrPoint3d(const PzGePoint3d& value) = 0;
  virtual void wrVector3d(const PzGeVector3d& value) = 0;
  virtual void wrString(const PzString& value) = 0;
  virtual void wrHandle(PzDbHandle value) = 0;
  virtual void wrAddress(const void* value) = 0;
  virtual void wrBytes(const std::vector<std::uint8_t>& value) = 0;
  virtual void wrHardOwnershipId(const PzDbObjectId& id) = 0;
  virtual void wrHardPointerId(const PzDbObjectId& id) = 0;
  virtual void wrSoftOwnershipId(const PzDbObjectId& id) = 0;
  virtual void wrSoftPointerId(const PzDbObjectId& id) = 0;

  /// Convenience: a class record written as an address.
  void wrClass(const PzRxClass* cls) { wrAddress(cls); }

private:
  friend class PzDbDwgFilerUtil;
  friend class PzDbMemoryDwgFiler;
  int m_dwgVersion = PzDb::kDHL_CURRENT;
  bool m_persistentMode = false;
  bool m_keepsXData = false; // set by PzDbMemoryDwgFiler::setKeepsXData only
};

/// Filer attributes that are not part of the item stream.
class PZDB_API PzDbDwgFilerUtil {
public:
  /// The DWG version the filer writes for (kDHL_CURRENT unless set).
  static int dwgVersion(const PzDbDwgFiler* filer);
  static void setDwgVersion(PzDbDwgFiler* filer, int version);
  /// Persistent mode: the data is bound for a drawing file. On by default
  /// for the drawing-file filer, off for every other kind; settable.
  static bool isPersistentMode(const PzDbDwgFiler* filer);
  static void setPersistentMode(PzDbDwgFiler* filer, bool persistent);
  /// The filer as a memory filer that keeps extended data by reference, or
  /// null (see PzDbMemoryDwgFiler::setKeepsXData).
  static PzDbMemoryDwgFiler* xdataKeeper(PzDbDwgFiler* filer);
};

/// The host's DWG filer over bytes. Write, then rewind() (or construct from
/// bytes) and read back. Ids are filed as their handles and resolved in the
/// filer's drawing on reading (null when the drawing has no such handle).
class PZDB_API PzDbMemoryDwgFiler : public PzDbDwgFiler {
public:
  explicit PzDbMemoryDwgFiler(PzDb::FilerType type = PzDb::kCopyFiler,
                              PzDbDatabase* database = nullptr);
  ~PzDbMemoryDwgFiler() override;

  /// A reading filer over bytes made by bytes(). Malformed bytes give a
  /// filer that reports eFilerError on the first bad read.
  static PzDbMemoryDwgFiler fromBytes(const std::vector<std::uint8_t>& bytes, PzDb::FilerType type,
                                      PzDbDatabase* database = nullptr);
  PzDbMemoryDwgFiler(PzDbMemoryDwgFiler&&) noexcept;
  PzDbMemoryDwgFiler& operator=(PzDbMemoryDwgFiler&&) noexcept;

  /// The whole stream as bytes. For the drawing-file filer: the 32-bit
  /// length of the value stream, the value stream, then the id stream.
  std::vector<std::uint8_t> bytes() const;
  /// Starts reading from the beginning; clears the error status.
  void rewind();
  /// Drops everything written (keeping the buffers' room) and clears the
  /// error status.
  void reset();
  bool atEnd() const;
  /// True when values and ids go to separate streams (the drawing-file filer).
  bool hasSeparateIdStream() const { return m_type == PzDb::kFileFiler; }

  PzDb::FilerType filerType() const override { return m_type; }
  Pzen::ErrorStatus filerStatus() const override { return m_status; }
  void setFilerStatus(Pzen::ErrorStatus status) override { m_status = status; }
  PzDbDatabase* database() const override { return m_database; }
  void setDatabase(PzDbDatabase* database) { m_database = database; }

  std::int8_t rdInt8() override;
  std::int16_t rdInt16() override;
  std::int32_t rdInt32() override;
  std::int64_t rdInt64() override;
  std::uint8_t rdUInt8() override;
  std::uint32_t rdUInt32() override;
  bool rdBool() override;
  double rdDouble() override;
  PzGePoint2d rdPoint2d() override;
  PzGePoint3d rdPoint3d() override;
  PzGeVector3d rdVector3d() override;
  PzString rdString() override;
  PzDbHandle rdHandle() override;
  std::uintptr_t rdAddress() override;
  std::vector<std::uint8_t> rdBytes() override;
  PzDbObjectId rdHardOwnershipId() override;
  PzDbObjectId rdHardPointerId() override;
  PzDbObjectId rdSoftOwnershipId() override;
  PzDbObjectId rdSoftPointerId() override;

  void wrInt8(std::int8_t value) override;
  void wrInt16(std::int16_t value) override;
  void wrInt32(std::int32_t value) override;
  void wrInt64(std::int64_t value) override;
  void wrUInt8(std::uint8_t value) override;
  void wrUInt32(std::uint32_t value) override;
  void wrBool(bool value) override;
  void wrDouble(double value) override;
  void wrPoint2d(const PzGePoint2d& value) override;
  void wrPoint3d(const PzGePoint3d& value) override;
  void wrVector3d(const PzGeVector3d& value) override;
  void wrString(const PzString& value) override;
  void wrHandle(PzDbHandle value) override;
  void wrAddress(const void* value) override;
  void wrBytes(const std::vector<std::uint8_t>& value) override;
  void wrHardOwnershipId(const PzDbObjectId& id) override;
  void wrHardPointerId(const PzDbObjectId& id) override;
  void wrSoftOwnershipId(const PzDbObjectId& id) override;
  void wrSoftPointerId(const PzDbObjectId& id) override;

  /// Object ids seen by the id writes, in order; for filers that collect
  /// references (purge, id filers).
  const std::vector<PzDbObjectId>& idsWritten() const { return m_idsWritten; }

  /// Whether objects file their extended data by reference (wrXData and
  /// rdXData) instead of item by item. Off unless set; the host sets it on
  /// the filers whose data never leaves the process: the deep clone's and
  /// the undo records'. The stream then names kept extended data by its
  /// place in this filer only, so bytes() of such a filer reads back
  /// through this filer alone (any other reader meets an item of the wrong
  /// kind). Setting it drops what was kept.
  void setKeepsXData(bool keeps);
  void wrXData(PzDbSharedXData xdata);
  /// The extended data kept at the next item; null, with eFilerError, when
  /// the item is of another kind or names nothing kept.
  PzDbSharedXData rdXData();

private:
  // The first `size` bytes of `storage` are the stream; the rest is room
  // for what is written next.
  struct Stream {
    std::vector<std::uint8_t> storage;
    std::size_t size = 0;
    std::size_t position = 0;
    std::size_t remaining() const { return size - position; }
    const std::uint8_t* data() const { return storage.data(); }
    /// `count` more bytes at the end of the stream, to be filled.
    std::uint8_t* extend(std::size_t count) {
      if (storage.size() - size < count)
        storage.resize(std::max(2 * storage.size(), size + count + 64));
      std::uint8_t* at = storage.data() + size;
      size += count;
      return at;
    }
    void assign(const std::uint8_t* begin, const std::uint8_t* end) {
      storage.assign(begin, end);
      size = storage.size();
      position = 0;
    }
  };
  /// Appends the kind tag and the payload (already little-endian).
  static void put(Stream& stream, std::uint8_t kind, const void* data, std::size_t size);
  /// Appends the kind tag, the 32-bit length and the data.
  static void putCounted(Stream& stream, std::uint8_t kind, const void* data, std::size_t size);
  /// Reads the next item's payload into `data` when it is of `kind` and
  /// whole; otherwise sets eFilerError. False after any error.
  bool take(Stream& stream, std::uint8_t kind, void* data, std::size_t size);
  /// As take, for a counted item: `data` views its bytes in the stream.
  bool takeCounted(Stream& stream, std::uint8_t kind, std::span<const std::uint8_t>& data);
  void putId(std::uint8_t kind, const PzDbObjectId& id);
  PzDbObjectId takeId(std::uint8_t kind);
  Stream& idStream() { return hasSeparateIdStream() ? m_ids : m_values; }

  PzDb::FilerType m_type;
  PzDbDatabase* m_database;
  Pzen::ErrorStatus m_status = Pzen::eOk;
  Stream m_values;
  Stream m_ids;
  std::vector<PzDbObjectId> m_idsWritten;
  std::vector<PzDbSharedXData> m_keptXData;
};
