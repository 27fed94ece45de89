// The records (stubs) behind object ids, for every drawing of the process.
// A drawing takes its records a slab at a time, in the order it adds
// objects, and gives its slabs back when it is destroyed; a later drawing
// then reuses them. The slabs themselves are never freed, so an id of a
// destroyed drawing always points at memory of the pool.
//
// A record's key is (the slab's generation << 48) | the object's handle. A
// slab's generation goes up by one each time it comes back, and a free
// record keeps only the generation (handle 0), so an id of a destroyed
// drawing never matches its record again: it reads as an id of no drawing.
// A slab that has served 2^16 - 1 generations is not handed out again, so
// that no record and key ever name two objects.
#pragma once

#include "pzdb/object_id.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

class PzDbStubPool {
public:
  /// Records per slab.
  static constexpr std::size_t kSlabSize = 512;

  /// A slab as a drawing holds it: its records and the generation bits of
  /// the keys they take.
  struct Slab {
    PzDbStub* records = nullptr;
    std::uint64_t generation = 0; // already shifted into place
  };

  /// The process's pool (never destroyed, so ids stay safe to ask while
  /// the process ends).
  static PzDbStubPool& instance();

  /// A slab of kSlabSize free records.
  Slab takeSlab();
  /// Frees every record of `slabs` (no drawing, no object, the next
  /// generation) and keeps the slabs for later drawings.
  void giveBack(const std::vector<Slab>& slabs);
  /// The id that `address` and `key` stand for: null unless `address` is a
  /// record of the pool and `key` names a handle; an id of no drawing when
  /// `key` is not the record's.
  PzDbObjectId idAt(std::uintptr_t address, std::uint64_t key) const;
  /// The two parts idAt takes back, for any id (stale ones included).
  static std::uintptr_t addressOf(const PzDbObjectId& id) {
    return reinterpret_cast<std::uintptr_t>(id.m_stub);
  }
  static std::uint64_t keyOf(const PzDbObjectId& id) { return id.m_key; }

private:
  PzDbStubPool() = default;

  mutable std::mutex m_mutex;
  std::set<const PzDbStub*> m_slabs; // every slab ever made, by address
  std::vector<Slab> m_free;
};
