// Deep clone: the id mapping that PzDbDatabase::deepCloneObjects fills
// (source id to copy id) and the event source whose reactors see the
// clone's id-translation step (the "PzRxEvent" entry of the system
// registry). Draw order, which a copied record takes over through
// PzDbClone::updateSortentsTable, is in sortents_table.h.
#pragma once

#include "pzdb/object.h"

#include <unordered_map>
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

/// Source ids to copy ids, in the order the pairs were assigned.
class PZDB_API PzDbIdMapping {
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
  int numPairs() const { return static_cast<int>(m_pairs.size()); }
  /// The drawing the sources and the copies live in (null before a clone).
  PzDbDatabase* origDb() const { return m_database; }
  PzDbDatabase* destDb() const { return m_database; }
  void setDatabase(PzDbDatabase* database) { m_database = database; }

  std::vector<PzDbIdPair>::const_iterator begin() const { return m_pairs.begin(); }
  std::vector<PzDbIdPair>::const_iterator end() const { return m_pairs.end(); }

private:
  std::vector<PzDbIdPair> m_pairs;
  std::unordered_map<PzDbObjectId, std::size_t> m_index;
  PzDbDatabase* m_database = nullptr;
};

/// Walks a mapping's pairs in order. The mapping must not change meanwhile.
class PZDB_API PzDbIdMappingIter {
public:
  explicit PzDbIdMappingIter(const PzDbIdMapping& mapping) : m_mapping(mapping) {}
  void start() { m_at = 0; }
  bool done() const { return m_at >= m_mapping.numPairs(); }
  void next() {
    if (!done())
      ++m_at;
  }
  /// False when done.
  bool getMap(PzDbIdPair& pair) const;

private:
  const PzDbIdMapping& m_mapping;
  int m_at = 0;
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
