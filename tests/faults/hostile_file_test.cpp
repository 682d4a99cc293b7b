// Hostile drill files, made at test time: a line of a gigabyte, ten million hole lines before the
// first tool, NUL bytes, binary garbage, bytes above 127, a FIFO and devices. Each run ends as
// the failure table says, or with a complete PDIF file; its peak memory stays within a small
// multiple of the longest line, and its processor time grows with the file no faster than
// linearly. The sizes are divided by HOSTILE_SIZE_DIVISOR in a sanitizer build.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "fault_run.h"
#include "file_contents.h"
#include "pdif_growth.h"

#ifndef HOSTILE_SIZE_DIVISOR
#define HOSTILE_SIZE_DIVISOR 1
#endif
#ifndef HOSTILE_MEMORY_ALLOWANCE_MIB
#define HOSTILE_MEMORY_ALLOWANCE_MIB 48
#endif

namespace drillpdif::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::int64_t kSizeDivisor = HOSTILE_SIZE_DIVISOR;
// What the program needs whatever the file: its code, the read block and the output buffer.
constexpr std::int64_t kMemoryAllowance = std::int64_t{HOSTILE_MEMORY_ALLOWANCE_MIB} << 20;
// Peak memory may reach this many times the longest line: the line as read, and one copy of it
// (a coordinate kept for the next hole line, or the line's own growth while it is gathered).
constexpr std::int64_t kLineMultiple = 2;
// The smaller run reads an eighth of the file; linear time would take eight times as long.
constexpr std::int64_t kSmallerBy = 8;
constexpr double kLinearTimeFactor = 16;
constexpr double kTimeSlackSeconds = 0.5;
constexpr milliseconds kRunDeadline{240000};

// A drill file that grows: prefix, unit repeated count times, suffix.
struct GrowingFile {
  const char* label;
  std::string prefix;
  std::string unit;
  std::string suffix;
  std::int64_t count;  // at full size, before the sanitizer build's divisor
  // The longest line of the file as the reader gathers it (NUL bytes do not count).
  std::int64_t (*longestLine)(std::int64_t unitSize, std::int64_t count);
  // The answer to the mark question; holes only where a coordinate grows, so that it grows in
  // one record.
  std::string markMode = "";
};

std::int64_t unitIsTheLine(std::int64_t unitSize, std::int64_t) {
  return unitSize;
}

std::int64_t unitsMakeOneLine(std::int64_t unitSize, std::int64_t count) {
  return unitSize * count;
}

std::int64_t noLineAtAll(std::int64_t, std::int64_t) {
  return 0;
}

// Random bytes in which no line begins with "T" or "X" and nothing ends the file early: lines
// that the tool scan and the hole pass must pass over whatever they hold.
std::string garbageLines(std::size_t size, unsigned seed, unsigned char lowest) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(lowest, 255);
  std::string text;
  bool lineStart = true;
  while (text.size() < size) {
    auto c = static_cast<char>(byte(random));
    if (random() % 64 == 0) {
      c = random() % 2 == 0 ? '\r' : '\n';
    }
    if (c == '\0' || c == 26 || (lineStart && (c == 'T' || c == 'X' || c == 'Y' || c == 'R'))) {
      continue;
    }
    text += c;
    lineStart = c == '\r' || c == '\n';
  }
  return text + "\r\n";
}

// Every byte of the hole line followed by a NUL, which the reader drops.
std::string withNulBetweenBytes(std::string_view line) {
  std::string text;
  for (const char c : line) {
    text += c;
    text += '\0';
  }
  return text;
}

