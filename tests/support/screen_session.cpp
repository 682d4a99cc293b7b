/*
 * Prepares a scratch folder for a run of the program and drives its dialog on a pseudo-terminal.
 * The fixture fills the folder and launch() describes a run inside it; answerQuestions() then
 * types each answer only once waitForQuestion() has seen the prompt and the cursor in place.
 * Question numbers start at 1 and index kQuestions, so they must stay within 1 to kQuestionCount.
 */
#include "screen_session.h"

#include <regex>

#include "stand_in_converter.h"

namespace drillpdif::test {
namespace fs = std::filesystem;

std::string shownPrompt(int question) {
  std::string_view prompt = kQuestions[question - 1].prompt;
  return std::string(prompt.substr(0, prompt.size() - 1));
}

std::string zoneRow(const std::vector<std::string>& items) {
  std::string row;
  for (size_t i = 0; i < items.size(); ++i) {
    row += items[i];
    // Pads to the next multiple of 14, by at least one blank: a row of 5 characters grows to 14,
    // and one of exactly 14 grows to 28.
    if (i + 1 < items.size())
      row.resize((row.size() / 14 + 1) * 14, ' ');
  }
  return row;
}

ScreenTest::ScreenTest() {
  folder_.folder("bin");
}

void ScreenTest::addDrillFile(std::string_view fixture, std::string_view name) {
  fs::copy_file(fixturePath(fixture), directory() / name);
}

void ScreenTest::addStandInConverter() {
  writeStandInConverter(directory() / "bin", "echo \"PDIFIN stand-in: $# argument(s): $*\"\n" +
                                                 recordingArguments(directory() / "pdifin.log"));
}

std::string ScreenTest::readFile(std::string_view name) const {
  return folder_.read(std::string(name));
}

bool ScreenTest::fileExists(std::string_view name) const {
  return folder_.exists(std::string(name));
}

ProgramLaunch ScreenTest::launch() const {
  ProgramLaunch launch;
  launch.workingDirectory = directory();
  launch.environment =
      programEnvironment((directory() / "bin").string() + ":/usr/bin:/bin", directory());
  return launch;
}

namespace {

// Serves both screen types through their row() method; rows count from 1, which leaves 0 free to
// mean not found.
template <typename Rows>
int firstRowStartingWith(const Rows& screen, std::string_view text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (screen.row(row).starts_with(text)) {
      return row;
    }
  }
  return 0;
}

}  // namespace

int rowStartingWith(const VirtualScreen& screen, std::string_view text) {
  return firstRowStartingWith(screen, text);
}

int rowStartingWith(const Screen& screen, std::string_view text) {
  return firstRowStartingWith(screen, text);
}

fs::path fixturePath(std::string_view name) {
  return fs::path(SCREEN_FIXTURES) / name;
}

testing::AssertionResult namesRelativeSourcePlace(const std::string& stopLine) {
  static const std::regex place(R"(^STOP\b.*?([A-Za-z0-9_./\\-]+\.(cpp|h))\D*?(\d+))");
  std::smatch found;
  if (!std::regex_search(stopLine, found, place)) {
    return testing::AssertionFailure() << "no source file and line in \"" << stopLine << "\"";
  }
  std::string file = found[1];
  // The pattern's path characters leave out the colon, so a drive letter never reaches the
  // captured file; the whole line is searched for ":\" instead.
  if (file.starts_with('/') || stopLine.find("/work") != std::string::npos ||
      stopLine.find(":\\") != std::string::npos) {
    return testing::AssertionFailure() << "an absolute path in \"" << stopLine << "\"";
  }
  return testing::AssertionSuccess() << file << " line " << found[3];
}

testing::AssertionResult waitForQuestion(PtyTerminal& terminal, int question) {
  const Question& asked = kQuestions[question - 1];
  // The cursor counts the blank that the row text lacks: question 1's prompt has 24 characters
  // with it, so the cursor must stand in column 25.
  CursorPosition afterPrompt{asked.row, static_cast<int>(asked.prompt.size()) + 1};
  std::string shown = shownPrompt(question);
  return terminal.waitFor(
      [&] { return terminal.row(asked.row) == shown && terminal.cursor() == afterPrompt; },
      "question " + std::to_string(question) + " on row " + std::to_string(asked.row));
}

testing::AssertionResult answerQuestions(PtyTerminal& terminal,
                                         const std::vector<std::string>& answers) {
  for (size_t i = 0; i < answers.size(); ++i) {
    testing::AssertionResult asked = waitForQuestion(terminal, static_cast<int>(i) + 1);
    if (!asked)
      return asked;
    terminal.send(answers[i] + "\r");
  }
  return testing::AssertionSuccess();
}

ProcessEnd pressKeyUntilEnded(PtyTerminal& terminal) {
  ProcessEnd end;
  // Gives up after five presses, leaving end.ended false for the caller to check.
  for (int press = 0; press < 5 && !end.ended; ++press) {
    terminal.send("q");
    end = terminal.waitForExit(std::chrono::milliseconds(2000));
  }
  return end;
}

}  // namespace drillpdif::test
