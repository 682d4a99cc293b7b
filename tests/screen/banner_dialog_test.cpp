// The banner, the seven questions and a whole run as the user's terminal shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "pty_terminal.h"
#include "screen_session.h"

namespace drillpdif::test {
namespace {

// Drives the program through a pseudo-terminal and compares what stands on given screen rows,
// along with the cursor, the bells and the terminal modes. A test puts any drill file in place,
// launches the program, sends answers and waits for a question or for the exit before it looks at
// the screen, because output arrives in its own time. Rows and columns count from 1, and question
// n first appears on row n + 3. Text that was written but later overwritten is looked for in the
// raw output instead of on the screen.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class DialogScreen : public ScreenTest {};

TEST_F(DialogScreen, BannerOnRowsOneAndTwoAndTheFirstPromptOnRowFour) {
  PtyTerminal terminal(launch());
  ASSERT_TRUE(waitForQuestion(terminal, 1));

  EXPECT_EQ(terminal.row(1), kBanner);
  // The row is lowered so that the program's name matches in any case. PROGRAM_VERSION is not
  // lowered, so it must hold no capital letters.
  std::string notice = lowerCase(terminal.row(2));
  EXPECT_NE(notice.find("drillpdif"), std::string::npos) << terminal.dump();
  EXPECT_NE(notice.find(PROGRAM_VERSION), std::string::npos) << terminal.dump();
  EXPECT_EQ(terminal.row(3), "");
  EXPECT_EQ(terminal.row(4), "Input File Name (.DRL):");
  // The prompt fills columns 1 to 23 and a blank follows it, so typing starts in column 25.
  EXPECT_EQ(terminal.cursor(), (CursorPosition{4, 25}));
  for (int row = 5; row <= kScreenRows; ++row)
    EXPECT_EQ(terminal.row(row), "") << "row " << row;
  EXPECT_EQ(terminal.bells(), 0);
}

// The typical run: every answer but the input name left to its default, so the board database
// is made by the (stand-in) converter and the intermediate file goes.
TEST_F(DialogScreen, AllDefaultsRunThroughTheSummaryToTheConverter) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  addStandInConverter();
  PtyTerminal terminal(launch());
  // An empty string is a bare Enter, which takes the default. "board" also shows that the name is
  // put in capitals and given its extension.
  ASSERT_TRUE(answerQuestions(terminal, {"board", "", "", "", "", "", ""}));
  ProcessEnd end = terminal.waitForExit();

  EXPECT_TRUE(end.exitedWithZero()) << end.describe() << "\n" << terminal.dump();
  // Entry 0 belongs to row 4 and the last of the 20 entries to row 23, where the cursor ends.
  // Radii are half the diameter with halves rounded up: 35 gives 17.5, shown as 18, and 125 gives
  // 62.5, shown as 63.
  const std::vector<std::string> expected = {
      "Input File Name (.DRL): BOARD.DRL",
      "Output File Name (.PDF): BOARD.PDF",
      "Holes (H), Tool(T), or Both (B) <B>: B",
      "Auto Generate DCB Yes(Y) or No (N) <Y>: YES",
      "Drill Table X Origin (db units) <0>: 0",
      "Drill Table Y Origin (db units) <0>: 0",
      "Drill Table Scale Factor (.01 - 4.0) <1.0>: 1.0",
      "Scale Factor = 1",
      ">>Reading .DRL file to find tool sizes<<",
      "",
      zoneRow({"Tool", "Count", "Diam", "Radius"}),
      zoneRow({"----", "-----", "----", "------"}),
      zoneRow({" 1 ", " 2 ", " 35 ", "18"}),
      zoneRow({" 2 ", " 1 ", " 125 ", "63"}),
      "",
      ">>Generating .PDF file<<",
      ">>Converting PDIF to DCB<<",
      "PDIFIN stand-in: 1 argument(s): BOARD.PDF",
      ">>Deleting intermediate files<<",
      "",
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    int row = static_cast<int>(i) + 4;
    EXPECT_EQ(terminal.row(row), expected[i]) << "row " << row << "\n" << terminal.dump();
  }
  EXPECT_EQ(terminal.cursor(), (CursorPosition{23, 1}));
  // The scale is a console number item: its text and one blank, then the new line.
  EXPECT_NE(terminal.output().find("Scale Factor = 1 \r"), std::string::npos);
  EXPECT_EQ(readFile("pdifin.log"), "1\nBOARD.PDF\n");
  EXPECT_FALSE(fileExists("BOARD.PDF"));
  EXPECT_EQ(terminal.terminalModes(), terminal.modesAtStart());
}

TEST_F(DialogScreen, RefusedAnswerIsAskedAgainOnItsRowWithTheOldTextErased) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  PtyTerminal terminal(launch());
  ASSERT_TRUE(answerQuestions(terminal, {"board", ""}));
  ASSERT_TRUE(waitForQuestion(terminal, 3));
  ASSERT_EQ(terminal.row(6), shownPrompt(3));

