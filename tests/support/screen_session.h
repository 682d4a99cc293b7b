// What the tests of the built program on a terminal share: a working folder per test with its
// drill files and a stand-in converter, the dialog's prompts, and the steps that drive the
// dialog on the terminal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "program_run.h"
#include "pty_terminal.h"
#include "scratch_folder.h"

namespace drillpdif::test {

inline constexpr std::string_view kBanner =
    "CONVERT EXCELON DRILL FILE TO PDIF (PCB) - REV 3.14   3/29/96";

struct Question {
  int row;
  std::string_view prompt;  // ends in one blank; the row shows it without that blank
};

inline constexpr Question kQuestions[] = {
    {4, "Input File Name (.DRL): "},
    {5, "Output File Name (.PDF): "},
    {6, "Holes (H), Tool(T), or Both (B) <B>: "},
    {7, "Auto Generate DCB Yes(Y) or No (N) <Y>: "},
    {8, "Drill Table X Origin (db units) <0>: "},
    {9, "Drill Table Y Origin (db units) <0>: "},
    {10, "Drill Table Scale Factor (.01 - 4.0) <1.0>: "},
};
inline constexpr int kQuestionCount = 7;

// The prompt as a row shows it when nothing follows it.
std::string shownPrompt(int question);
// Items that each start a 14-column print zone, as the console shows them.
std::string zoneRow(const std::vector<std::string>& items);

// A test in its own scratch folder, with bin/ in it first on the program search path.
class ScreenTest : public testing::Test {
 protected:
  ScreenTest();

  const std::filesystem::path& directory() const { return folder_.path(); }
  // Copies a drill file from the fixtures into the directory, under the given name.
  void addDrillFile(std::string_view fixture, std::string_view name);
  // Puts a stand-in PDIFIN first on the search path: it prints one line naming its arguments
  // and records them, one a line after their count, in pdifin.log.
  void addStandInConverter();
  std::string readFile(std::string_view name) const;
  bool fileExists(std::string_view name) const;
  ProgramLaunch launch() const;

 private:
  ScratchFolder folder_{"screen"};
};

// Waits until the question is asked: its prompt on its row and the cursor right after it.
testing::AssertionResult waitForQuestion(PtyTerminal& terminal, int question);
// The first row from the top that begins with the text, or 0.
int rowStartingWith(const VirtualScreen& screen, std::string_view text);
int rowStartingWith(const Screen& screen, std::string_view text);
// A drill file of tests/screen/fixtures.
std::filesystem::path fixturePath(std::string_view name);
// The stop report's line: "STOP", then a source file named relative to the project (never an
// absolute path) and a line number.
testing::AssertionResult namesRelativeSourcePlace(const std::string& stopLine);
// Answers the questions from the first, one line each, waiting for each question before typing.
testing::AssertionResult answerQuestions(PtyTerminal& terminal,
                                         const std::vector<std::string>& answers);
// The stop report's last wait begins after a pause that shows nothing on the screen, and a key
// that comes during the pause is discarded; so press again, as a user would, until it ends.
ProcessEnd pressKeyUntilEnded(PtyTerminal& terminal);

}  // namespace drillpdif::test
