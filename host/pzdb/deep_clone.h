// Deep clone: the id mapping that PzDbDatabase::deepCloneObjects fills
// (source id to copy id) and the event source whose reactors see the
// clone's id-translation step (the "PzRxEvent" entry of the system
// registry). Draw order, which a copied record takes over through
// PzDbClone::updateSortentsTable, is in sortents_table.h.
#pragma once

#include "pzdb/object.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

/// One entry of an id mapping: the source (key) and its copy (value).
class PZDB_API PzDbIdPair {
public:
  PzDbIdPair() = default;
  /// `isOwnerXlated` turns true once the copy's ids have been translated.
  PzDbIdPair(const PzDbObjectId& key, const PzDbObjectId& value, bool isCloned,
             bool isPrimary = false, bool isOwnerXlated = true)
      : m_key(key), m_value(value), m_isCloned(isCloned), m_isPrimary(isPrimary),
        m_isOwnerXlated(isOwnerXlated) {}

  const PzDbObjectId& key() const { return m_key; }
  const PzDbObjectId& value() const { return m_value; }
  bool isCloned() const { return m_isCloned; }
  bool isPrimary() const { return m_isPrimary; }
  bool isOwnerXlated() const { return m_isOwnerXlated; }
  void setKey(const PzDbObjectId& key) { m_key = key; }
  void setValue(const PzDbObjectId& value) { m_value = value; }
  void setIsCloned(bool cloned) { m_isCloned = cloned; }
  void setIsPrimary(bool primary) { m_isPrimary = primary; }
  void setIsOwnerXlated(bool translated) { m_isOwnerXlated = translated; }

private:
  PzDbObjectId m_key;
  PzDbObjectId m_value;
  bool m_isCloned = false;
  bool m_isPrimary = false;
  bool m_isOwnerXlated = true;
};

/// Source ids to copy ids, in the order the pairs were assigned. Every
/// operation takes constant time (removal amortised); a walk takes time in
/// the number of pairs.
class PZDB_API PzDbIdMapping {
  // A pair and what the deep clone noted on it; removed pairs leave a hole
  // until the slots are compacted.
  struct Slot {
    PzDbIdPair pair;
    bool live = true;
    std::uint8_t notes = 0;
  };

public:
  PzDbIdMapping();
  ~PzDbIdMapping();
  PzDbIdMapping(const PzDbIdMapping&) = delete;
  PzDbIdMapping& operator=(const PzDbIdMapping&) = delete;

  /// Adds the pair, or replaces the pair of the same key.
  void assign(const PzDbIdPair& pair);
  /// Fills `pair` (value and flags) from the pair of `pair.key()`; false,
  /// with `pair` unchanged, when the key has none.
  bool compute(PzDbIdPair& pair) const;
  /// Removes the pair of `key`; false when there is none.
  bool del(const PzDbObjectId& key);
  /// Leaves `source` out of the deep clones into this mapping (a pair of it
  /// without a copy): neither it nor what it owns is copied, and a copied
  /// dictionary that held it drops the entry.
  void leaveOut(const PzDbObjectId& source);
  int numPairs() const { return m_live; }
  /// The drawing the sources and the copies live in (null before a clone).
  PzDbDatabase* origDb() const { return m_database; }
  PzDbDatabase* destDb() const { return m_database; }
  void setDatabase(PzDbDatabase* database) { m_database = database; }

  /// Walks the pairs in order. The mapping must not change meanwhile.
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PzDbIdPair;
    using difference_type = std::ptrdiff_t;
    using pointer = const PzDbIdPair*;
    using reference = const PzDbIdPair&;

    const PzDbIdPair& operator*() const { return m_at->pair; }
    const PzDbIdPair* operator->() const { return &m_at->pair; }
    const_iterator& operator++() {
      ++m_at;
      skipRemoved();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.m_at == b.m_at;
    }

  private:
    friend class PzDbIdMapping;
    const_iterator(const Slot* at, const Slot* end) : m_at(at), m_end(end) { skipRemoved(); }
    void skipRemoved() {
      while (m_at != m_end && !m_at->live)
        ++m_at;
    }
    const Slot* m_at;
    const Slot* m_end;
  };
  const_iterator begin() const;
  const_iterator end() const;

private:
  friend class PzDbIdMappingIter;
  friend struct PzDbDeepCloneNotes;
  struct Index; // the slot of each key
  Slot* slotOf(const PzDbObjectId& key) const;
  void put(const PzDbIdPair& pair, std::uint8_t notes);
  void compact();

  std::vector<Slot> m_slots;
  std::unique_ptr<Index> m_index;
  int m_live = 0;
  /// The first slot that may hold a pair waiting for translation.
  std::size_t m_firstPending;
  PzDbDatabase* m_database = nullptr;
};

/// Walks a mapping's pairs in order. The mapping must not change meanwhile.
class PZDB_API PzDbIdMappingIter {
public:
  explicit PzDbIdMappingIter(const PzDbIdMapping& mapping)
      : m_mapping(mapping), m_at(mapping.begin()) {}
  void start() { m_at = m_mapping.begin(); }
  bool done() const { return m_at == m_mapping.end(); }
  void next() {
    if (!done())
      ++m_at;
  }
  /// False when done.
  bool getMap(PzDbIdPair& pair) const;

private:
  const PzDbIdMapping& m_mapping;
  PzDbIdMapping::const_iterator m_at;
};

/// A reactor of the event source. Every notification has an empty body.
class PZDB_API PzRxEventReactor : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzRxEventReactor)
  ~PzRxEventReactor() override;

  /// The id-translation step of a deep clone, after the copies' ids were
  /// translated and before duplicate block names are resolved. The reactor
  /// may open copies for write; a status it sets other than eOk becomes
  /// the clone's answer.
  virtual void onCloneTranslation(PzDbIdMapping& idMap, Pzen::ErrorStatus* status);
};

/// The event source. Reactors are not counted: a reactor stays added until
/// removed, and must be removed before it dies.
class PZDB_API PzRxEvent : public PzRxObject {
public:
  PZRX_DECLARE_MEMBERS(PzRxEvent)
  PzRxEvent();
  ~PzRxEvent() override;

  /// Adds a reactor (once; adding it again changes nothing).
  virtual void addReactor(PzRxEventReactor* reactor);
  virtual void removeReactor(PzRxEventReactor* reactor);
  int numReactors() const { return static_cast<int>(m_reactors.size()); }
  /// Calls every reactor added when the call starts, in the order added;
  /// a reactor removed meanwhile is not called.
  void fireCloneTranslation(PzDbIdMapping& idMap, Pzen::ErrorStatus* status);

private:
  std::vector<PzRxEventReactor*> m_reactors;
};

/// The event source stored under "PzRxEvent" in the system registry (null
/// when the entry is missing or of another class).
PZDB_API PzRxEvent* pzrxEvent();