std::vector<GrowingFile> growingFiles() {
  constexpr std::int64_t kGigabyteOfUnits = (std::int64_t{1} << 30) / 16;
  return {
      {"a tool line of 1 GB without a line end, last in the file",
       "T01C0.035\r\nX012345Y067890\r\nT01C0.035", "0000000000000000", "", kGigabyteOfUnits,
       unitsMakeOneLine},
      {"a hole line of 256 MB: its coordinate goes into the PDIF file whole",
       "T01C0.035\r\nX012345Y06789", "0000000000000000", "0\r\nT02C0.125\r\n", kGigabyteOfUnits / 4,
       unitsMakeOneLine, "h"},
      // Copied by the plain rule, and kept for a later line that leaves out an axis.
      {"a hole line of 256 MB whose X grows, last in the file without a line end",
       "T01C0.035\r\nX012345Y067890\r\nX1", "1111111111111111", "Y5", kGigabyteOfUnits / 4,
       unitsMakeOneLine, "h"},
      {"a hole line of 256 MB whose X grows, then a line that takes its Y",
       "T01C0.035\r\nX012345Y067890\r\nX1", "1111111111111111", "Y5\r\nX1\r\n",
       kGigabyteOfUnits / 4, unitsMakeOneLine, "h"},
      {"10 million hole lines before the first tool", "", "X012345Y067890\r\n",
       "T01C0.035\r\nX022345Y067890\r\n", 10'000'000, unitIsTheLine},
      // Each copy is written as it is made: memory holds the pattern, never its copies.
      {"a pattern of two holes drawn again 2 million times, before the first tool",
       "M25\r\nX012345Y067890\r\nX022345Y067890\r\nM01\r\n", "M02X001000\r\n",
       "M08\r\nT01C0.035\r\nX032345Y067890\r\n", 2'000'000, unitIsTheLine},
      {"2 million tool lines, each selecting the tool again", "", "T01C0.035\r\n",
       "X012345Y067890\r\n", 2'000'000, unitIsTheLine},
      {"64 million empty lines ended by CR alone", "T01C0.035\r\n", std::string(4096, '\r'),
       "X012345Y067890\r\n", 16384, noLineAtAll},
      {"a file of NUL bytes", "", std::string(65536, '\0'), "", 1024, noLineAtAll},
      {"hole lines with a NUL after every byte", "", withNulBetweenBytes("X012345Y067890\r\n"),
       "T01C0.035\r\nX022345Y067890\r\n", 1'000'000, unitIsTheLine},
      {"binary garbage that is neither a tool nor a hole line", "T01C0.035\r\nX012345Y067890\r\n",
       garbageLines(1 << 20, 7, 1), "X022345Y067890\r\n", 64, unitIsTheLine},
      {"lines of bytes above 127", "T01C0.035\r\n",
       "\xef\xbb\xbf; Bohrungen \xc2\xb0 \xe9\xe8\xff\r\n" + garbageLines(4096, 11, 128),
       "X012345Y067890\r\n", 16384, unitIsTheLine},
  };
}

void writeGrowingFile(const fs::path& path, const GrowingFile& file, std::int64_t count) {
  std::ofstream out(path, std::ios::binary);
  out << file.prefix;
  const std::int64_t unitsPerBlock = std::max<std::int64_t>(
      1, (std::int64_t{1} << 20) / static_cast<std::int64_t>(file.unit.size()));
  std::string block;
  for (std::int64_t unit = 0; unit < unitsPerBlock; ++unit) {
    block += file.unit;
  }
  std::int64_t left = count;
  for (; left >= unitsPerBlock; left -= unitsPerBlock) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  for (; left > 0; --left) {
    out << file.unit;
  }
  out << file.suffix;
}

struct MeasuredRun {
  ProcessEnd end;
  bool fatalScreen = false;
  std::vector<std::string> rows;  // the screen at the end, rows 1 to 25
  std::int64_t peakMemory = 0;    // bytes
  double processorSeconds = 0;
};

class HostileFile : public FaultRunTest {
 protected:
  // Runs the program in directory on its BOARD.DRL, answering the dialog; a fatal-error screen
  // is passed with keys. Memory and time are the program's own, measured by the usage wrapper.
  MeasuredRun runOn(const fs::path& directory, const std::string& markMode) {
    MeasuredRun run;
    const fs::path usage = this->directory() / (directory.filename().string() + ".usage");
    ProgramLaunch launched = launchIn(directory);
    launched.command = {USAGE_WRAPPER};
    launched.environment.push_back("DRILLPDIF_MEASURED=" + programPath());
    launched.environment.push_back("DRILLPDIF_USAGE=" + usage.string());
    PtyTerminal terminal(launched);
    std::vector<std::string> answers = answersWithoutDatabase("board");
    answers[2] = markMode;
    EXPECT_TRUE(answerQuestions(terminal, answers));
    EXPECT_TRUE(
        terminal.waitFor([&] { return !terminal.running() || terminal.row(4) == kPressAnyKey; },
                         "the end of the run or a fatal-error screen", kRunDeadline));
    if (terminal.running() && terminal.row(4) == kPressAnyKey) {
      run.fatalScreen = true;
      for (int row = 1; row <= kScreenRows; ++row) {
        run.rows.push_back(terminal.row(row));
      }
      run.end = pressKeyUntilEnded(terminal);
    } else {
      run.end = terminal.waitForExit();
      for (int row = 1; row <= kScreenRows; ++row) {
        run.rows.push_back(terminal.row(row));
      }
    }
    std::ifstream report(usage);
    std::int64_t peakKibibytes = 0;
    std::int64_t microseconds = 0;
    report >> peakKibibytes >> microseconds;
    EXPECT_GT(peakKibibytes, 0) << "the usage wrapper wrote no report to " << usage;
    run.peakMemory = peakKibibytes * 1024;
    run.processorSeconds = static_cast<double>(microseconds) / 1e6;
    return run;
  }

