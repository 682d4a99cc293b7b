/*
 * Runs the dialog's conversion against a scripted console and checks what a failing run leaves
 * behind. One run fails at the input file, the other after the output file was begun. Both read
 * the driver's shared state afterwards, through runOptions or closeFilesLeftOpen.
 */
#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console_session.h"
#include "failure_of.h"
#include "scratch_folder.h"

namespace drillpdif {
namespace {

using test::ConsoleSession;
using test::ScratchFolder;
using test::Screen;

TEST(RunConversion, StartsOnAClearedScreenWithTheBannerAndTheFirstQuestionOnRowFour) {
  ConsoleSession session("no-such-drill-file\n");
  EXPECT_EQ(test::failureOf([&] { runConversion(); }), Condition::FileNotFound);
  const Screen screen = session.screen();
  EXPECT_EQ(screen.row(1), "CONVERT EXCELON DRILL FILE TO PDIF (PCB) - REV 3.14   3/29/96");
  EXPECT_EQ(screen.row(2), "drillpdif " DRILLPDIF_VERSION " - converts drill files to PDIF");
  EXPECT_EQ(screen.row(3), "");
  EXPECT_EQ(screen.row(4), "Input File Name (.DRL): no-such-drill-file");
  EXPECT_EQ(screen.row(5), "");
  EXPECT_EQ(screen.bells, 0);
  EXPECT_EQ(runOptions().drillTableOriginX, 0);
  EXPECT_EQ(runOptions().drillTableOriginY, 0);
  // The name stays empty because a rejected answer is not kept in the options.
  EXPECT_EQ(runOptions().inputFileName, "");
}

TEST(RunConversion, FailedRunLeavesWhatItWroteInTheOutputFile) {
  ScratchFolder directory;
  directory.write("BOARD.DRL", "T01C0.035\r\nX012345Y\r\n");  // the Y lacks its number
  const std::filesystem::path startDirectory = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  // Seven answers, one per question; only the first and fourth are not blank.
  ConsoleSession session("board\n\n\nn\n\n\n\n");
  EXPECT_THROW(runConversion(), RunFailure);
  // Must come before the file is read back, since it closes the partly written output.
  closeFilesLeftOpen();
  closeFilesLeftOpen();  // nothing is left open the second time
  std::filesystem::current_path(startDirectory);

  std::ifstream in(directory.path() / "BOARD.PDF", std::ios::binary);
  std::string firstLine;
  std::getline(in, firstLine);
  // getline drops the LF, and binary mode keeps the CR.
  EXPECT_EQ(firstLine, "{COMPONENT BOARD.DCB\r");
}

}  // namespace
}  // namespace drillpdif
