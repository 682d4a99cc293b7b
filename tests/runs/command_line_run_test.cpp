// Whole runs of the built program from its command line: the PDIF files it writes are compared
// byte for byte with what the dialog writes for the same answers, under the same fixed clock.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "console_render.h"
#include "file_contents.h"
#include "fixed_clock_run.h"
#include "scratch_folder.h"

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;

// Each case folder holds its inputs under "given"; give and dialogOutput copy from there, so the
// case files themselves stay unchanged.
const fs::path kCases = RUN_CASES;
const std::string kVersion = DRILLPDIF_VERSION;

// A scratch directory with a work directory in it, removed unless the test failed.
class CommandLineRun : public testing::Test {
 protected:
  // GoogleTest calls this before each test body; give and run depend on the work path set here.
  void SetUp() override { work = folder.folder("work"); }

  void TearDown() override {
    if (HasFailure()) {
      std::cout << "The run's directory is kept: " << folder.keep() << "\n";
    }
  }

  // An empty `as` keeps the file's own name. Passing a name such as "OTHER.DRL" lets one case file
  // serve as a second input or test how names are matched.
  void give(const std::string& caseName, const std::string& file, const fs::path& as = {}) {
    fs::copy_file(kCases / caseName / "given" / file, work / (as.empty() ? fs::path(file) : as),
                  fs::copy_options::overwrite_existing);
  }

  // The stand-in PDIFIN of the hand-off cases: it logs its arguments and copies its file.
  fs::path standInConverter() {
    const fs::path bin = scratch / "bin";
    fs::create_directories(bin);
    // Overwriting is needed because one test may ask for the converter twice, and the second copy
    // would otherwise throw on the existing file.
    fs::copy_file(kCases / "handoff_one_argument" / "bin" / "PDIFIN", bin / "PDIFIN",
                  fs::copy_options::overwrite_existing);
    // The add option sets the owner's execute bit and leaves the other permission bits as the copy
    // made them.
    fs::permissions(bin / "PDIFIN", fs::perms::owner_exec, fs::perm_options::add);
    return bin;
  }

  // Runs the program in the work directory with nothing typed, so a run that waited for dialog
  // answers would get none. Standard error is kept apart, which lets the tests compare error
  // messages exactly and check that the console is empty.
  ProgramRun run(std::vector<std::string> arguments, const fs::path& bin = {}) {
    ProgramStart start;
    start.work = work;
    start.bin = bin;
    start.arguments = std::move(arguments);
    start.errorsApart = true;
    return runProgram(start);
  }

  // The dialog, in a directory of its own, on the same drill file with the given answers after
  // the input name; returns the bytes of the PDIF file it leaves.
  std::string dialogOutput(const std::string& caseName, const std::string& drillFile,
                           const std::string& laterAnswers) {
    // The counter gives each call a fresh folder, "dialog-0" and then "dialog-1", so no output of
    // an earlier dialog can be mistaken for this one's. It also keeps the copy below from meeting
    // an existing file.
    const fs::path dialogWork = scratch / ("dialog-" + std::to_string(dialogRuns++));
    fs::create_directory(dialogWork);
    fs::copy_file(kCases / caseName / "given" / drillFile, dialogWork / drillFile);
    ProgramStart start;
    start.work = dialogWork;
    // The first line answers the input name and the empty second line accepts the output name
    // offered. For BOARD.DRL with later answers "t\n" the program reads "BOARD.DRL", an empty line
    // and "t".
    start.typed = drillFile + "\n\n" + laterAnswers;
    const ProgramRun dialog = runProgram(start);
    EXPECT_EQ(dialog.exitStatus, 0) << visible(dialog.console);
    // The name is cut at its first dot, so BOARD.DRL leads to BOARD.PDF; this is the name the
    // dialog is expected to choose when the output answer is empty.
    const fs::path output = dialogWork / (drillFile.substr(0, drillFile.find('.')) + ".PDF");
    EXPECT_TRUE(fs::exists(output)) << visible(dialog.console);
    return readBytes(output);
  }

  // Must be declared before scratch, because members are initialised in declaration order and
  // scratch takes its path from this object.
  ScratchFolder folder{"cli"};
  const fs::path scratch = folder.path();
  fs::path work;
  int dialogRuns = 0;
};