  fs::path withDrillFile(std::string_view place, const GrowingFile& file, std::int64_t count) {
    const fs::path where = this->place(place);
    writeGrowingFile(where / "BOARD.DRL", file, count);
    return where;
  }
};

std::string screenText(const std::vector<std::string>& rows) {
  std::ostringstream text;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    text << (row + 1) << "|" << rows[row] << "\n";
  }
  return text.str();
}

// The screen with the "Not read:" line reduced to its start: lines that nothing reads grow with
// the file as its holes do, and the longer count leaves less room for the first of them.
std::string screenWithoutNotReadCount(const std::vector<std::string>& rows) {
  std::vector<std::string> masked = rows;
  for (std::string& row : masked) {
    if (row.starts_with("Not read: ")) {
      row = "Not read: ...";
    }
  }
  return screenText(masked);
}

class GrowingDrillFile : public HostileFile, public testing::WithParamInterface<std::size_t> {};

TEST_P(GrowingDrillFile, EndsWithTheCompleteFileInBoundedMemoryAndLinearTime) {
  const GrowingFile file = growingFiles().at(GetParam());
  const std::int64_t count = std::max<std::int64_t>(2, file.count / kSizeDivisor);

  // The same file with one and with two units shows how the PDIF file grows with each unit.
  const MeasuredRun once = runOn(withDrillFile("once", file, 1), file.markMode);
  const MeasuredRun twice = runOn(withDrillFile("twice", file, 2), file.markMode);
  ASSERT_TRUE(once.end.exitedWithZero()) << once.end.describe();
  ASSERT_FALSE(once.fatalScreen) << screenText(once.rows);
  EXPECT_EQ(screenWithoutNotReadCount(twice.rows), screenWithoutNotReadCount(once.rows));
  const std::optional<Repetition> repetition =
      repetitionOf(withoutTimeStamp(readBytes(place("once") / "BOARD.PDF")),
                   withoutTimeStamp(readBytes(place("twice") / "BOARD.PDF")));
  ASSERT_TRUE(repetition.has_value()) << "a second unit does not just repeat the first's records";

  const MeasuredRun smaller =
      runOn(withDrillFile("smaller", file, count / kSmallerBy), file.markMode);
  const MeasuredRun whole = runOn(withDrillFile("whole", file, count), file.markMode);
  EXPECT_TRUE(whole.end.exitedWithZero()) << whole.end.describe();
  EXPECT_FALSE(whole.fatalScreen);
  EXPECT_EQ(screenWithoutNotReadCount(whole.rows), screenWithoutNotReadCount(once.rows));
  EXPECT_TRUE(isRepetition(place("whole") / "BOARD.PDF", *repetition, count - 1));
  EXPECT_TRUE(isRepetition(place("smaller") / "BOARD.PDF", *repetition, count / kSmallerBy - 1));

  const std::int64_t longestLine =
      file.longestLine(static_cast<std::int64_t>(file.unit.size()), count);
  EXPECT_LT(whole.peakMemory, kLineMultiple * longestLine + kMemoryAllowance)
      << "longest line " << longestLine << " bytes";
  EXPECT_LT(whole.processorSeconds,
            kLinearTimeFactor * smaller.processorSeconds + kTimeSlackSeconds)
      << "an eighth of the file took " << smaller.processorSeconds << " s";
  RecordProperty("peak_memory_bytes", std::to_string(whole.peakMemory));
  RecordProperty("processor_seconds", std::to_string(whole.processorSeconds));
}

INSTANTIATE_TEST_SUITE_P(Files, GrowingDrillFile,
                         testing::Range(std::size_t{0}, growingFiles().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           std::string name = growingFiles().at(info.param).label;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               c = '_';
                             }
                           }
                           return name;
                         });

