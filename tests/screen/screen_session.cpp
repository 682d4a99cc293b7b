#include "screen_session.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <system_error>

namespace screen_test {
namespace fs = std::filesystem;

std::string shownPrompt(int question) {
  std::string_view prompt = kQuestions[question - 1].prompt;
  return std::string(prompt.substr(0, prompt.size() - 1));
}

std::string zoneRow(const std::vector<std::string>& items) {
  std::string row;
  for (size_t i = 0; i < items.size(); ++i) {
    row += items[i];
    // Each item but the last is filled up to the next multiple of 14 and gets at least one blank:
    // a row of 3 characters grows to 14, one of exactly 14 grows to 28.
    if (i + 1 < items.size())
      row.resize((row.size() / 14 + 1) * 14, ' ');
  }
  return row;
}

ScreenTest::ScreenTest() {
  std::string pattern = (fs::temp_directory_path() / "drillpdif-screen-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the directory's name is known only after the call.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  fs::create_directory(directory_ / "bin");
}

ScreenTest::~ScreenTest() {
  // A failed removal is reported through the argument, because an exception leaving a destructor
  // would end the whole test program.
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

void ScreenTest::addDrillFile(std::string_view fixture, std::string_view name) {
  fs::copy_file(fs::path(SCREEN_FIXTURES) / fixture, directory_ / name);
}

void ScreenTest::addStandInConverter() {
  fs::path script = directory_ / "bin" / "PDIFIN";
  std::ofstream out(script);
  out << "#!/bin/sh\n"
      << "echo \"PDIFIN stand-in: $# argument(s): $*\"\n"
      << "{ echo \"$#\"; for argument in \"$@\"; do echo \"$argument\"; done; } > '"
      << (directory_ / "pdifin.log").string() << "'\n";
  // Closing writes out the buffered text, so the script is complete before it can be run.
  out.close();
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string ScreenTest::readFile(std::string_view name) const {
  std::ifstream in(directory_ / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ScreenTest::fileExists(std::string_view name) const {
  return fs::exists(directory_ / name);
}

ProgramLaunch ScreenTest::launch() const {
  ProgramLaunch launch;
  launch.program = DRILLPDIF_PROGRAM;
  launch.workingDirectory = directory_.string();
  launch.environment = {"PATH=" + (directory_ / "bin").string() + ":/usr/bin:/bin",
                        "HOME=" + directory_.string(), "TERM=xterm", "LC_ALL=C"};
  // A sanitizer build reads its settings from the environment.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      launch.environment.push_back(std::string(name) + "=" + value);
    }
  }
  return launch;
}

int rowStartingWith(const VirtualScreen& screen, std::string_view text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (screen.row(row).starts_with(text))
      return row;
  }
  return 0;
}

testing::AssertionResult namesRelativeSourcePlace(const std::string& stopLine) {
  static const std::regex place(R"(^STOP\b.*?([A-Za-z0-9_./\\-]+\.(cpp|h))\D*?(\d+))");
  std::smatch found;
  if (!std::regex_search(stopLine, found, place)) {
    return testing::AssertionFailure() << "no source file and line in \"" << stopLine << "\"";
  }
  std::string file = found[1];
  // The file pattern excludes colons, so for a drive path it captures only what follows "C:"; the
  // whole line is therefore searched for ":\" as well.
  if (file.starts_with('/') || stopLine.find("/work") != std::string::npos ||
      stopLine.find(":\\") != std::string::npos) {
    return testing::AssertionFailure() << "an absolute path in \"" << stopLine << "\"";
  }
  return testing::AssertionSuccess() << file << " line " << found[3];
}

testing::AssertionResult waitForQuestion(PtyTerminal& terminal, int question) {
  const Question& asked = kQuestions[question - 1];
  // The row is compared without the prompt's last character, so the cursor just past the full
  // prompt shows that all of it was written.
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
  // At most five presses of two seconds each; the caller must still check whether the returned end
  // says the process ended.
  for (int press = 0; press < 5 && !end.ended; ++press) {
    terminal.send("q");
    end = terminal.waitForExit(std::chrono::milliseconds(2000));
  }
  return end;
}

}  // namespace screen_test