// Looks for ESC, which starts cursor and clear sequences, and for BEL. Line ends and tabs do not
// count as screen control.
bool hasScreenControl(std::string_view text) {
  return text.find('\x1b') != std::string_view::npos || text.find('\a') != std::string_view::npos;
}

TEST_F(CommandLineRun, ABatchWithAMissingFileConvertsTheOthersAsTheDialogDoes) {
  give("example_board", "BOARD.DRL");
  give("realistic_board_mode_b", "CONTROL.DRL");
  // The missing file stands in the middle, so CONTROL.DRL is converted only if the run carries on
  // after a failure. The status is still 1 although two of the three files succeed.
  const ProgramRun batch = run({"BOARD.DRL", "MISSING.DRL", "CONTROL.DRL"});
  EXPECT_EQ(batch.exitStatus, 1);
  EXPECT_EQ(batch.errors, "drillpdif: MISSING.DRL: The specified file does not exist.\n");
  // The later answers are five lines in the order mark, N, origin x, origin y and scale. The four
  // empty ones must give the same bytes as leaving the matching options out.
  EXPECT_EQ(firstFileDifference(dialogOutput("example_board", "BOARD.DRL", "\nN\n\n\n\n"),
                                readBytes(work / "BOARD.PDF")),
            "");
  EXPECT_EQ(
      firstFileDifference(dialogOutput("realistic_board_mode_b", "CONTROL.DRL", "\nN\n\n\n\n"),
                          readBytes(work / "CONTROL.PDF")),
      "");
  EXPECT_FALSE(fs::exists(work / "MISSING.PDF"));
  // Plain lines for a log: each file named, its summary and progress, no screen control.
  EXPECT_FALSE(hasScreenControl(batch.console)) << visible(batch.console);
  EXPECT_NE(batch.console.find("BOARD.DRL -> BOARD.PDF\n>>Reading .DRL file to find tool sizes<<\n"
                               "\nTool          Count         Diam          Radius\n"),
            std::string::npos)
      << batch.console;
  EXPECT_NE(batch.console.find("CONTROL.DRL -> CONTROL.PDF\n"), std::string::npos);
  // The naming line is expected for the missing file too, so it has to be printed whether or not
  // the input can be opened.
  EXPECT_NE(batch.console.find("MISSING.DRL -> MISSING.PDF\n"), std::string::npos);
}

TEST_F(CommandLineRun, EveryOptionWritesTheBytesOfTheSameDialogAnswers) {
  // Pairs command-line options with the dialog answers for the same settings. Both sides of a row
  // must be changed together, or the byte comparison fails.
  struct Case {
    const char* label;
    std::vector<std::string> options;
    const char* answers;  // after the input and output names
  };
  // The rows vary the spelling as well as the values: a mark attached as -mt or given apart, and
  // values joined by an equals sign or given as the next argument. The origin "-12.5,7.9" starts
  // with a dash and must still be read as a value, not as an option.
  const Case cases[] = {
      {"tool labels, a moved and smaller table",
       {"-mt", "--origin=1000,-2500", "--scale", ".5"},
       "t\nn\n1000\n-2500\n.5\n"},
      {"hole circles, floored origin, odd scale",
       {"--mark", "H", "--origin", "-12.5,7.9", "--scale=1.3"},
       "h\nn\n-12.5\n7.9\n1.3\n"},
  };
  give("realistic_board_mode_b", "CONTROL.DRL");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> arguments = c.options;
    // Both rows write OUT.PDF in the same work directory, so the second conversion must replace
    // the first one's file.
    arguments.insert(arguments.end(), {"-o", "OUT.PDF", "CONTROL.DRL"});
    const ProgramRun batch = run(arguments);
    EXPECT_EQ(batch.exitStatus, 0) << batch.errors;
    EXPECT_EQ(batch.errors, "");
    // OUT.PDF's COMPONENT line reads OUT.DCB, CONTROL.PDF's CONTROL.DCB: the rest is the same.
    std::string expected = dialogOutput("realistic_board_mode_b", "CONTROL.DRL", c.answers);
    const std::string dialogComponent = "{COMPONENT CONTROL.DCB\r\n";
    // An assertion that ends the test is used because the replacement below cuts a fixed number of
    // bytes from the start. With any other beginning it would damage the expected text and report
    // a misleading difference.
    ASSERT_TRUE(expected.starts_with(dialogComponent));
    expected.replace(0, dialogComponent.size(), "{COMPONENT OUT.DCB\r\n");
    EXPECT_EQ(firstFileDifference(expected, readBytes(work / "OUT.PDF")), "");
  }
}