// Random bytes of every value but the end-of-file byte: the run may fail on a line that looks like
// a tool or a hole line, or convert what it can read; either way it ends as the system says.
TEST_F(HostileFile, BinaryGarbageEndsOnAFailureScreenOrWithACompleteFile) {
  const std::string messages[] = {std::string(kUnexpectedMessage),
                                  "The specified file does not exist.",
                                  "You should probably format the diskette.",
                                  "The file name you specified was not correct.",
                                  "The drive you named is unavailable.",
                                  "The drive was not ready. Check the drive!"};
  const fs::path empty = place("empty");
  std::ofstream(empty / "BOARD.DRL", std::ios::binary) << "M30\r\n";
  ASSERT_TRUE(runOn(empty, "").end.exitedWithZero());
  const std::string emptyOutput = readBytes(empty / "BOARD.PDF");
  // The closing lines that end every PDIF file.
  const std::string closing =
      emptyOutput.substr(emptyOutput.rfind("\r\n}", emptyOutput.size() - 8));

  constexpr std::size_t kGarbageSize = (std::size_t{4} << 20) / kSizeDivisor;
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const fs::path where = place("garbage-" + std::to_string(seed));
    std::mt19937 random(seed);
    std::string garbage(kGarbageSize, '\0');
    for (char& c : garbage) {
      // Byte 26 would end the file within its first few hundred bytes.
      do {
        c = static_cast<char>(random() & 0xff);
      } while (c == 26);
    }
    std::ofstream(where / "BOARD.DRL", std::ios::binary) << garbage;
    const MeasuredRun run = runOn(where, "");
    EXPECT_TRUE(run.end.exitedWithZero()) << run.end.describe();
    EXPECT_LT(run.peakMemory,
              kLineMultiple * static_cast<std::int64_t>(kGarbageSize) + kMemoryAllowance);
    const std::string output = readBytes(where / "BOARD.PDF");
    RecordProperty("seed_" + std::to_string(seed),
                   run.fatalScreen ? run.rows[0] : "complete PDIF file");
    if (run.fatalScreen) {
      EXPECT_NE(std::find(std::begin(messages), std::end(messages), run.rows[0]),
                std::end(messages))
          << screenText(run.rows);
      EXPECT_EQ(run.rows[1], "Cannot continue.");
      EXPECT_TRUE(output.empty() || output.starts_with("{COMPONENT BOARD.DCB\r\n"));
    } else {
      EXPECT_NE(std::find(run.rows.begin(), run.rows.end(), kGenerating), run.rows.end())
          << screenText(run.rows);
      EXPECT_TRUE(output.starts_with("{COMPONENT BOARD.DCB\r\n"));
      EXPECT_TRUE(output.ends_with(closing)) << "the PDIF file lacks its closing lines";
    }
  }
}

// A drill file is read twice from its first line, so it must be a file: a FIFO cannot be read a
// second time and a device may never end. Neither may hang the run.
class SpecialDrillFile : public HostileFile, public testing::WithParamInterface<const char*> {};

TEST_P(SpecialDrillFile, IsRefusedOnTheUnexpectedErrorScreen) {
  const fs::path where = place("run");
  const std::string target = GetParam();
  int fifoWriter = -1;
  if (target.starts_with("fifo")) {
    ASSERT_EQ(::mkfifo((where / "BOARD.DRL").c_str(), 0644), 0) << std::strerror(errno);
  }
  if (target == "fifo with a writer") {
    // Held open for writing through the whole run, with a drill file waiting in it.
    fifoWriter = ::open((where / "BOARD.DRL").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifoWriter, 0) << std::strerror(errno);
    const std::string_view drill = "T01C0.035\r\nX012345Y067890\r\n";
    ASSERT_EQ(::write(fifoWriter, drill.data(), drill.size()), static_cast<ssize_t>(drill.size()));
  } else if (target.starts_with("/")) {
    fs::create_symlink(target, where / "BOARD.DRL");
  }
  const auto before = contentsOf(where);

  PtyTerminal terminal(launchIn(where));
  ASSERT_TRUE(answerQuestions(terminal, answersWithoutDatabase("board")));
  EXPECT_TRUE(waitForFatalScreen(terminal, kUnexpectedMessage));
  EXPECT_TRUE(passStopReport(terminal));
  const ProcessEnd end = pressKeyUntilEnded(terminal);
  EXPECT_TRUE(end.exitedWithZero()) << end.describe();
  EXPECT_EQ(contentsOf(where), before) << "the run left a file behind";
  if (fifoWriter >= 0) {
    ::close(fifoWriter);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialDrillFile,
                         testing::Values("fifo without a writer", "fifo with a writer", "/dev/zero",
                                         "/dev/urandom", "/dev/null"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               c = '_';
                             }
                           }
                           return name;
                         });

}  // namespace
}  // namespace drillpdif::test
