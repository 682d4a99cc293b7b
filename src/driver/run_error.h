// The one failure handler and the fatal-error screen.
#pragma once

#include <string>
#include <string_view>

#include "platform/run_failure.h"

namespace drillpdif {

// Shows what the failure table says for the condition; the caller then ends the process with
// exit status 0.
void handleRunError(const RunFailure& failure);
// The fatal-error screen's message for the failure, for one error line: a named condition's own
// message; for any other the general message with the error number and the place that raised it.
std::string failureMessage(const RunFailure& failure);
// The command line's error line for a failure in the drill file fileName, without the program's
// name: "BOARD.DRL:57: the Y of "X012345Y" has no number" for a failure about a line,
// "BOARD.DRL: " and failureMessage for any other.
std::string failureLine(std::string_view fileName, const RunFailure& failure);
// Clear, bell, the message and three more lines, then one key. Failures inside are skipped.
void showFatalScreen(std::string_view message);

}  // namespace drillpdif
