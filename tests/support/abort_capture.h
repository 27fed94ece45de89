// Test fixture: captures the host's fatal stop so a test can observe
// pzrx_abort("Class mismatch") and go on.
#pragma once

#include "pzbase/rxclass.h"

#include <string>
#include <vector>

class AbortCapture {
public:
  AbortCapture();
  ~AbortCapture();
  AbortCapture(const AbortCapture&) = delete;
  AbortCapture& operator=(const AbortCapture&) = delete;

  /// The texts pzrx_abort was called with while this capture was installed.
  const std::vector<std::wstring>& texts() const;

private:
  PzAbortHandler m_previous;
};
