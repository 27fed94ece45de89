// Object ids. An id names one object of one drawing: it points at the
// drawing's record for the object (its stub), which holds the handle and the
// object itself. Ids stay safe to hold after the drawing is gone: the stub is
// kept and answers no database and no object.
#pragma once

#include "pzbase/status.h"
#include "pzdb/types.h"

#include <cstddef>

class PzDbDatabase;
class PzDbObject;
struct PzDbStub;

class PZDB_API PzDbObjectId {
public:
  PzDbObjectId() = default;
  explicit PzDbObjectId(PzDbStub* stub) : m_stub(stub) {}

  static const PzDbObjectId kNull;

  bool isNull() const { return m_stub == nullptr; }
  /// Non-null, its drawing alive and the object there (erased or not).
  bool isValid() const;
  /// A null id, or one whose object is erased or gone, counts as erased.
  bool isErased() const;
  PzDbDatabase* database() const;
  PzDbHandle handle() const;
  void setNull() { m_stub = nullptr; }
  PzDbStub* stub() const { return m_stub; }

  friend bool operator==(const PzDbObjectId& a, const PzDbObjectId& b) {
    return a.m_stub == b.m_stub;
  }

private:
  PzDbStub* m_stub = nullptr;
};

/// Orders by handle, then by stub, so sets of ids of one drawing sort by handle.
PZDB_API bool operator<(const PzDbObjectId& a, const PzDbObjectId& b);

template <> struct std::hash<PzDbObjectId> {
  std::size_t operator()(const PzDbObjectId& id) const noexcept {
    return std::hash<const void*>()(id.stub());
  }
};
