// Status names and the host's exception types.
#include "pzbase/status.h"

#include "pzbase/rxclass.h"
#include "pzbase/string.h"

namespace Pzen {

// The switch has no default label, which lets a compiler warn about an enumerator without a name.
// A number outside the list, such as 4, falls through to the last return. The answers are string
// literals, so callers never free them.
const char* statusName(ErrorStatus status) {
  switch (status) {
  case eOk:
    return "eOk";
  case eNotHandled:
    return "eNotHandled";
  case eFailed:
    return "eFailed";
  case eInvalidInput:
    return "eInvalidInput";
  case eOutOfMemory:
    return "eOutOfMemory";
  case eValueRefused:
    return "eValueRefused";
  case eNodeNotInGraph:
    return "eNodeNotInGraph";
  case eKeyNotFound:
    return "eKeyNotFound";
  case eIndexOutOfRange:
    return "eIndexOutOfRange";
  case eAlreadyPresent:
    return "eAlreadyPresent";
  case eWrongObjectType:
    return "eWrongObjectType";
  case eBadDxfData:
    return "eBadDxfData";
  case eNotInThisGraph:
    return "eNotInThisGraph";
  case eBadNullValueText:
    return "eBadNullValueText";
  case eInvalidObjectId:
    return "eInvalidObjectId";
  case ePropertyNotApplied:
    return "ePropertyNotApplied";
  case eUnknownConnection:
    return "eUnknownConnection";
  case eNotOpenForRead:
    return "eNotOpenForRead";
  case eNotOpenForWrite:
    return "eNotOpenForWrite";
  case eWasErased:
    return "eWasErased";
  case eNullObjectId:
    return "eNullObjectId";
  case eNoDatabase:
    return "eNoDatabase";
  case eFilerError:
    return "eFilerError";
  case eNotRegistered:
    return "eNotRegistered";
  case eNotThatKindOfClass:
    return "eNotThatKindOfClass";
  case eLoadFailed:
    return "eLoadFailed";
  case eDuplicateKey:
    return "eDuplicateKey";
  case eFileAccessErr:
    return "eFileAccessErr";
  case eNotEmpty:
    return "eNotEmpty";
  }
  return "eUnknownStatus";
}

} // namespace Pzen

PzError::PzError(Pzen::ErrorStatus status) : PzError(status, std::wstring()) {}

// The full message is built here so that what(), which must not throw, has nothing left to
// allocate. Status eNullObjectId with the text "null counted pointer" gives "eNullObjectId: null
// counted pointer"; without a text the name stands alone.
PzError::PzError(Pzen::ErrorStatus status, std::wstring description)
    : m_status(status), m_description(std::move(description)) {
  // From here on the text is read from the member, as the parameter has been moved from.
  m_what = Pzen::statusName(status);
  if (!m_description.empty())
    m_what += ": " + PzString(m_description).toUtf8();
}

PzError::~PzError() = default;

// The pointer belongs to the exception and is valid only as long as that object lives.
const char* PzError::what() const noexcept {
  return m_what.c_str();
}

namespace {
// A class that is not known shows as a question mark. The names are copied into the text, so the
// message stays readable even if a class record is deleted later.
std::wstring conversionText(const PzRxClass* objectClass, const PzRxClass* wantedClass) {
  std::wstring text = L"object of class ";
  text += objectClass ? objectClass->name().str() : L"?";
  text += L" is not a ";
  text += wantedClass ? wantedClass->name().str() : L"?";
  return text;
}
} // namespace

// The base receives the finished message first; the two class pointers are then kept as given,
// without ownership, and either may be null.
PzError_NotThatKindOfClass::PzError_NotThatKindOfClass(const PzRxClass* objectClass,
                                                       const PzRxClass* wantedClass)
    : PzError(Pzen::eNotThatKindOfClass, conversionText(objectClass, wantedClass)),
      m_objectClass(objectClass), m_wantedClass(wantedClass) {}

PzError_NotThatKindOfClass::~PzError_NotThatKindOfClass() = default;
