// The rendering and comparison that every whole run relies on: if these go wrong, a run could
// pass on a wrong screen.
#include "console_render.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace drillpdif::test {
namespace {

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within a suite. "a longer console" becomes "a_longer_console", so labels must differ in more
// than punctuation. The cast is needed because isalnum is undefined for negative values.
std::string caseName(std::string_view label) {
  std::string name;
  for (char c : label) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

struct RenderCase {
  const char* label;
  std::string_view bytes;
  std::string_view shown;
};

// In the overwriting case the last write puts "ECHO" over the "type" of "typed text", and the "d
// text" after it remains. In the row erase, column 3 is index 2, so "cdef" goes and "ab" stays.
const RenderCase kRenderCases[] = {
    {"plain lines, CR LF and LF alike", "one\r\ntwo\nthree", "one\ntwo\nthree\n"},
    {"clear and home in either order start a page", "junk\x1b[2J\x1b[HA\x1b[H\x1b[JB",
     "junk\n=== clear screen ===\nA\n=== clear screen ===\nB\n"},
    {"bells of a page follow its clear marker", "\x1b[2J\x1b[1;1H\aMessage\n",
     "=== clear screen ===\n=== bell ===\nMessage\n"},
    {"placed text overwrites and keeps the rest of a longer row",
     "\x1b[4;1HPrompt:        \n\x1b[4;1HPrompt: typed text\n\x1b[4;1HPrompt: ECHO\n",
     "\n\n\nPrompt: ECHOd text\n"},
    {"written blanks stay, unwritten cells before text are blanks", "\x1b[2;5Hx  \n",
     "\n    x  \n"},
    {"rows below the last written one are not shown", "a\n\n\n", "a\n"},
    {"an empty row between two is shown", "a\n\nb\n", "a\n\nb\n"},
    {"erase to the end of the row", "abcdef\x1b[1;3H\x1b[K", "ab\n"},
    {"private modes and colours show nothing", "\x1b[?25l\x1b[1mbold\x1b[0m", "bold\n"},
    {"a character past column 80 wraps",
     std::string_view("0123456789012345678901234567890123456789"
                      "0123456789012345678901234567890123456789"
                      "X"),
     "01234567890123456789012345678901234567890123456789012345678901234567890123456789\nX\n"},
};

// GoogleTest finds this by argument type and uses it when it describes a parameter, so a failure
// shows the label.
void PrintTo(const RenderCase& c, std::ostream* os) {
  *os << c.label;
}

class RenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, ShowsWhatATerminalWouldShow) {
  EXPECT_EQ(renderConsole(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Sequences, RenderTest, testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return caseName(info.param.label); });

// A non-empty difference is only the beginning of the expected report, up to the line number.
struct MatchCase {
  const char* label;
  std::string_view expected;
  std::string_view rendered;
  std::string_view difference;  // empty when they match
};

const MatchCase kMatchCases[] = {
    {"equal", "a\nb\n", "a\nb\n", ""},
    {"any text inside a line", "STOP{{any}}line {{any}}\n", "STOP in x.cpp line 12\n", ""},
    {"any text matches nothing too", "{{any}}BOARD.PDF{{any}}\n", "BOARD.PDF\n", ""},
    {"any text keeps the fixed parts", "{{any}}BOARD.PDF{{any}}\n", "the file is kept\n",
     "first difference at line 1"},
    {"blank lines match none", "a\n{{blank lines}}\nb\n", "a\nb\n", ""},
    {"blank lines match several", "a\n{{blank lines}}\nb\n", "a\n\n   \nb\n", ""},
    {"a missing trailing blank is a difference", "Scale Factor = 1 \n", "Scale Factor = 1\n",
     "first difference at line 1"},
    {"a shorter console", "a\nb\n", "a\n", "first difference at line 2"},
    {"a longer console", "a\n", "a\nb\n", "first difference at line 2"},
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.label;
}

class MatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, ReportsTheFirstDifference) {
  const std::string difference = firstConsoleDifference(GetParam().expected, GetParam().rendered);
  if (GetParam().difference.empty()) {
    EXPECT_EQ(difference, "");
  } else {
    // The report goes on with the expected and actual lines, which the table does not spell out.
    EXPECT_TRUE(difference.starts_with(GetParam().difference)) << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(Transcripts, MatchTest, testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return caseName(info.param.label); });

// The 80 x 25 view: what the terminal shows at the end, with the cursor and every bell.
TEST(ScreenView, ShowsTheLastTwentyFiveRowsWithTheCursorAndEveryBell) {
  std::string lines;
  for (int line = 1; line <= 30; ++line) {
    lines += "line " + std::to_string(line) + "\n";
  }
  const Screen scrolled = screenOf(lines + "\x1b[1;1Htop");
  EXPECT_EQ(scrolled.row(1), "tope 7") << scrolled.dump();  // "line 7", its start overwritten
  EXPECT_EQ(scrolled.row(24), "line 30");
  EXPECT_EQ(scrolled.cursor(), (CursorPosition{1, 4}));

  // The cursor is held at column 80 while the wrap waits; an early wrap would report row 2, column
  // 1.
  const Screen wrapped = screenOf(std::string(80, 'w'));
  EXPECT_EQ(wrapped.row(1), std::string(80, 'w'));
  EXPECT_EQ(wrapped.row(2), "") << "the wrap waits for the next character";
  EXPECT_EQ(wrapped.cursor(), (CursorPosition{1, 80}));

  // Position 99;99 is clamped to row 25, column 80, so the x lands in the last cell before the
  // clear removes it. One bell sounds on each side of the clear, and view() counts both.
  const Screen placed = screenOf("\x1b[99;99Hx\a\x1b[2J\x1b[H\ay");
  EXPECT_EQ(placed.row(25), "") << "the clear empties the screen";
  EXPECT_EQ(placed.row(1), "y");
  EXPECT_EQ(placed.rows[0].size(), 80u);
  EXPECT_EQ(placed.bells, 2) << "bells count over every page";
}

TEST(ScreenView, BytesFedInPiecesShowAsFedAtOnce) {
  const std::string bytes = "\x1b[2J\x1b[4;1HPrompt: \x1b[Kanswer\r\n\aend";
  const Screen whole = screenOf(bytes);
  // The cuts run from 0 to the full length, so one piece is empty at either end and the others
  // split every escape sequence at each of its bytes. That exercises the bytes held back between
  // two calls of feed().
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    ConsoleRenderer renderer;
    renderer.feed(bytes.substr(0, cut));
    renderer.feed(bytes.substr(cut));
    const Screen pieces = renderer.view();
    EXPECT_EQ(pieces.rows, whole.rows) << "cut at " << cut;
    EXPECT_EQ(pieces.cursor(), whole.cursor()) << "cut at " << cut;
    // The pages are compared as well, because the view shows neither the clear marker nor which
    // page a bell belongs to.
    EXPECT_EQ(renderer.pages(), renderConsole(bytes)) << "cut at " << cut;
  }
}

TEST(FileDifference, NamesTheLineAndShowsLineEnds) {
  EXPECT_EQ(firstFileDifference("a\r\nb\r\n", "a\r\nb\r\n"), "");
  EXPECT_EQ(firstFileDifference("a\r\nb\r\n", "a\r\nb\n"),
            "first difference at line 2\n  expected: b\\r\\n\n  actual:   b\\n");
  EXPECT_EQ(firstFileDifference("a\r\nb\r\n", "a\r\n"),
            "first difference at line 2\n  expected: b\\r\\n\n  actual:   (the file ends here)");
}

}  // namespace
}  // namespace drillpdif::test