TEST_F(CommandLineRun, APartlyWrittenOutputStaysAsTheDialogLeavesIt) {
  give("hole_line_without_y", "BOARD.DRL");
  const ProgramRun batch = run({"BOARD.DRL"});
  EXPECT_EQ(batch.exitStatus, 1);
  EXPECT_EQ(batch.errors, "drillpdif: BOARD.DRL:3: the Y of \"X012345Y\" has no number\n");
  EXPECT_EQ(firstFileDifference(readBytes(kCases / "hole_line_without_y" / "after" / "BOARD.PDF"),
                                readBytes(work / "BOARD.PDF")),
            "");
}

// One error line per failed file, in the order of the files: FILE:LINE: and the words for a
// failure about a line of the drill file, FILE: and the message for any other.
TEST_F(CommandLineRun, AFailureAboutALineNamesTheFileAndTheLine) {
  using namespace std::string_literals;
  struct BadFile {
    const char* name;
    std::string text;
    const char* errorLine;
  };
  const BadFile files[] = {
      {"CRLF.DRL", "M48\r\nT01C0.035\r\nT501C0.02\r\n%\r\nX1Y2\r\n",
       "drillpdif: CRLF.DRL:3: tool 501 is outside 0 to 500 (\"T501C0.02\")"},
      {"LF.DRL", "METRIC,TZ\nT01C1.27\nX1270Y2540\nX12.7Y-5.08T02\n",
       "drillpdif: LF.DRL:4: text after the coordinates (\"X12.7Y-5.08T02\")"},
      {"CR.DRL", "T01C0.035\rX010000Y010000\rR123456X0010\r",
       "drillpdif: CR.DRL:3: a repeat count of more than four digits (\"R123456X0010\")"},
      // Not NUL.DRL: on Windows that name is the null device, whatever its extension.
      {"ZEROS.DRL",
       "T01\0C0.035\r\n\0\0\r\nX01\0"
       "2345Y\r\n"s,
       "drillpdif: ZEROS.DRL:3: the Y of \"X012345Y\" has no number"},
      {"LONG.DRL", "T01C0.035\r\n;" + std::string(200000, 'x') + "\r\nX012345Y067890\r\nY\r\n",
       "drillpdif: LONG.DRL:4: the Y of \"Y\" has no number"},
  };
  std::vector<std::string> arguments;
  std::string errors;
  for (const BadFile& file : files) {
    std::ofstream(work / file.name, std::ios::binary) << file.text;
    arguments.push_back(file.name);
    errors += std::string(file.errorLine) + "\n";
  }
  give("example_board", "BOARD.DRL");
  arguments.insert(arguments.end(), {"MISSING.DRL", "BOARD.DRL"});
  errors += "drillpdif: MISSING.DRL: The specified file does not exist.\n";
  const ProgramRun batch = run(arguments);
  EXPECT_EQ(batch.exitStatus, 1);
  EXPECT_EQ(batch.errors, errors);
  EXPECT_TRUE(fs::exists(work / "BOARD.PDF"));
}

TEST_F(CommandLineRun, HelpAndVersionGoToStandardOutputWithoutTheDialog) {
  give("example_board", "BOARD.DRL");
  const ProgramRun help = run({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.errors, "");
  EXPECT_TRUE(help.console.starts_with("Usage: drillpdif [OPTION]... FILE...\n")) << help.console;
  EXPECT_TRUE(
      help.console.ends_with("\nExit status: 0 when every file was converted, 1 when any "
                             "failed, 2 for a\nusage error.\n"))
      << help.console;
  EXPECT_FALSE(hasScreenControl(help.console));
  // -h anywhere shows the same text and converts nothing.
  EXPECT_EQ(run({"BOARD.DRL", "-h"}).console, help.console);
  // The drill file was present and named on the command line, so the absence of its output shows
  // that -h stopped the conversion.
  EXPECT_FALSE(fs::exists(work / "BOARD.PDF"));

  for (const char* option : {"--version", "-V"}) {
    const ProgramRun version = run({option});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.console, "drillpdif " + kVersion + "\n");
    EXPECT_EQ(version.errors, "");
  }
}

