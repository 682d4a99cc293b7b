/*
 * Quotes one argument by holding back each run of backslashes until what follows it shows how many
 * to write.
 */
#include "platform/argument_quoting.h"

namespace drillpdif::platform {

std::wstring quotedArgument(std::wstring_view argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t character : argument) {
    if (character == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as themselves unless a quote follows them.
    quoted.append(character == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(character);
  }
  quoted.append(2 * backslashes, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

}  // namespace drillpdif::platform
