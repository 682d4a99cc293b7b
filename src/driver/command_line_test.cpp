/*
 * Runs the command-line parser over tables of argument lists and compares the CommandLine it
 * returns with what each row expects. Rows that convert are value-parameterized, so each becomes a
 * test with its own name; the other tables are looped over inside a single test, with the
 * arguments or input printed on a failure. An accepted row states only its differences from a set
 * of defaults, while a refused row gives the full message, so rewording an error in the parser
 * means editing the row here too. The output-name helpers and the help text are checked directly
 * at the end. No test opens a file: the names are plain strings.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace drillpdif {
namespace {

using Arguments = std::vector<std::string>;

// What a command line that converts should leave; unlisted fields keep these defaults.
struct Expected {
  // Matches the file name used in the rows below, so a row whose only input is a.drl need not
  // mention files.
  std::vector<std::string> files = {"a.drl"};
  std::string output;
  std::string svg;
  MarkMode mark = MarkMode::Both;
  // A float used as a switch: 0 is off and 1 is what --dcb sets.
  float dcb = 0;
  float originX = 0;
  float originY = 0;
  float scale = 1.0f;
  bool quiet = false;
  InfoForm info = InfoForm::None;
};

// The label becomes the test's name, so it must be unique even after its blanks and punctuation
// have been turned into underscores.
struct AcceptedCase {
  const char* label;
  Arguments arguments;
  Expected expected;
};

// Starts from the defaults and lets the row's lambda overwrite what its arguments should change.
// Fields the lambda leaves alone are still compared, so a row also proves that its option has no
// side effect on the others.
Expected with(auto change) {
  Expected expected;
  change(expected);
  return expected;
}

// Each row must parse to a conversion. A row with {} as its expectation, such as the one giving
// --mark B, shows that the value equals the default.
const AcceptedCase kAccepted[] = {
    {"defaults", {"a.drl"}, {}},
    {"output short apart", {"-o", "X.PDF", "a.drl"}, with([](Expected& e) { e.output = "X.PDF"; })},
    {"output short attached", {"-oX.PDF", "a.drl"}, with([](Expected& e) { e.output = "X.PDF"; })},
    {"output long apart", {"--output", "x.pdf", "a.drl"}, with([](Expected& e) {
       e.output = "x.pdf";
     })},
    {"output long with =", {"--output=x.pdf", "a.drl"}, with([](Expected& e) {
       e.output = "x.pdf";
     })},
    {"output long abbreviated", {"--out=x", "a.drl"}, with([](Expected& e) { e.output = "x"; })},
    {"output after the file", {"a.drl", "-o", "X.PDF"}, with([](Expected& e) {
       // A file name does not end the options: -o is still recognised after a.drl.
       e.output = "X.PDF";
     })},
    {"mark short apart, lower case", {"-m", "t", "a.drl"}, with([](Expected& e) {
       e.mark = MarkMode::Tools;
     })},
    {"mark short attached", {"-mH", "a.drl"}, with([](Expected& e) { e.mark = MarkMode::Holes; })},
    {"mark long with =", {"--mark=h", "a.drl"}, with([](Expected& e) {
       e.mark = MarkMode::Holes;
     })},
    {"mark long apart", {"--mark", "B", "a.drl"}, {}},
    {"the last of two marks wins", {"-mT", "-mH", "a.drl"}, with([](Expected& e) {
       // A repeated option is no error; the later value replaces the earlier one.
       e.mark = MarkMode::Holes;
     })},
    {"origin floored like the dialog's", {"--origin", "12.7,-0.5", "a.drl"}, with([](Expected& e) {
       // Flooring goes towards minus infinity, not towards zero: 12.7 becomes 12, but -0.5 becomes
       // -1, where truncation would give 0.
       e.originX = 12;
       e.originY = -1;
     })},
    {"origin with =, exponent and inner blank",
     {"--origin=1E3,12 5", "a.drl"},
     with([](Expected& e) {
       // The capital E is taken as an exponent, so 1E3 is 1000, and the blank inside "12 5" is
       // dropped, which gives 125. The same exponent in lower case is refused for an origin, as
       // the refusal table shows.
       e.originX = 1000;
       e.originY = 125;
     })},
    {"origin in capitals that read as no number",
     {"--origin", "ABC,-3", "a.drl"},
     with([](Expected& e) { e.originY = -3; })},
    {"scale at the lower bound", {"--scale", "0.009", "a.drl"}, with([](Expected& e) {
       // The accepted range is slightly wider than the .01 to 4.0 that the error message quotes:
       // 0.009 itself passes, and 0.0089999 is refused further down.
       e.scale = 0.009f;
     })},
    {"scale at the upper bound", {"--scale=4.01", "a.drl"}, with([](Expected& e) {
       // The upper bound is inclusive too. 4.01 and the refused 4.0100003 round to the same float,
       // so a range check made after narrowing to float could not tell them apart and one of the
       // two rows would fail.
       e.scale = 4.01f;
     })},
    {"scale with a lower-case exponent", {"--scale", "2e-1", "a.drl"}, with([](Expected& e) {
       // Unlike the origin, the scale takes a lower-case e.
       e.scale = 0.2f;
     })},
    {"dcb", {"--dcb", "a.drl"}, with([](Expected& e) { e.dcb = 1; })},
    {"a mark does not turn the hand-off on", {"--mark", "T", "a.drl"}, with([](Expected& e) {
       e.mark = MarkMode::Tools;
     })},
    {"dcb before a mark stays on", {"--dcb", "-mT", "a.drl"}, with([](Expected& e) {
       // Together with the row before, this keeps the two settings independent: a mark neither
       // sets the hand-off nor clears one set earlier.
       e.dcb = 1;
       e.mark = MarkMode::Tools;
     })},
    {"quiet short", {"-q", "a.drl"}, with([](Expected& e) { e.quiet = true; })},
    {"quiet long", {"--quiet", "a.drl"}, with([](Expected& e) { e.quiet = true; })},
    {"grouped short options, the last taking the rest", {"-qmT", "a.drl"}, with([](Expected& e) {
       // Since -q takes no value, the next letter is read as another option; -m does take one, so
       // the rest of the argument, T, is its value.
       e.quiet = true;
       e.mark = MarkMode::Tools;
     })},
    {"grouped short options, the value apart", {"-qo", "X.PDF", "a.drl"}, with([](Expected& e) {
       // Nothing follows the o inside the group, so its value is the next argument.
       e.quiet = true;
       e.output = "X.PDF";
     })},
    {"svg apart", {"--svg", "p.svg", "a.drl"}, with([](Expected& e) { e.svg = "p.svg"; })},
    {"svg with =", {"--svg=p.svg", "a.drl"}, with([](Expected& e) { e.svg = "p.svg"; })},
    {"a value that looks like an option", {"-o", "-q", "a.drl"}, with([](Expected& e) {
       // An option that requires a value takes the next argument whatever it looks like, so -q is
       // the output name here and quiet stays off.
       e.output = "-q";
     })},
    {"-- ends the options", {"--", "-m", "--dcb"}, with([](Expected& e) {
       // Both names are spelled like real options, so the untouched mark and hand-off show that
       // neither was read as one.
       e.files = {"-m", "--dcb"};
     })},
    {"options before --, names after it", {"-q", "--", "-q"}, with([](Expected& e) {
       e.quiet = true;
       e.files = {"-q"};
     })},
    {"a lone - is a file name", {"-"}, with([](Expected& e) { e.files = {"-"}; })},
    {"info as text", {"--info", "a.drl"}, with([](Expected& e) { e.info = InfoForm::Text; })},
    {"info as json, several files", {"--info=json", "a.drl", "b.drl"}, with([](Expected& e) {
       e.info = InfoForm::Json;
       e.files = {"a.drl", "b.drl"};
     })},
    {"info takes its value only after =", {"--info", "json"}, with([](Expected& e) {
       // The value of --info is optional, so a separate word cannot be claimed as its value: json
       // becomes the drill file and the form falls back to text.
       e.info = InfoForm::Text;
       e.files = {"json"};
     })},
    {"info abbreviated, with a mark", {"--inf=text", "-mT", "a.drl"}, with([](Expected& e) {
       e.info = InfoForm::Text;
       e.mark = MarkMode::Tools;
     })},
    {"several files in order", {"b.drl", "-q", "a.drl", "C.DRL"}, with([](Expected& e) {
       // Files keep the order they were given in, without sorting, and an option between them
       // leaves no gap.
       e.files = {"b.drl", "a.drl", "C.DRL"};
       e.quiet = true;
     })},
};

class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

// The action is asserted first, because the other fields mean nothing after a refusal; the
// parser's own message is printed if that happens. Floats are compared exactly, which works
// because the origins are whole numbers and the scales are compared with float literals of the
// same decimal value.
TEST_P(AcceptedCommandLine, FillsTheOptionsAsTheDialogWould) {
  const AcceptedCase& c = GetParam();
  const CommandLine line = parseCommandLine(c.arguments);
  ASSERT_EQ(line.action, CommandAction::Convert) << line.usageError;
  EXPECT_EQ(line.inputFileNames, c.expected.files);
  EXPECT_EQ(line.outputFileName, c.expected.output);
  EXPECT_EQ(line.svgFileName, c.expected.svg);
  EXPECT_EQ(line.options.markMode, c.expected.mark);
  EXPECT_EQ(line.options.autoGenerateDcb, c.expected.dcb);
  EXPECT_EQ(line.options.drillTableOriginX, c.expected.originX);
  EXPECT_EQ(line.options.drillTableOriginY, c.expected.originY);
  EXPECT_EQ(line.options.drillTableScale, c.expected.scale);
  EXPECT_EQ(line.quiet, c.expected.quiet);
  EXPECT_EQ(line.info, c.expected.info);
  // The names are the conversion's to fill, per file.
  EXPECT_TRUE(line.options.inputFileName.empty());
  EXPECT_TRUE(line.options.outputFileName.empty());
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and rejects
// duplicates, so the name is built from the label: "-- ends the options" becomes
// "___ends_the_options".
INSTANTIATE_TEST_SUITE_P(Cases, AcceptedCommandLine, testing::ValuesIn(kAccepted),
                         [](const testing::TestParamInfo<AcceptedCase>& info) {
                           std::string name;
                           for (const char* c = info.param.label; *c != 0; ++c) {
                             // The cast is needed because isalnum is undefined for a negative char
                             // other than EOF.
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

struct ActionCase {
  Arguments arguments;
  CommandAction action;
};

// Whichever comes first decides. --help before --bogus shows the help, but --bogus before --help
// is an error, and so is a scale of 9 ahead of --version. The row with --version, two files and -o
// also shows that the check for one output with several files is not reached.
TEST(CommandLineAction, HelpAndVersionStopTheParseWhereTheyStand) {
  const ActionCase cases[] = {
      {{"-h"}, CommandAction::ShowHelp},
      {{"--help"}, CommandAction::ShowHelp},
      {{"--he"}, CommandAction::ShowHelp},
      {{"a.drl", "--help"}, CommandAction::ShowHelp},
      {{"--help", "--bogus"}, CommandAction::ShowHelp},
      {{"-qh"}, CommandAction::ShowHelp},
      {{"-V"}, CommandAction::ShowVersion},
      {{"--version", "a.drl", "b.drl", "-o", "x"}, CommandAction::ShowVersion},
      {{"--bogus", "--help"}, CommandAction::UsageError},
      {{"--scale", "9", "--version"}, CommandAction::UsageError},
  };
  for (const ActionCase& c : cases) {
    EXPECT_EQ(parseCommandLine(c.arguments).action, c.action)
        << ::testing::PrintToString(c.arguments);
  }
}

struct RefusedCase {
  Arguments arguments;
  const char* message;
};

// Errors about a single value quote the option as typed, '-m' or '--mark', whereas conflicts
// between options use the long name: -o with two files is reported as '--output'. Some rows depend
// on which check runs first: --info with -o and two files reports the --info conflict, not the
// file count. With --svg a.PDF and a.drl, the clash is with the default output name, as no -o is
// given.
TEST(CommandLineRefusal, NamesTheOptionAndWhatIsWrong) {
  const RefusedCase cases[] = {
      {{"--mark", "X", "a.drl"}, "invalid value 'X' for option '--mark': give H, T or B"},
      {{"-m", "both", "a.drl"}, "invalid value 'both' for option '-m': give H, T or B"},
      {{"-mHT", "a.drl"}, "invalid value 'HT' for option '-m': give H, T or B"},
      {{"--scale", "0", "a.drl"},
       "invalid value '0' for option '--scale': give a number from .01 to 4.0"},
      {{"--scale=-1", "a.drl"},
       "invalid value '-1' for option '--scale': give a number from .01 to 4.0"},
      {{"--scale", "0.0089999", "a.drl"},
       "invalid value '0.0089999' for option '--scale': give a number from .01 to 4.0"},
      {{"--scale", "4.0100003", "a.drl"},
       "invalid value '4.0100003' for option '--scale': give a number from .01 to 4.0"},
      {{"--scale", "5", "a.drl"},
       "invalid value '5' for option '--scale': give a number from .01 to 4.0"},
      {{"--scale", "abc", "a.drl"},
       "invalid value 'abc' for option '--scale': give a number from .01 to 4.0"},
      {{"--scale", "1E999", "a.drl"},
       "invalid value '1E999' for option '--scale': give a number from .01 to 4.0"},
      {{"--origin", "1e3,0", "a.drl"},
       "invalid value '1e3,0' for option '--origin': give X,Y in mils, without lower-case letters"},
      {{"--origin=5", "a.drl"},
       "invalid value '5' for option '--origin': give X,Y in mils, without lower-case letters"},
      {{"--origin", "1,2,3", "a.drl"},
       "invalid value '1,2,3' for option '--origin': give X,Y in mils, without lower-case letters"},
      {{"--origin", ",2", "a.drl"},
       "invalid value ',2' for option '--origin': give X,Y in mils, without lower-case letters"},
      {{"--origin", "1D999,0", "a.drl"},
       "invalid value '1D999,0' for option '--origin': give X,Y in mils, without lower-case "
       "letters"},
      {{"--output=", "a.drl"}, "option '--output' needs a value that is not empty"},
      {{"-m", "", "a.drl"}, "option '-m' needs a value that is not empty"},
      {{"--bogus", "a.drl"}, "unrecognized option '--bogus'"},
      {{"-x", "a.drl"}, "invalid option '-x'"},
      {{"-qx", "a.drl"}, "invalid option '-x'"},
      {{"--o", "a.drl"}, "option '--o' is ambiguous; possibilities: '--output' '--origin'"},
      {{"--dcb=1", "a.drl"}, "option '--dcb' doesn't allow a value"},
      {{"a.drl", "-o"}, "option '-o' requires a value"},
      {{"a.drl", "--scale"}, "option '--scale' requires a value"},
      {{"-o", "x.pdf", "a.drl", "b.drl"},
       "option '--output' names one file, but 2 drill files are given"},
      {{"a.drl", "b.drl", "c.drl", "--svg=p.svg"},
       "option '--svg' names one file, but 3 drill files are given"},
      {{"--svg", "a.drl", "a.drl"}, "option '--svg' names the drill file 'a.drl'"},
      {{"--svg", "a.PDF", "a.drl"}, "option '--svg' names the PDIF file 'a.PDF'"},
      {{"--svg=x.pdf", "-o", "x.pdf", "a.drl"}, "option '--svg' names the PDIF file 'x.pdf'"},
      {{"--info=xml", "a.drl"},
       "invalid value 'xml' for option '--info': give text or json, after '='"},
      {{"--info=", "a.drl"}, "option '--info' needs a value that is not empty"},
      {{"--info", "-o", "x.pdf", "a.drl", "b.drl"},
       "option '--info' writes no file and cannot be given with '--output'"},
      {{"--svg=p.svg", "--info=json", "a.drl"},
       "option '--info' writes no file and cannot be given with '--svg'"},
      {{"--dcb", "--info", "a.drl"},
       "option '--info' writes no file and cannot be given with '--dcb'"},
      {{"--info"}, "no drill file given"},
      {{"-q"}, "no drill file given"},
      {{"--"}, "no drill file given"},
  };
  for (const RefusedCase& c : cases) {
    const CommandLine line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, CommandAction::UsageError) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.usageError, c.message);
    // Holds even where a file was read before the error, as in a.drl followed by a bare -o.
    EXPECT_TRUE(line.inputFileNames.empty()) << "nothing is to be converted after a usage error";
  }
}

// A later --format replaces an earlier one as a whole, so inch followed by metric,9.0 leaves
// metric with 9 and 0 digits.
TEST(CommandLineFormat, TakesUnitThenZerosThenDigitsAndLeavesOutWhatIsNotGiven) {
  struct Case {
    Arguments arguments;
    DrillUnit unit;
    std::optional<ZeroMode> zeros;
    int integerDigits;  // 0 and 0: not given
    int decimalDigits;
  };
  const Case cases[] = {
      {{"--format=inch", "a.drl"}, DrillUnit::Inch, std::nullopt, 0, 0},
      {{"--format", "metric", "a.drl"}, DrillUnit::Metric, std::nullopt, 0, 0},
      {{"--format=metric,lz", "a.drl"}, DrillUnit::Metric, ZeroMode::LeadingKept, 0, 0},
      {{"--format=inch,tz,2.5", "a.drl"}, DrillUnit::Inch, ZeroMode::TrailingKept, 2, 5},
      {{"--format=metric,3.5", "a.drl"}, DrillUnit::Metric, std::nullopt, 3, 5},
      {{"--format=METRIC,LZ,4.4", "a.drl"}, DrillUnit::Metric, ZeroMode::LeadingKept, 4, 4},
      {{"--format=Inch,Tz", "a.drl"}, DrillUnit::Inch, ZeroMode::TrailingKept, 0, 0},
      {{"--format=inch,0.5", "a.drl"}, DrillUnit::Inch, std::nullopt, 0, 5},
      {{"--forma", "inch,lz", "a.drl"}, DrillUnit::Inch, ZeroMode::LeadingKept, 0, 0},
      {{"--format=inch", "--format=metric,9.0", "a.drl"}, DrillUnit::Metric, std::nullopt, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = parseCommandLine(c.arguments);
    ASSERT_EQ(line.action, CommandAction::Convert) << line.usageError;
    // Must stay an ASSERT: the next statement dereferences the optional.
    ASSERT_TRUE(line.options.givenFormat.has_value());
    const OutsideFormat& given = *line.options.givenFormat;
    EXPECT_EQ(given.from, FormatSource::CommandLine);
    EXPECT_EQ(given.unit, c.unit);
    EXPECT_EQ(given.zeros, c.zeros);
    // The sum can stand for "digits given" because 0.0 is itself refused, while 0.5 and 9.0 each
    // have one side above zero.
    EXPECT_EQ(given.digitsGiven, c.integerDigits + c.decimalDigits > 0);
    EXPECT_EQ(given.integerDigits, c.integerDigits);
    EXPECT_EQ(given.decimalDigits, c.decimalDigits);
    EXPECT_FALSE(given.incremental.has_value());
  }
  // Without the option the file, its side file and the guesses decide.
  EXPECT_FALSE(parseCommandLine({"a.drl"}).options.givenFormat.has_value());
}

// The parts must come in the fixed order, without blanks, empty parts or repeats, and the digits
// must be one digit, a point and one digit: 10.2, 2. and .4 all fail. An empty or absent value has
// its own message, checked after the loop.
TEST(CommandLineFormat, RefusesAnyOtherValueNamingTheOption) {
  const char* const values[] = {
      "mm",          "inches",        "lz",
      "2.4",         "inch,",         ",inch",
      "inch,lz,",    "inch,,2.4",     "inch,2.4,lz",
      "inch,lz,tz",  "inch,2.4,2.5",  "inch,24",
      "inch,2.4.1",  "inch,10.2",     "inch,2.",
      "inch,.4",     "inch,0.0",      "inch, lz",
      "inch,lz,2,4", "inch,lz,2:4",   "metric,LZ,a.b",
      "inch;lz",     "inch,trailing",
  };
  for (const char* value : values) {
    const CommandLine line = parseCommandLine({"--format", value, "a.drl"});
    EXPECT_EQ(line.action, CommandAction::UsageError) << value;
    EXPECT_EQ(line.usageError, "invalid value '" + std::string(value) +
                                   "' for option '--format': give inch or metric, then lz or tz, "
                                   "then digits as 2.4");
  }
  EXPECT_EQ(parseCommandLine({"--format=", "a.drl"}).usageError,
            "option '--format' needs a value that is not empty");
  EXPECT_EQ(parseCommandLine({"a.drl", "--format"}).usageError,
            "option '--format' requires a value");
}

TEST(CommandLineNames, DefaultOutputReplacesOnlyTheLastComponentsExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"board.drl", "board.PDF"},
      {"BOARD", "BOARD.PDF"},
      {"a.b.drl", "a.b.PDF"},
      {"../boards/x.drl", "../boards/x.PDF"},
      {"dir.v2/board", "dir.v2/board.PDF"},
      {".hidden", ".hidden.PDF"},
      {"-", "-.PDF"},
  };
  for (const auto& [input, output] : cases) {
    EXPECT_EQ(defaultOutputName(input), output) << input;
  }
}

// A name already ending in .pdf is returned unchanged, its case included. The ending needs its
// dot, so a file called just pdf is treated as having no extension and becomes pdf.PDF.
TEST(CommandLineNames, TheComponentComesFromANameEndingInPdf) {
  const std::pair<const char*, const char*> cases[] = {
      {"X.PDF", "X.PDF"}, {"out/board.pdf", "out/board.pdf"},
      {"out", "out.PDF"}, {"out.txt", "out.PDF"},
      {"pdf", "pdf.PDF"},
  };
  for (const auto& [output, source] : cases) {
    EXPECT_EQ(componentSourceName(output), source) << output;
  }
}

// Looks for exact substrings, so respelling an option or its placeholder in the help text needs
// the same change here. Order and layout are not checked.
TEST(CommandLineUsage, TextNamesEveryOptionAndTheExitStatuses) {
  const std::string_view text = usageText();
  for (const char* option :
       {"-o, --output=FILE", "-m, --mark=H|T|B", "--origin=X,Y", "--scale=S", "--dcb", "--svg=FILE",
        "--format=UNIT[,ZEROS][,I.D]", "-q, --quiet", "-h, --help", "-V, --version",
        "--info[=json]", "'-'", "'--'", "Exit status: 0"}) {
    EXPECT_NE(text.find(option), std::string_view::npos) << option;
  }
  EXPECT_TRUE(text.ends_with('\n'));
}

}  // namespace
}  // namespace drillpdif
