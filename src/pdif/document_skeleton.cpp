#include "pdif/document_skeleton.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "pdif/number_text.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

constexpr int kHeadRowCount = 11;
constexpr int kLayerRowCount = 16;
constexpr int kBodyOpenRowCount = 29;
constexpr int kClosingRowCount = 12;
constexpr int kMonthCount = 12;
constexpr int kTimeStampRow = 8;
constexpr int kSecondsPerDay = 24 * 60 * 60;

// The built-in texts. Rows count from 1 as the tables below do; index 0 is never used.
constexpr std::array<std::string_view, kHeadRowCount + 1> kHeadRowTexts = {
    "",
    "",
    "",
    "{ENVIRONMENT",
    "{PDIFvrev 4.00}",
    "{Program \"PDIF-OUT Version 5.10\"}",
    "{DBtype \"PC-Board\"}",
    "{DBvrev 1.04}",
    "",  // the {DBtime line, made by buildTimeStamp
    "{DBunit \"MIL\"}",
    "{DBgrid 1}",
    "{Lyrstr",  // the layer list; the per-tool entries follow
};

constexpr std::array<std::string_view, kLayerRowCount + 1> kLayerRowTexts = {
    "",
    "\"$$NULL\" 0}",  // closes {Lyrstr
    "{Lyrphid 23 23 23 24 24 24 25 25 25 26 26 26 29 30 126 30 29 126 ",
    "31 32 126 32 31 126 33 34 126 34 33 126 35 36 126 36 35 126 37 38 126 ",
    "38 37 126 39 40 126 40 39 126 41 42 126 42 41 126 43 44 126 44 43 126}",
    "{Ssymtbl 0 -1 126 126}",
    "{PCLR 100}",
    "{PSIZ 64}",
    "{Polyap 8}",
    "{ROTP 0}",
    "}",  // closes {ENVIRONMENT
    "",
    "{USER",
    "{VIEW",
    "{Mode DETL}",
    "{Vw 381 56 4}",
    "{Lv 1 ",  // the visible layer list stays open for the per-tool entries
};

constexpr std::array<std::string_view, kBodyOpenRowCount + 1> kBodyOpenRowTexts = {
    "",
    "}",  // closes {Lv
    "{Gs 25 25}",
    "{RCTL 0 20 0}",
    "}",
    "}",
    "",
    "{DISPLAY",
    "",
    "[Ls \"SOLID\"][Wd 12]",
    "[Ts 80][Tj \"LB\"][Tr 0][Tm \"N\"]",
    "}",
    "",
    "{SYMBOL",
    "{PIN_DEF",
    "}",
    "",
    "{PIC",
    "}",
    "",
    "{ATR",
    "{IN",
    "{Org 0 0}",
    "{Ty 255}",
    "}",
    "}",
    "}",
    "",
    "{DETAIL",
    "{ANNOTATE",  // the hole records and the drill table go in here
};

constexpr std::array<std::string_view, kClosingRowCount + 1> kClosingRowTexts = {
    "",
    "}",  // closes {ANNOTATE
    "",  "{NET_DEF", "}", "", "{PAD_STACK", "}", "", "{SUBCOMP", "}",
    "}",  // closes {DETAIL
    "}",  // closes {COMPONENT
};

