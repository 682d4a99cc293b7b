/*
 * Converts text from the console's code page to UTF-16.
 */
#include "platform/text_win32.h"

#include <windows.h>

namespace drillpdif::platform {

unsigned int typedTextCodePage() {
  const UINT console = ::GetConsoleCP();
  return console != 0 ? console : ::GetACP();
}

std::wstring wideText(std::string_view text) {
  // MultiByteToWideChar treats a size of 0 as an error.
  if (text.empty()) {
    return {};
  }
  const UINT page = typedTextCodePage();
  const int size = static_cast<int>(text.size());
  // The first call only measures; the explicit size keeps a terminating null out of the length.
  const int length = ::MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(page, 0, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace drillpdif::platform
