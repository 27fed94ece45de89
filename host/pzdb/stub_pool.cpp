// The process's pool of id records: slabs handed to drawings, recycled with
// a new generation when they come back, never freed (see
// internal/stub_pool.h).
#include "pzdb/internal/stub_pool.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint64_t kOneGeneration = std::uint64_t(1) << PzDbStub::kHandleBits;
constexpr std::uint64_t kLastGeneration = ~PzDbStub::kHandleMask; // all generation bits set

} // namespace

PzDbStubPool& PzDbStubPool::instance() {
  static auto* pool = new PzDbStubPool; // outlives every drawing, also static ones
  return *pool;
}

PzDbStubPool::Slab PzDbStubPool::takeSlab() {
  std::lock_guard lock(m_mutex);
  if (!m_free.empty()) {
    Slab slab = m_free.back();
    m_free.pop_back();
    return slab;
  }
  Slab slab{new PzDbStub[kSlabSize], kOneGeneration}; // kept for the life of the process
  m_slabs.insert(slab.records);
  return slab;
}

void PzDbStubPool::giveBack(const std::vector<Slab>& slabs) {
  std::vector<Slab> reusable;
  reusable.reserve(slabs.size());
  for (const Slab& slab : slabs) {
    // A slab at its last generation retires: its records keep a key no id
    // has (handle 0) and it is not handed out again.
    const bool retires = slab.generation == kLastGeneration;
    const std::uint64_t next = retires ? slab.generation : slab.generation + kOneGeneration;
    std::fill(slab.records, slab.records + kSlabSize, PzDbStub{nullptr, nullptr, next});
    if (!retires)
      reusable.push_back({slab.records, next});
  }
  std::lock_guard lock(m_mutex);
  m_free.insert(m_free.end(), reusable.begin(), reusable.end());
}

PzDbObjectId PzDbStubPool::idAt(std::uintptr_t address, std::uint64_t key) const {
  if ((key & PzDbStub::kHandleMask) == 0)
    return PzDbObjectId();
  std::lock_guard lock(m_mutex);
  // The slab that starts at or before `address`.
  auto after = m_slabs.upper_bound(reinterpret_cast<const PzDbStub*>(address));
  if (after == m_slabs.begin())
    return PzDbObjectId();
  const auto start = reinterpret_cast<std::uintptr_t>(*std::prev(after));
  const std::uintptr_t offset = address - start;
  if (offset >= kSlabSize * sizeof(PzDbStub) || offset % sizeof(PzDbStub) != 0)
    return PzDbObjectId();
  return PzDbObjectId(reinterpret_cast<PzDbStub*>(address), key);
}
