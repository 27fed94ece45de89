// DXF text of objects and the items of a text.
#include "support/dxf_text.h"

#include <cstdio>

std::string dxfTextOf(const PzDbObject* object) {
  PzDbAsciiDxfFiler filer;
  EXPECT_EQ(object->dxfOutFields(&filer), Pzen::eOk);
  return filer.text();
}

DxfItems dxfItemsOf(const std::string& text) {
  DxfItems items;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t codeEnd = text.find('\n', at);
    // Without a newline after the code, npos is passed on as it is; npos + 1 would wrap to 0 and
    // search from the start again.
    const std::size_t valueEnd =
        codeEnd == std::string::npos ? codeEnd : text.find('\n', codeEnd + 1);
    // A last pair whose value line has no closing newline is dropped.
    if (valueEnd == std::string::npos)
      break;
    // For "  0\nLINE\n" codeEnd is 3 and valueEnd 8, giving (0, "LINE"); stoi skips the padding
    // and throws on a line without a number.
    items.emplace_back(std::stoi(text.substr(at, codeEnd - at)),
                       text.substr(codeEnd + 1, valueEnd - codeEnd - 1));
    at = valueEnd + 1;
  }
  return items;
}

std::string dxfTextOfItems(const DxfItems& items) {
  std::string text;
  for (const auto& [code, value] : items)
    text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

std::string dxfHandleText(const PzDbObjectId& id) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%llX",
                static_cast<unsigned long long>(id.handle().value()));
  return buffer;
}