constexpr std::array<std::string_view, kMonthCount + 1> kMonthNameTexts = {
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

// The template tables, filled once at start-up; only row 8 of headRows changes later.
std::array<std::string, kHeadRowCount + 1> headRows;
std::array<std::string, kLayerRowCount + 1> layerRows;
std::array<std::string, kBodyOpenRowCount + 1> bodyOpenRows;
std::array<std::string, kClosingRowCount + 1> closingRows;
std::array<std::string, kMonthCount + 1> monthNames;

template <std::size_t N>
void fillRows(std::array<std::string, N>& rows, const std::array<std::string_view, N>& texts) {
  for (std::size_t row = 1; row < N; ++row) {
    rows[row] = texts[row];
  }
}

template <std::size_t N>
void writeRows(PdifOutput& out, const std::array<std::string, N>& rows) {
  for (std::size_t row = 1; row < N; ++row) {
    writeLine(out, {rows[row]});
  }
}

std::string twoDigits(int value) {
  // Appended rather than "0" + text: GCC 12 at -O3 warns falsely (-Wrestrict) on that insert.
  std::string text(value < 10 ? 1 : 0, '0');
  text += std::to_string(value);
  return text;
}

// "Sep. 7, 1998": every month name gets its full stop, May too; the day has no leading zero.
std::string dateText(const platform::LocalTime& time) {
  if (time.month < 1 || time.month > kMonthCount) {
    raiseFailure(Condition::SubscriptOutOfRange);
  }
  std::string year = std::to_string(time.year);
  year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
  return monthNames[static_cast<std::size_t>(time.month)] + ". " + std::to_string(time.day) + ", " +
         year;
}

// "3:05 p.m.": the time to the nearest second, then hours 12 to 23 written as 0 to 11 p.m.
// Rounding up from 23:59:59.5 starts the next day at 0:00 a.m.; the date was read before it.
std::string timeText(const platform::LocalTime& time) {
  const double wholeSecond = std::floor(time.second);
  const int second = static_cast<int>(wholeSecond) + (time.second - wholeSecond >= 0.5 ? 1 : 0);
  const int dayTime = (time.hour * 3600 + time.minute * 60 + second) % kSecondsPerDay;
  int hour = dayTime / 3600;
  const int minute = dayTime / 60 % 60;
  std::string_view half = "a.m.";
  if (hour > 11) {
    hour -= 12;
    half = "p.m.";
  }
  return trimmedNumberText(static_cast<float>(hour)) + ":" + twoDigits(minute) + " " +
         std::string(half);
}

void writeToolEntries(PdifOutput& out, const ToolTable& tools, std::string ToolRow::*entry) {
  for (int tool = 1; tool <= kMaxToolNumber; ++tool) {
    const ToolRow& row = tools[static_cast<std::size_t>(tool)];
    if (row.defined == 1) {
      writeLine(out, {row.*entry});
    }
  }
}

}  // namespace

void fillTemplateRows() {
  fillRows(headRows, kHeadRowTexts);
  fillRows(layerRows, kLayerRowTexts);
  fillRows(bodyOpenRows, kBodyOpenRowTexts);
  fillRows(closingRows, kClosingRowTexts);
  fillRows(monthNames, kMonthNameTexts);
}

std::string timeStampLine(const platform::LocalTime& time) {
  constexpr std::string_view kGap = "         ";  // nine blanks after the date and the time
  return "{DBtime \"" + dateText(time) + std::string(kGap) + timeText(time) + std::string(kGap) +
         "\"}";
}

void buildTimeStamp() {
  headRows[kTimeStampRow] = timeStampLine(platform::readLocalTime());
}

void writeDocumentHead(PdifOutput& out, std::string_view outputFileName, MarkMode markMode,
                       const ToolTable& tools) {
  printItem(">>Generating .PDF file<<", ItemEnd::LineEnd);
  // The component is the board database that the converter makes: NAME.PDF becomes NAME.DCB.
  if (outputFileName.size() < 3) {
    raiseFailure(Condition::IllegalFunctionCall);
  }
  const std::string componentName =
      std::string(outputFileName.substr(0, outputFileName.size() - 3)) + "DCB";
  writeLine(out, {"{COMPONENT ", componentName});
  writeRows(out, headRows);
  // {Lyrstr entries: one per defined tool, then the label layer and the drill table layer.
  writeToolEntries(out, tools, &ToolRow::layerListEntry);
  if (drawsLabels(markMode)) {
    writeLine(out, {"\"XCTTAB\" 3 "});
  }
  writeLine(out, {"\"DRLTAB\" 1 "});
  writeRows(out, layerRows);
  // {Lv entries, in step with the {Lyrstr entries above.
  writeToolEntries(out, tools, &ToolRow::lvEntry);
  if (drawsLabels(markMode)) {
    writeLine(out, {"2 "});
  }
  writeLine(out, {"2 "});
  writeRows(out, bodyOpenRows);
}

void writeDocumentTail(PdifOutput& out) {
  writeRows(out, closingRows);
  closePdifOutput(out);
}

}  // namespace drillpdif
