// Object ids. An id names one object of one drawing: it points at the
// drawing's record for the object (its stub), which holds the drawing and
// the object itself, and carries the record's key, which says which object
// the record held when the id was made: the record's generation and the
// object's handle. Records are recycled once their drawing is gone, each
// time with a new generation, so an id is current only while its key
// matches its record's; an id of a destroyed drawing stays safe to ask (no
// drawing, no object, its handle) even when its record serves another
// drawing by then.
#pragma once

#include "pzbase/status.h"
#include "pzdb/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class PzDbDatabase;
class PzDbObject;

/// A drawing's record of one object. Records live in slabs that the
/// process keeps and hands from destroyed drawings to new ones.
struct PzDbStub {
  /// The bits of a key that hold the handle (handles are at most 48 bits);
  /// the bits above hold the record's generation.
  static constexpr unsigned kHandleBits = 48;
  static constexpr std::uint64_t kHandleMask = (std::uint64_t(1) << kHandleBits) - 1;

  PzDbDatabase* database = nullptr;
  PzDbObject* object = nullptr;
  /// The record's generation and the object's handle; the generation alone
  /// (handle 0) while the record is free.
  std::uint64_t key = 0;

  PzDbHandle handle() const { return PzDbHandle(key & kHandleMask); }
};

class PZDB_API PzDbObjectId {
public:
  PzDbObjectId() = default;
  explicit PzDbObjectId(PzDbStub* stub) : m_stub(stub), m_key(stub ? stub->key : 0) {}

  static const PzDbObjectId kNull;

  bool isNull() const { return m_stub == nullptr; }
  /// Non-null, its drawing alive and the object there (erased or not).
  bool isValid() const {
    const PzDbStub* record = stub();
    return record && record->database && record->object;
  }
  /// A null id, or one whose object is erased or gone, counts as erased.
  bool isErased() const;
  /// Null for a null id and once the drawing is gone.
  PzDbDatabase* database() const {
    const PzDbStub* record = stub();
    return record ? record->database : nullptr;
  }
  /// The object's handle, also after its drawing is gone; 0 for a null id.
  PzDbHandle handle() const { return PzDbHandle(m_key & PzDbStub::kHandleMask); }
  void setNull() {
    m_stub = nullptr;
    m_key = 0;
  }
  /// The drawing's record of the object; null for a null id and for an id
  /// whose drawing is gone (the record may serve another object by then).
  PzDbStub* stub() const { return m_stub && m_stub->key == m_key ? m_stub : nullptr; }
  /// A hash of the id, spread over all 64 bits (for hashed containers).
  std::size_t hash() const noexcept {
    return static_cast<std::size_t>((m_key ^ reinterpret_cast<std::uintptr_t>(m_stub)) *
                                    0x9E3779B97F4A7C15ull);
  }

  friend bool operator==(const PzDbObjectId& a, const PzDbObjectId& b) {
    return a.m_stub == b.m_stub && a.m_key == b.m_key;
  }
  /// Orders by handle, then by record and key, so that ids of one drawing
  /// sort by handle and ids of two drawings that share a handle stay two.
  friend bool operator<(const PzDbObjectId& a, const PzDbObjectId& b) {
    const std::uint64_t ha = a.m_key & PzDbStub::kHandleMask;
    const std::uint64_t hb = b.m_key & PzDbStub::kHandleMask;
    if (ha != hb)
      return ha < hb;
    if (a.m_stub != b.m_stub)
      return std::less<const PzDbStub*>()(a.m_stub, b.m_stub);
    return a.m_key < b.m_key;
  }

private:
  friend class PzDbStubPool;
  PzDbObjectId(PzDbStub* stub, std::uint64_t key) : m_stub(stub), m_key(key) {}

  PzDbStub* m_stub = nullptr;
  std::uint64_t m_key = 0;
};

template <> struct std::hash<PzDbObjectId> {
  std::size_t operator()(const PzDbObjectId& id) const noexcept { return id.hash(); }
};