  // The search below starts at this point, so only output written after the refused answer can
  // match. Question 3 was already on the screen, and waiting for it alone could succeed before the
  // program had reacted.
  size_t before = terminal.output().size();
  terminal.send("both\r");
  // The prompt followed by 20 blanks, which wipes the typed "both" from the row.
  std::string eraseLine = shownPrompt(3) + std::string(20, ' ');
  ASSERT_TRUE(terminal.waitFor(
      [&] { return terminal.output().find(eraseLine, before) != std::string::npos; },
      "the erase line written again"));
  ASSERT_TRUE(waitForQuestion(terminal, 3));
  EXPECT_EQ(terminal.row(6), shownPrompt(3)) << terminal.dump();
  EXPECT_EQ(terminal.row(7), "") << terminal.dump();

  terminal.send("t\r");
  ASSERT_TRUE(waitForQuestion(terminal, 4));
  EXPECT_EQ(terminal.row(6), "Holes (H), Tool(T), or Both (B) <B>: T");
}

TEST_F(DialogScreen, TwoFieldsBringRedoFromStartAndThePromptOnTheNextRow) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  PtyTerminal terminal(launch());
  ASSERT_TRUE(answerQuestions(terminal, {"board", "", "", ""}));
  ASSERT_TRUE(waitForQuestion(terminal, 5));

  // The comma makes two fields where the question takes one number.
  terminal.send("1,5\r");
  std::string prompt = shownPrompt(5);
  ASSERT_TRUE(terminal.waitFor(
      [&] {
        // The prompt is 36 characters long and a blank follows it, so the cursor waits in column
        // 38.
        return terminal.row(9) == "Redo from start" && terminal.row(10) == prompt &&
               terminal.cursor() == CursorPosition{10, 38};
      },
      "Redo from start on row 9 and the prompt again on row 10"));
  EXPECT_EQ(terminal.row(8), prompt + " 1,5");

  terminal.send("250\r");
  ASSERT_TRUE(waitForQuestion(terminal, 6));
  // The accepted value is echoed on the question's own row 8, where "250" covers the three
  // characters of "1,5", while row 10 keeps what was typed there.
  EXPECT_EQ(terminal.row(8), prompt + " 250") << terminal.dump();
  EXPECT_EQ(terminal.row(10), prompt + " 250") << terminal.dump();
}

TEST_F(DialogScreen, ShorterEchoLeavesTheRestOfTheTypedAnswerVisible) {
  addDrillFile("BOARD.DRL", "BOARD.DRL");
  PtyTerminal terminal(launch());
  // The 13 typed characters fill columns 25 to 37. The echo has 9 and covers columns 25 to 33, so
  // the last four remain.
  ASSERT_TRUE(answerQuestions(terminal, {"board.txt.old"}));
  ASSERT_TRUE(waitForQuestion(terminal, 2));
  // "board.txt" is overwritten by the echo BOARD.DRL; the typed ".old" after it stays.
  EXPECT_EQ(terminal.row(4), "Input File Name (.DRL): BOARD.DRL.old");
}

}  // namespace
}  // namespace drillpdif::test
