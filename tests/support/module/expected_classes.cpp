// Finding a row of the expected class table.
#include "support/module/expected_classes.h"

#include <cwchar>

const ExpectedClass* expectedClass(const wchar_t* typeName) {
  for (const ExpectedClass& row : kExpectedModuleClasses)
    if (typeName && std::wcscmp(row.typeName, typeName) == 0)
      return &row;
  return nullptr;
}
