// The in-house renderer reads in-process transcripts and piped runs; libvterm reads what a real
// pseudo-terminal receives. On the same console output both must show the same screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_render.h"
#include "console_session.h"
#include "driver/run_driver.h"
#include "platform/hooks.h"
#include "program_run.h"
#include "pty_terminal.h"
#include "scratch_folder.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;

struct Transcript {
  std::string label;
  std::string bytes;
};

// A whole run of the system's own code in a scratch folder, as the program would make it.
std::string transcriptOfRun(const std::string& drillFile, const std::string& answers) {
  ScratchFolder folder("agree");
  folder.write("BOARD.DRL", drillFile);
  const fs::path start = fs::current_path();
  fs::current_path(folder.path());
  std::string transcript;
  {
    ConsoleSession session(answers);
    platform::platformHooks().fixedClock = platform::LocalTime{1998, 9, 7, 15, 5, 10.25};
    runAndHandleFailures();
    transcript = session.transcript();
  }
  fs::current_path(start);
  return transcript;
}

std::string manyTools() {
  std::string text;
  for (int tool = 1; tool <= 30; ++tool) {
    text += 'T';
    text += std::to_string(tool);
    text += "C0.";
    text += std::to_string(100 + tool);
    text += "\r\nX1Y1\r\n";
  }
  return text;
}

std::vector<Transcript> transcripts() {
  const std::string board = "T01C0.035\r\nT02C0.125\r\nT01\r\nX012345Y067890\r\nT02\r\nX1Y2\r\n";
  return {
      {"dialog, summary and the end of a run", transcriptOfRun(board, "board\n\nb\nn\n\n\n\n")},
      {"a summary longer than the screen", transcriptOfRun(manyTools(), "board\n\nh\nn\n\n\n\n")},
      {"the fatal-error screen after a dialog", transcriptOfRun(board, "nosuch\nk")},
      {"the stop report of a hole line without Y",
       transcriptOfRun("T01C0.035\r\nX012345\r\n", "board\n\n\nn\n\n\n\nk")},
      {"a line of exactly 80 characters, then a new line",
       std::string(80, 'a') + "\nb\n" + std::string(81, 'c')},
      {"erase to the end of the row, and the cursor placed after the screen moved",
       std::string(30, '\n') + "abcdef\x1b[5;3H\x1b[Kx\x1b[25;80Hz"},
      {"bells, clears and carriage returns", "one\a\x1b[2J\x1b[1;1Htwo\rT\a\n\x1b[3;4Hthree"},
  };
}

TEST(Renderers, InHouseViewAndLibvtermShowTheSameScreen) {
  for (const Transcript& transcript : transcripts()) {
    SCOPED_TRACE(transcript.label);
    ASSERT_FALSE(transcript.bytes.empty());
    const Screen inHouse = screenOf(transcript.bytes);
    VirtualScreen terminal;
    // A terminal's output processing returns the carriage at every line feed.
    terminal.feed(withTerminalLineEnds(transcript.bytes));
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(inHouse.row(row), terminal.row(row))
          << "row " << row << "\nin-house " << inHouse.dump() << "libvterm " << terminal.dump();
    }
    EXPECT_EQ(inHouse.cursor(), terminal.cursor());
    EXPECT_EQ(inHouse.bells, terminal.bells());
  }
}

// The transcripts above must reach the parts of the screen that tell renderers apart.
TEST(Renderers, SharedTranscriptsFillTheScreenAndMoveIt) {
  const std::vector<Transcript> all = transcripts();
  const Screen moved = screenOf(all[1].bytes);
  EXPECT_NE(moved.row(1).substr(0, 7), "CONVERT") << "the long summary left the screen in place\n"
                                                  << moved.dump();
  EXPECT_NE(moved.row(24), "") << moved.dump();
  EXPECT_EQ(screenOf(all[2].bytes).row(4), "Press any key to exit.");
  EXPECT_EQ(screenOf(all[4].bytes).row(1), std::string(80, 'a'));
}

}  // namespace
}  // namespace drillpdif::test
