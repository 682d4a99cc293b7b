/*
 * Points the shared platform hooks at the typed input and the session's own transcript, and resets
 * them to defaults when the session ends.
 */
#include "console_session.h"

#include <utility>

#include "platform/hooks.h"

namespace drillpdif::test {

ConsoleSession::ConsoleSession(std::string typed) {
  platform::platformHooks() = platform::PlatformHooks{};
  platform::platformHooks().consoleInput = std::move(typed);
  platform::platformHooks().transcript = &transcript_;
}

ConsoleSession::~ConsoleSession() {
  platform::platformHooks() = platform::PlatformHooks{};
}

}  // namespace drillpdif::test
