// Status codes and the host's exception types. Almost every host and module
// operation answers a Pzen::ErrorStatus; a few throw PzError, which carries
// one. PzError_NotThatKindOfClass is the failed class conversion of a counted
// pointer and derives PzError, so a handler for PzError also catches it.
#pragma once

#include "pzbase/export.h"

#include <exception>
#include <string>

class PzRxClass;

namespace Pzen {

/// Status numbers. The first group is shared with the module; the second is
/// used by the stand-in host only (see host/pzbase/README.md). The type is
/// must-use: every function answering a status is checked by its callers, and
/// a status ignored on purpose is cast to void where it is ignored.
// clang-format misreads the attribute of an enum and would indent the body.
// clang-format off
enum [[nodiscard]] ErrorStatus : int {
  eOk = 0,
  eNotHandled = 1,            // the operation does nothing here
  eFailed = 2,                // an evaluation aborted, an element answered false
  eInvalidInput = 3,          // invalid input or a failed operation
  eOutOfMemory = 6,           // growing an array failed
  eValueRefused = 13,         // a linked variable refused a value
  eNodeNotInGraph = 15,       // a node id is not in the graph (edge queries)
  eKeyNotFound = 22,          // the key or entry is missing
  eIndexOutOfRange = 24,      // index outside an array or table
  eAlreadyPresent = 26,       // already there
  eWrongObjectType = 46,      // the object is not of the class asked for
  eBadDxfData = 52,           // bad DXF data
  eNotInThisGraph = 221,      // the node does not belong to this graph
  eBadNullValueText = 301,    // a user parameter's null-value text is wrong
  eInvalidObjectId = 506,     // the object id is not valid, no reference or context
  ePropertyNotApplied = 3144, // read-only property or value not applied
  eUnknownConnection = 20098, // a connection name the node does not have

  // Host-only statuses.
  eNotOpenForRead = 1001,     // the object is not open
  eNotOpenForWrite = 1002,    // the object is open for read only
  eWasErased = 1003,          // the object is erased
  eNullObjectId = 1004,       // the id is null
  eNoDatabase = 1005,         // the object is not in a drawing
  eFilerError = 1006,         // a filer read past its end or met the wrong item kind
  eNotRegistered = 1007,      // an application name or class is not registered
  eNotThatKindOfClass = 1008, // failed class conversion
  eLoadFailed = 1009,         // a module file could not be loaded
  eDuplicateKey = 1010,       // a symbol-table record name is taken
  eNotEmpty = 1011,           // the object still holds entries
  eFileAccessErr = 1012,      // a file could not be opened, read or written
};
// clang-format on

/// Readable name of a status ("eKeyNotFound"); "eUnknownStatus" for others.
PZBASE_API const char* statusName(ErrorStatus status);

} // namespace Pzen

/// The host's exception: a status and an optional text.
class PZBASE_API PzError : public std::exception {
public:
  explicit PzError(Pzen::ErrorStatus status);
  PzError(Pzen::ErrorStatus status, std::wstring description);
  ~PzError() override;

  Pzen::ErrorStatus code() const { return m_status; }
  const std::wstring& description() const { return m_description; }
  const char* what() const noexcept override;

private:
  Pzen::ErrorStatus m_status;
  std::wstring m_description;
  std::string m_what;
};

/// Runs `body`, which answers a status, and answers that status, or the
/// status of the PzError it throws (PzError_NotThatKindOfClass included);
/// other exceptions pass through. The one way a status-answering operation
/// turns the host's exceptions into its answer:
///
///   Pzen::ErrorStatus PzDbEvalGraph::addEdge(...) {
///     return pzStatusOf([&] {
///       assertWriteEnabled(); // may throw eNotOpenForWrite
///       ...
///       return Pzen::eOk;
///     });
///   }
template <class Body> Pzen::ErrorStatus pzStatusOf(Body&& body);

/// Thrown when a counted pointer or a cast is asked for a class the object
/// is not of. Carries the object's class and the class asked for (either may
/// be null when unknown).
class PZBASE_API PzError_NotThatKindOfClass : public PzError {
public:
  PzError_NotThatKindOfClass(const PzRxClass* objectClass, const PzRxClass* wantedClass);
  ~PzError_NotThatKindOfClass() override;

  const PzRxClass* objectClass() const { return m_objectClass; }
  const PzRxClass* wantedClass() const { return m_wantedClass; }

private:
  const PzRxClass* m_objectClass;
  const PzRxClass* m_wantedClass;
};

template <class Body> Pzen::ErrorStatus pzStatusOf(Body&& body) {
  try {
    return body();
  } catch (const PzError& error) {
    return error.code();
  }
}
