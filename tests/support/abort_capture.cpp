// Abort capture: a handler that records instead of stopping the process.
#include "support/abort_capture.h"

namespace {
std::vector<std::wstring>& captured() {
  static std::vector<std::wstring> texts;
  return texts;
}
void record(const wchar_t* text) {
  captured().emplace_back(text ? text : L"");
}
} // namespace

AbortCapture::AbortCapture() : m_previous(pzrxSetAbortHandler(&record)) {
  captured().clear();
}
AbortCapture::~AbortCapture() {
  pzrxSetAbortHandler(m_previous);
}
const std::vector<std::wstring>& AbortCapture::texts() const {
  return captured();
}
