// Names and lines as the console gives them (bytes in its code page) and as Windows' own calls
// take them (UTF-16). Only the *_win32.cpp files include this header.
#pragma once

#include <string>
#include <string_view>

namespace drillpdif::platform {

// The code page that typed text arrives in: the console's input code page, or the system's
// when there is no console.
unsigned int typedTextCodePage();
std::wstring wideText(std::string_view text);

}  // namespace drillpdif::platform
