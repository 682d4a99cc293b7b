// Interrupts: whatever mode the program set on the terminal is put back when it is stopped.
#include <gtest/gtest.h>

#include <signal.h>

#include "pty_terminal.h"
#include "screen_session.h"

namespace drillpdif::test {
namespace {

enum class Moment { DialogPrompt, FatalKeyWait };

struct Interrupt {
  const char* label;
  Moment moment;
  const char* keys;  // sent through the terminal, or
  int signal;        // sent to the process
};

constexpr Interrupt kInterrupts[] = {
    {"Ctrl-C at the first prompt", Moment::DialogPrompt, "\x03", 0},
    {"Ctrl-C at the fatal screen's key wait", Moment::FatalKeyWait, "\x03", 0},
    {"SIGTERM at the fatal screen's key wait", Moment::FatalKeyWait, nullptr, SIGTERM},
    {"SIGHUP at the fatal screen's key wait", Moment::FatalKeyWait, nullptr, SIGHUP},
};

class TerminalModes : public ScreenTest {};

TEST_F(TerminalModes, InterruptsLeaveTheModesAsTheyWere) {
  for (const Interrupt& interrupt : kInterrupts) {
    SCOPED_TRACE(interrupt.label);
    PtyTerminal terminal(launch());
    ASSERT_TRUE(waitForQuestion(terminal, 1));
    if (interrupt.moment == Moment::FatalKeyWait) {
      terminal.send("nothere\r");
      ASSERT_TRUE(terminal.waitForRow(4, "Press any key to exit."));
      // The key wait reads single keys, so the modes change; interrupt only once they have.
      ASSERT_TRUE(
          terminal.waitFor([&] { return terminal.terminalModes() != terminal.modesAtStart(); },
                           "the key wait to leave line mode"));
    }
    if (interrupt.keys != nullptr)
      terminal.send(interrupt.keys);
    if (interrupt.signal != 0)
      terminal.sendSignal(interrupt.signal);
    ProcessEnd end = terminal.waitForExit();
    ASSERT_TRUE(end.ended) << "still running after the interrupt\n" << terminal.dump();
    EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
  }
}

}  // namespace
}  // namespace drillpdif::test
