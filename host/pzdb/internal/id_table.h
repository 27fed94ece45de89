// Containers keyed by object ids (or handles, or pointers) for the lists and readers of
// this library: PzDbFlatMap, a flat hash table (one array of slots, linear
// probing, no allocation per entry), PzDbFlatSet on top of it, and
// PzDbIdList, ids in the order they were added, each once, with
// constant-time add, test and removal. A null id (or null pointer) is never
// a member: it marks an empty slot.
#pragma once

#include "pzbase/array.h"
#include "pzdb/object_id.h"

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

/// How a key hashes and which key marks an empty slot.
template <class Key> struct PzDbFlatKey;
template <> struct PzDbFlatKey<PzDbObjectId> {
  static std::size_t hash(const PzDbObjectId& id) { return id.hash(); }
  static bool isNull(const PzDbObjectId& id) { return id.isNull(); }
};
template <> struct PzDbFlatKey<std::uint64_t> {
  static std::size_t hash(std::uint64_t key) {
    return static_cast<std::size_t>(key * 0x9E3779B97F4A7C15ull);
  }
  static bool isNull(std::uint64_t key) { return key == 0; }
};
template <class T> struct PzDbFlatKey<T*> {
  static std::size_t hash(const T* pointer) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(pointer) *
                                    0x9E3779B97F4A7C15ull);
  }
  static bool isNull(const T* pointer) { return pointer == nullptr; }
};

template <class Key, class Value> class PzDbFlatMap {
public:
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  /// The value stored for `key`, or null.
  Value* find(const Key& key) {
    const std::size_t at = slotOf(key);
    return at == kNone ? nullptr : &m_slots[at].value;
  }
  const Value* find(const Key& key) const {
    const std::size_t at = slotOf(key);
    return at == kNone ? nullptr : &m_slots[at].value;
  }
  bool contains(const Key& key) const { return slotOf(key) != kNone; }

  /// Stores `value` for `key` unless `key` has a value already; answers the
  /// stored value (null for a null key) and whether it was added.
  std::pair<Value*, bool> insert(const Key& key, Value value) {
    if (KeyOf::isNull(key))
      return {nullptr, false};
    if (2 * (m_size + 1) > m_slots.size())
      rehash(m_slots.empty() ? kFirstCapacity : 2 * m_slots.size());
    std::size_t at = home(key);
    while (!KeyOf::isNull(m_slots[at].key)) {
      if (m_slots[at].key == key)
        return {&m_slots[at].value, false};
      at = (at + 1) & mask();
    }
    m_slots[at] = Slot{key, std::move(value)};
    ++m_size;
    return {&m_slots[at].value, true};
  }

  /// Removes `key`; false when it is not a member.
  bool erase(const Key& key) {
    std::size_t hole = slotOf(key);
    if (hole == kNone)
      return false;
    // Moves back every later slot of the run that may sit in the hole.
    for (std::size_t next = (hole + 1) & mask(); !KeyOf::isNull(m_slots[next].key);
         next = (next + 1) & mask()) {
      const std::size_t wanted = home(m_slots[next].key);
      const bool between =
          hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
      if (!between) {
        m_slots[hole] = std::move(m_slots[next]);
        hole = next;
      }
    }
    m_slots[hole] = Slot();
    --m_size;
    return true;
  }

  void clear() {
    m_slots.clear();
    m_size = 0;
  }
  /// Makes room for `count` members without growing again.
  void reserve(std::size_t count) {
    if (2 * count > m_slots.size())
      rehash(std::bit_ceil(std::max<std::size_t>(2 * count, kFirstCapacity)));
  }

private:
  using KeyOf = PzDbFlatKey<Key>;
  struct Slot {
    Key key{};
    [[no_unique_address]] Value value{}; // a set's slot holds its key alone
  };
  static constexpr std::size_t kNone = ~std::size_t(0);
  static constexpr std::size_t kFirstCapacity = 8;

  std::size_t mask() const { return m_slots.size() - 1; }
  std::size_t home(const Key& key) const {
    return KeyOf::hash(key) >> (64 - std::countr_zero(m_slots.size()));
  }
  std::size_t slotOf(const Key& key) const {
    if (m_size == 0 || KeyOf::isNull(key))
      return kNone;
    for (std::size_t at = home(key); !KeyOf::isNull(m_slots[at].key); at = (at + 1) & mask())
      if (m_slots[at].key == key)
        return at;
    return kNone;
  }
  void rehash(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
    for (Slot& slot : old) {
      if (KeyOf::isNull(slot.key))
        continue;
      std::size_t at = home(slot.key);
      while (!KeyOf::isNull(m_slots[at].key))
        at = (at + 1) & mask();
      m_slots[at] = std::move(slot);
    }
  }

  std::vector<Slot> m_slots; // empty, or a power of two at most half full
  std::size_t m_size = 0;
};

template <class Key> class PzDbFlatSet {
public:
  /// Adds `key`; false when it is a member already or null.
  bool insert(const Key& key) { return m_map.insert(key, {}).second; }
  bool contains(const Key& key) const { return m_map.contains(key); }
  bool erase(const Key& key) { return m_map.erase(key); }
  std::size_t size() const { return m_map.size(); }
  void clear() { m_map.clear(); }
  void reserve(std::size_t count) { m_map.reserve(count); }

private:
  struct Nothing {};
  PzDbFlatMap<Key, Nothing> m_map;
};

template <class Value> using PzDbIdMap = PzDbFlatMap<PzDbObjectId, Value>;
using PzDbIdSet = PzDbFlatSet<PzDbObjectId>;

class PzDbIdList {
public:
  std::size_t size() const { return m_index.size(); }
  bool empty() const { return m_index.empty(); }
  bool contains(const PzDbObjectId& id) const { return m_index.contains(id); }

  /// Appends `id`; false (nothing changed) when it is listed already or null.
  bool add(const PzDbObjectId& id) {
    if (!m_index.insert(id, m_items.size()).second)
      return false;
    m_items.push_back(id);
    return true;
  }
  /// Takes `id` off the list; false when it is not listed.
  bool remove(const PzDbObjectId& id) {
    const std::size_t* at = m_index.find(id);
    if (!at)
      return false;
    m_items[*at] = PzDbObjectId();
    (void)m_index.erase(id);
    if (2 * m_index.size() < m_items.size())
      compact();
    return true;
  }
  void clear() {
    m_items.clear();
    m_index.clear();
  }
  /// Calls `visit` with each id in list order.
  template <class Visit> void forEach(Visit&& visit) const {
    for (const PzDbObjectId& id : m_items)
      if (!id.isNull())
        visit(id);
  }
  PzArray<PzDbObjectId> ids() const {
    PzArray<PzDbObjectId> ids;
    ids.setPhysicalLength(static_cast<int>(size()));
    forEach([&](const PzDbObjectId& id) { ids.append(id); });
    return ids;
  }

private:
  // Drops the holes removals left; every listed id gets its new position.
  void compact() {
    std::size_t kept = 0;
    for (const PzDbObjectId& id : m_items) {
      if (id.isNull())
        continue;
      *m_index.find(id) = kept;
      m_items[kept++] = id;
    }
    m_items.resize(kept);
  }

  std::vector<PzDbObjectId> m_items; // in list order; null where an id was removed
  PzDbIdMap<std::size_t> m_index;    // the position of each listed id in m_items
};