TEST_F(CommandLineRun, AUsageErrorIsFoundBeforeAnyFileIsConverted) {
  give("example_board", "BOARD.DRL");
  // The same board under a second name gives two existing inputs, so the '--output' case can fail
  // for their number alone.
  give("example_board", "BOARD.DRL", "OTHER.DRL");
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  // Every row starts with a drill file that could be converted. A program that worked through its
  // arguments from left to right would write BOARD.PDF before meeting the error, which the checks
  // after the loop would catch.
  const Case cases[] = {
      {{"BOARD.DRL", "--scale", "5"},
       "drillpdif: invalid value '5' for option '--scale': give a number from .01 to 4.0\n"},
      {{"BOARD.DRL", "OTHER.DRL", "-o", "X.PDF"},
       "drillpdif: option '--output' names one file, but 2 drill files are given\n"},
      {{"BOARD.DRL", "--frobnicate"}, "drillpdif: unrecognized option '--frobnicate'\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun usage = run(c.arguments);
    // Status 2 marks a usage error, apart from the 1 that a failed conversion gives.
    EXPECT_EQ(usage.exitStatus, 2);
    EXPECT_EQ(usage.errors,
              std::string(c.error) + "Try 'drillpdif --help' for more information.\n");
    EXPECT_EQ(usage.console, "");
  }
  EXPECT_FALSE(fs::exists(work / "BOARD.PDF"));
  EXPECT_FALSE(fs::exists(work / "X.PDF"));
}

TEST_F(CommandLineRun, DcbHandsTheFileToPdifinAndDeletesIt) {
  give("example_board", "BOARD.DRL");
  const ProgramRun batch = run({"--dcb", "BOARD.DRL"}, standInConverter());
  EXPECT_EQ(batch.exitStatus, 0) << batch.errors;
  // The log proves that the converter got exactly one argument, the bare file name without a
  // folder.
  EXPECT_EQ(readBytes(work / "PDIFIN.LOG"), "arguments: 1\nargument: [BOARD.PDF]\n");
  EXPECT_FALSE(fs::exists(work / "BOARD.PDF"));
  // BOARD.PDF is gone by now, so the copy that the converter made is compared instead.
  EXPECT_EQ(firstFileDifference(dialogOutput("example_board", "BOARD.DRL", "\nN\n\n\n\n"),
                                readBytes(work / "RECEIVED.PDF")),
            "");
  // Matching one unbroken string also fixes the order: the file is generated, converted and only
  // then deleted.
  EXPECT_NE(batch.console.find(">>Generating .PDF file<<\n>>Converting PDIF to DCB<<\n"
                               "PDIFIN stand-in: converted BOARD.PDF\n"
                               ">>Deleting intermediate files<<\n"),
            std::string::npos)
      << batch.console;
  // Without --dcb nothing is run and the file stays.
  fs::remove(work / "PDIFIN.LOG");
  // The converter is again on the search path, so a missing log means that it was not called,
  // rather than not found.
  EXPECT_EQ(run({"BOARD.DRL"}, standInConverter()).exitStatus, 0);
  EXPECT_FALSE(fs::exists(work / "PDIFIN.LOG"));
  EXPECT_TRUE(fs::exists(work / "BOARD.PDF"));
}

TEST_F(CommandLineRun, NamesAreTakenAsGivenAndFoundWithoutRegardToCase) {
  give("example_board", "BOARD.DRL", "board.drl");
  // As given: not upper-cased, and the COMPONENT line follows the name.
  const ProgramRun exact = run({"board.drl"});
  EXPECT_EQ(exact.exitStatus, 0) << exact.errors;
  // The new extension is upper case while the stem keeps the case it was given: board.drl becomes
  // board.PDF.
  EXPECT_TRUE(readBytes(work / "board.PDF").starts_with("{COMPONENT board.DCB\r\n"));
  // Not there as given: the dialog's search finds the file in another case.
  const ProgramRun other = run({"BOARD.DRL", "-o", "out.pdf"});
  EXPECT_EQ(other.exitStatus, 0) << other.errors;
  EXPECT_TRUE(readBytes(work / "out.pdf").starts_with("{COMPONENT out.DCB\r\n"));
  // With -o the input name must not lead to a second output file. The earlier run left board.PDF,
  // which is a different name where file names are case-sensitive.
  EXPECT_FALSE(fs::exists(work / "BOARD.PDF"));
}

TEST_F(CommandLineRun, QuietWritesNothingButErrors) {
  give("example_board", "BOARD.DRL");
  // The "--" ends the options, so the "-" after it is a file name. That file is missing, which
  // gives status 1 while BOARD.DRL is still converted.
  const ProgramRun quiet = run({"-q", "BOARD.DRL", "--", "-"});
  EXPECT_EQ(quiet.exitStatus, 1);
  EXPECT_EQ(quiet.console, "");
  // A file named "-" is looked for as a file, not read from standard input.
  EXPECT_EQ(quiet.errors, "drillpdif: -: The specified file does not exist.\n");
  EXPECT_EQ(firstFileDifference(dialogOutput("example_board", "BOARD.DRL", "\nN\n\n\n\n"),
                                readBytes(work / "BOARD.PDF")),
            "");
}

// A drill file that states nothing of its format, and the same file with its format (2.5 digits,
// inch, trailing zeros kept) in its header, read by the file's own statement.
constexpr std::string_view kUnstatedDrillFile =
    "M48\r\nT01C0.035\r\nT02C0.125\r\n%\r\nT01\r\nX0123456Y0234567\r\nX-0012345Y0100000\r\n"
    "T02\r\nX0200000Y0023456\r\nM30\r\n";
constexpr std::string_view kStatedDrillFile =
    "M48\r\nINCH,TZ,00.00000\r\nT01C0.035\r\nT02C0.125\r\n%\r\nT01\r\nX0123456Y0234567\r\n"
    "X-0012345Y0100000\r\nT02\r\nX0200000Y0023456\r\nM30\r\n";

void writeFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(CommandLineRun, AGivenFormatReadsAFileThatStatesNoneAndYieldsToOneThatStatesIt) {
  writeFile(work / "UNSTATED.DRL", kUnstatedDrillFile);
  writeFile(work / "STATED.DRL", kStatedDrillFile);
  ASSERT_EQ(run({"-o", "OUT.PDF", "STATED.DRL"}).exitStatus, 0);
  const std::string stated = readBytes(work / "OUT.PDF");
  // 1.23456 and 2.34567 inches, cut to whole mils.
  ASSERT_NE(stated.find("\r\n{C 1234 2345 18}\r\n"), std::string::npos) << stated;

  const ProgramRun given = run({"--format=inch,tz,2.5", "-o", "OUT.PDF", "UNSTATED.DRL"});
  EXPECT_EQ(given.exitStatus, 0) << given.errors;
  EXPECT_EQ(firstFileDifference(stated, readBytes(work / "OUT.PDF")), "");
  EXPECT_NE(given.console.find("\nCoordinates: inch 2.5, trailing zeros kept (command line)\n"),
            std::string::npos)
      << given.console;
  // A look at the file reads it as the conversion does.
  const ProgramRun look = run({"--info", "--format=inch,tz,2.5", "UNSTATED.DRL"});
  EXPECT_EQ(look.exitStatus, 0) << look.errors;
  EXPECT_NE(look.console.find("Coordinates: inch 2.5, trailing zeros kept (command line)\n"),
            std::string::npos)
      << look.console;
  // Left out, the zeros are the right-aligned reading's: the same bytes.
  ASSERT_EQ(run({"--format", "inch,2.5", "-o", "OUT.PDF", "UNSTATED.DRL"}).exitStatus, 0);
  EXPECT_EQ(firstFileDifference(stated, readBytes(work / "OUT.PDF")), "");

  // Without it, the same file reads by the classic rule.
  ASSERT_EQ(run({"-o", "OUT.PDF", "UNSTATED.DRL"}).exitStatus, 0);
  EXPECT_NE(readBytes(work / "OUT.PDF"), stated);

  // A file that states its format keeps it, part by part: nothing here is left to the option.
  const ProgramRun overruled = run({"--format=metric,lz,3.3", "-o", "OUT.PDF", "STATED.DRL"});
  EXPECT_EQ(overruled.exitStatus, 0) << overruled.errors;
  EXPECT_EQ(firstFileDifference(stated, readBytes(work / "OUT.PDF")), "");
  EXPECT_EQ(overruled.console.find("command line"), std::string::npos) << overruled.console;
}

TEST_F(CommandLineRun, AFormatBesideTheDrillFileIsFoundInAnyCaseAndYieldsToTheCommandLine) {
  writeFile(work / "STATED.DRL", kStatedDrillFile);
  ASSERT_EQ(run({"-o", "OUT.PDF", "STATED.DRL"}).exitStatus, 0);
  const std::string stated = readBytes(work / "OUT.PDF");
  writeFile(work / "PLAIN.DRL", kUnstatedDrillFile);
  ASSERT_EQ(run({"-o", "OUT.PDF", "PLAIN.DRL"}).exitStatus, 0);
  const std::string classic = readBytes(work / "OUT.PDF");
  ASSERT_NE(stated, classic);

  writeFile(work / "Jobs" / "board.drl", kUnstatedDrillFile);
  writeFile(work / "Jobs" / "NC_PARAM.TXT",
            "FILE_TYPE=NCDRILL_PARAMETERS;\r\nINTEGER-PLACES  2\r\nDECIMAL-PLACES  5\r\n"
            "OUTPUT-UNITS  ENGLISH\r\nTOOL-ORDER  INCREASING\r\nSUPPRESS-LEAD-ZEROES  YES\r\n"
            "SUPPRESS-TRAIL-ZEROES  NO\r\n");
  // The drill file's folder is found without regard to case, and the side file in it too.
  const ProgramRun beside = run({"-o", "OUT.PDF", "JOBS/BOARD.DRL"});
  EXPECT_EQ(beside.exitStatus, 0) << beside.errors;
  EXPECT_EQ(firstFileDifference(stated, readBytes(work / "OUT.PDF")), "");
  EXPECT_NE(beside.console.find("\nCoordinates: inch 2.5, trailing zeros kept (nc_param.txt)\n"),
            std::string::npos)
      << beside.console;

  // The command line stands for the side file entirely.
  const ProgramRun given = run({"--format=inch", "-o", "OUT.PDF", "Jobs/board.drl"});
  EXPECT_EQ(given.exitStatus, 0) << given.errors;
  EXPECT_EQ(firstFileDifference(classic, readBytes(work / "OUT.PDF")), "");

  // Increments from the hole before, as the side file says.
  writeFile(work / "Steps" / "STEPS.DRL",
            "M48\r\nINCH\r\nT01C0.035\r\n%\r\nT01\r\nX010000Y010000\r\nX001000Y000000\r\n"
            "X001000Y-002000\r\nM30\r\n");
  writeFile(work / "Steps" / "nc_param.txt", "COORDINATES INCREMENTAL\r\n");
  ASSERT_EQ(run({"-m", "H", "-o", "OUT.PDF", "Steps/STEPS.DRL"}).exitStatus, 0);
  const std::string steps = readBytes(work / "OUT.PDF");
  const std::string layer = "\r\n[Ly \"XCL1\"]\r\n";
  EXPECT_NE(steps.find("\r\n{C 1000 1000 18}" + layer + "{C 1100 1000 18}" + layer +
                       "{C 1200 800 18}\r\n"),
            std::string::npos)
      << steps;

  // A side file that cannot be read is passed over: the classic reading, no error.
  fs::remove(work / "Jobs" / "NC_PARAM.TXT");
  fs::create_directory(work / "Jobs" / "nc_param.txt");
  const ProgramRun unreadable = run({"-o", "OUT.PDF", "Jobs/board.drl"});
  EXPECT_EQ(unreadable.exitStatus, 0);
  EXPECT_EQ(unreadable.errors, "");
  EXPECT_EQ(firstFileDifference(classic, readBytes(work / "OUT.PDF")), "");
}

TEST_F(CommandLineRun, AMalformedFormatIsAUsageErrorThatConvertsNothing) {
  writeFile(work / "UNSTATED.DRL", kUnstatedDrillFile);
  const ProgramRun usage = run({"UNSTATED.DRL", "--format=inch,2.4,lz"});
  EXPECT_EQ(usage.exitStatus, 2);
  EXPECT_EQ(usage.errors,
            "drillpdif: invalid value 'inch,2.4,lz' for option '--format': give inch or metric, "
            "then lz or tz, then digits as 2.4\nTry 'drillpdif --help' for more information.\n");
  EXPECT_EQ(usage.console, "");
  EXPECT_FALSE(fs::exists(work / "UNSTATED.PDF"));
}

}  // namespace
}  // namespace drillpdif::test
