/*
 * Pins the text that writeDrillTable produces, as exact strings. Each test fills a ToolTable from
 * a short tool list, has the table written into a string in memory and checks the result: whole
 * tables byte for byte, then the size column alone, then the order and spacing of the tool rows.
 * The expected strings include the CR LF endings and the padding blanks, so a change in spacing
 * fails as surely as a change in a number.
 */
#include "pdif/drill_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace drillpdif {
namespace {

// Lines written one per source line, each given the CR LF that every PDIF line ends in.
std::string crlf(std::string_view lines) {
  std::string text;
  for (const char c : lines) {
    // The CR goes in ahead of each LF, so a text that already held CR LF would come out with CR CR
    // LF.
    if (c == '\n') {
      text += '\r';
    }
    text += c;
  }
  return text;
}

struct DefinedTool {
  int tool;
  float diameterMils;
  float holeCount;
};

// Each entry lands in the row whose index is its tool number, so list order is lost, a repeated
// tool keeps its last entry, and 0 is a usable index.
ToolTable toolsOf(const std::vector<DefinedTool>& defined) {
  ToolTable tools{};
  for (const DefinedTool& d : defined) {
    ToolRow& row = tools[static_cast<std::size_t>(d.tool)];
    // Exactly 1 is what writeDrillTable tests for before it prints a row.
    row.defined = 1;
    row.diameterMils = d.diameterMils;
    row.holeCount = d.holeCount;
  }
  return tools;
}

std::string drillTable(const DrillTablePlacement& placement, const ToolTable& tools) {
  // Declared before the output attached to it, so it is destroyed after it.
  std::string memory;
  PdifOutput out;
  attachPdifMemory(out, memory);
  writeDrillTable(out, placement, tools);
  closePdifOutput(out);
  return memory;
}

TEST(DrillTable, WholeTablesByteForByte) {
  struct Case {
    const char* label;
    DrillTablePlacement placement;
    std::vector<DefinedTool> tools;
    const char* expected;
  };
  // Positions are floored after scaling: 0.01f lies just below 0.01, so column 200 lands on 1 and
  // the right edge on 21. The blanks in the last line come from 14-column zones: "{L 0 0 " has 7
  // characters and is filled up to 14, while "{L 1000 5000 " has 13 and gets one more.
  const Case cases[] = {
      {"two tools at the origin, scale 1",
       {0, 0, 1.0f},
       {{1, 35, 120}, {2, 125, 4}},
       R"([Ly "DRLTAB"]
[Ls "SOLID"][Wd 12]
[Ts 100][Tj "CC"][Tr 0][Tm "N"]
{T "NP" 2100 -100}
{T "QTY" 1800 -100}
{T "TOL" 1300 -100}
{T "SIZE" 700 -100}
{T "TOOL" 200 -100}
[Wd 0]
{L 0 -200 2200 -200}
{T "X" 2100 -300}
{T "1" 200 -300}
{T "120" 1800 -300}
{T ".035" 700 -300}
{T "+/-.003" 1300 -300}
{L 0 -400 2200 -400}
{T "X" 2100 -500}
{T "2" 200 -500}
{T "4" 1800 -500}
{T ".125" 700 -500}
{T "+/-.003" 1300 -500}
{L 400 0 400 -600}
{L 1000 0 1000 -600}
{L 1600 0 1600 -600}
{L 2000 0 2000 -600}
{L 0 0        0 -600 2200   -600 2200 0 0 0}
)"},
      {"no defined tool: header, separators and border only",
       {0, 0, 1.0f},
       {},
       R"([Ly "DRLTAB"]
[Ls "SOLID"][Wd 12]
[Ts 100][Tj "CC"][Tr 0][Tm "N"]
{T "NP" 2100 -100}
{T "QTY" 1800 -100}
{T "TOL" 1300 -100}
{T "SIZE" 700 -100}
{T "TOOL" 200 -100}
[Wd 0]
{L 400 0 400 -200}
{L 1000 0 1000 -200}
{L 1600 0 1600 -200}
{L 2000 0 2000 -200}
{L 0 0        0 -200 2200   -200 2200 0 0 0}
)"},
      {"scale 0.5 at 1000,5000: the border pieces get 1 and 13 zone blanks",
       {1000, 5000, 0.5f},
       {{1, 35, 120}, {2, 125, 4}},
       R"([Ly "DRLTAB"]
[Ls "SOLID"][Wd 12]
[Ts 50][Tj "CC"][Tr 0][Tm "N"]
{T "NP" 2050 4950}
{T "QTY" 1900 4950}
{T "TOL" 1650 4950}
{T "SIZE" 1350 4950}
{T "TOOL" 1100 4950}
[Wd 0]
{L 1000 4900 2100 4900}
{T "X" 2050 4850}
{T "1" 1100 4850}
{T "120" 1900 4850}
{T ".035" 1350 4850}
{T "+/-.003" 1650 4850}
{L 1000 4800 2100 4800}
{T "X" 2050 4750}
{T "2" 1100 4750}
{T "4" 1900 4750}
{T ".125" 1350 4750}
{T "+/-.003" 1650 4750}
{L 1200 5000 1200 4700}
{L 1500 5000 1500 4700}
{L 1800 5000 1800 4700}
{L 2000 5000 2000 4700}
{L 1000 5000  1000 4700 2100              4700 2100 5000 1000 5000}
)"},
      {"scale typed as 1.3 floors the extended product: 129, not 130",
       {0, 0, 1.3f},
       {{1, 35, 120}},
       R"([Ly "DRLTAB"]
[Ls "SOLID"][Wd 12]
[Ts 129][Tj "CC"][Tr 0][Tm "N"]
{T "NP" 2729 -129}
{T "QTY" 2339 -129}
{T "TOL" 1689 -129}
{T "SIZE" 909 -129}
{T "TOOL" 259 -129}
[Wd 0]
{L 0 -258 2859 -258}
{T "X" 2729 -387}
{T "1" 259 -387}
{T "120" 2339 -387}
{T ".035" 909 -387}
{T "+/-.003" 1689 -387}
{L 519 0 519 -516}
{L 1299 0 1299 -516}
{L 2079 0 2079 -516}
{L 2599 0 2599 -516}
{L 0 0        0 -516 2859   -516 2859 0 0 0}
)"},
      {"scale 0.01: row height 0, everything on the origin's y",
       {0, 0, 0.01f},
       {{1, 35, 120}},
       R"([Ly "DRLTAB"]
[Ls "SOLID"][Wd 12]
[Ts 0][Tj "CC"][Tr 0][Tm "N"]
{T "NP" 20 0}
{T "QTY" 17 0}
{T "TOL" 12 0}
{T "SIZE" 6 0}
{T "TOOL" 1 0}
[Wd 0]
{L 0 0 21 0}
{T "X" 20 0}
{T "1" 1 0}
{T "120" 17 0}
{T ".035" 6 0}
{T "+/-.003" 12 0}
{L 3 0 3 0}
{L 9 0 9 0}
{L 15 0 15 0}
{L 19 0 19 0}
{L 0 0        0 0 21        0 21 0 0 0}
)"},
      {"negative origin keeps its sign",
       {-250, -100, 1.0f},
       {{7, 40, 3}},
       R"([Ly "DRLTAB"]
[Ls "SOLID"][Wd 12]
[Ts 100][Tj "CC"][Tr 0][Tm "N"]
{T "NP" 1850 -200}
{T "QTY" 1550 -200}
{T "TOL" 1050 -200}
{T "SIZE" 450 -200}
{T "TOOL" -50 -200}
[Wd 0]
{L -250 -300 1950 -300}
{T "X" 1850 -400}
{T "7" -50 -400}
{T "3" 1550 -400}
{T ".040" 450 -400}
{T "+/-.003" 1050 -400}
{L 150 -100 150 -500}
{L 750 -100 750 -500}
{L 1350 -100 1350 -500}
{L 1750 -100 1750 -500}
{L -250 -100  -250 -500 1950              -500 1950 -100 -250 -100}
)"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since EXPECT_EQ lets the loop carry on.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(drillTable(c.placement, toolsOf(c.tools)), crlf(c.expected));
  }
}

TEST(DrillTable, SizeTextIsInchesWithThreeDecimals) {
  struct Case {
    const char* label;
    float diameterMils;
    const char* size;
  };
  // The text is cut, not rounded: 12345 mils is 12.345 inches and keeps five characters, 12.34.
  // For 40 mils, .04 is padded with zeros first and then cut to .040. At 1e10 mils the inches need
  // eight digits, so the number text switches to exponent form.
  const Case cases[] = {
      {"below an inch", 35, ".035"},
      {"trailing zero restored", 40, ".040"},
      {"three digits", 125, ".125"},
      {"one mil", 1, ".001"},
      {"inches and a fraction", 1250, "1.250"},
      {"half inches", 1500, "1.500"},
      {"two whole digits keep five characters", 12345, "12.34"},
      {"whole inch", 1000, "1.000"},
      {"no diameter", 0, "0.000"},
      {"whole inches, two digits", 12000, "12.000"},
      {"exponent form stands as it is", 1e10f, "1E+07"},
      {"exponent form is not cut", 2.5e10f, "2.5E+07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string table = drillTable({0, 0, 1.0f}, toolsOf({{1, c.diameterMils, 1}}));
    // The first tool's texts stand at y -300: header at -100, rule at -200. The line ends on both
    // sides make the whole record match, not a part of it.
    const std::string expected = std::string("\r\n{T \"") + c.size + "\" 700 -300}\r\n";
    EXPECT_NE(table.find(expected), std::string::npos) << table;
  }
}

// Tool 0 is marked as defined but gets no row, because the table starts at tool 1.
TEST(DrillTable, DefinedToolsAscendWithoutRowsForGaps) {
  ToolTable tools = toolsOf({{500, 50, 1}, {250, 20, 1}, {3, 30, 2}, {7, 70, 5}, {0, 10, 9}});
  tools[9].holeCount = 4;  // holes under a tool that no tool line named: no row
  const std::string table = drillTable({0, 0, 1.0f}, tools);
  // The tool number texts in the tool column, with their y.
  const std::regex toolText("\\{T \"([0-9]+)\" 200 (-?[0-9]+)\\}\r\n");
  // Digits at x 200 occur only in tool rows; the header's text there is TOOL.
  std::vector<std::string> rows;
  for (auto match = std::sregex_iterator(table.begin(), table.end(), toolText);
       match != std::sregex_iterator(); ++match) {
    rows.push_back((*match)[1].str() + " at " + (*match)[2].str());
  }
  // Each tool takes two steps of 100, one for its rule and one for its texts.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"3 at -300", "7 at -500", "250 at -700", "500 at -900"}));
  // Four tools end at -900, and one more step gives the bottom edge, -1000. The border must also
  // be the last record.
  EXPECT_TRUE(table.ends_with("{L 0 0        0 -1000 2200  -1000 2200 0 0 0}\r\n")) << table;
}

}  // namespace
}  // namespace drillpdif
