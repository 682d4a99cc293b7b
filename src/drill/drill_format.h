// The number format of a drill file's coordinates: unit, zero mode and digits, each with where it
// came from. The tool scan gathers what the file states and what its numbers show; the hole pass
// reads every coordinate by the format made from that.
#pragma once

#include <string>
#include <string_view>

#include "drill/drill_line.h"

namespace drillpdif {

enum class DrillUnit { Inch, Metric };

// The keywords name the zeros that are kept. TrailingKept (TZ) numbers are right-aligned: the
// last d digits are the decimals. LeadingKept (LZ) numbers are left-aligned: the first i digits
// are the integer part.
enum class ZeroMode { TrailingKept, LeadingKept };

// Where a part of the format came from, from the weakest to the strongest.
enum class FormatSource { Assumed, Numbers, Comment, UnitCode, Header };

struct DrillFormat {
  DrillUnit unit = DrillUnit::Inch;
  FormatSource unitFrom = FormatSource::Assumed;
  int integerDigits = 2;
  int decimalDigits = 4;
  FormatSource digitsFrom = FormatSource::Assumed;
  ZeroMode zeros = ZeroMode::TrailingKept;
  FormatSource zerosFrom = FormatSource::Assumed;
  bool decimalPoints = false;  // some coordinate is written with a point, read as written
  // Numbers are decimal: every one has a point, or a comment says so (then a number without
  // a point is whole units, for such writers drop ".0").
  bool decimal = false;
  bool slots = false;  // some hole line holds a G85 slot
  // Coordinates are increments from the point before (ICI,ON in the header, or a side file)
  // from the first line on; G91 and G90 in the body switch it.
  bool incremental = false;
  // The file holds a route, an arc, G91, G93 or a pattern, or its coordinates are increments: it
  // is read by the drill program, never by the plain rule.
  bool program = false;
  // Every coordinate reads to the value that the plain rule of the hole records gives (drop the
  // last digit of ten-thousandths of an inch): the file converts exactly as such a file always
  // has, and nothing about its format is shown.
  bool readsAsTenThousandths = true;
};

// The shapes of the coordinate numbers seen: what the zero mode and digits are guessed from.
struct NumberShapes {
  int zeroLedLength = 0;  // digits of the numbers of two or more digits that begin with 0; -1 mixed
  int length = 0;         // digits of every number without a point; -1 when they differ
  bool anyPoint = false;
  bool anyWithoutPoint = false;
  bool anySlot = false;
};

// What the file states about its format, as the tool scan meets it.
struct FormatClues {
  bool unitStated = false;  // INCH or METRIC line
  DrillUnit statedUnit = DrillUnit::Inch;
  bool unitCodeSeen = false;  // M71 or M72
  DrillUnit unitCodeUnit = DrillUnit::Inch;
  bool commentUnitSeen = false;
  DrillUnit commentUnit = DrillUnit::Inch;
  bool zerosStated = false;
  ZeroMode statedZeros = ZeroMode::TrailingKept;
  bool decimalStated = false;  // a comment names the format "decimal" or "-:-"
  bool headerDigits = false;
  bool commentDigits = false;
  int integerDigits = 0;
  int decimalDigits = 0;
  NumberShapes numbers;
};

// A line that is neither a tool line nor a hole line: INCH/METRIC with ,LZ ,TZ and a digit
// pattern such as ,000.000; M71 (metric) and M72 (inch); FILE_FORMAT=2:5, FORMAT={2:4/.../inch/...}
// and "Format : 3.3 / ... / MM" comments. The first statement of each kind counts.
void noteFormatLine(FormatClues& clues, std::string_view line);
// The numbers after each X and Y of a hole, repeat or slot line, and whether it holds G85.
void noteHoleNumbers(FormatClues& clues, std::string_view line);
// The same for a hole line as the reader hands it out. Once a point has been seen, a line of up
// to 31 bytes whose every number has its point shows nothing new and is passed over at once.
void noteHoleNumbers(FormatClues& clues, PaddedLine line);
// The format from the clues: stated parts first, then the guesses, then the usual defaults.
DrillFormat formatFromClues(const FormatClues& clues);
// The console line that says how coordinates are read, as "Coordinates: metric 3.3, trailing
// zeros kept (file header)"; empty when the file reads as ten-thousandths of an inch.
std::string coordinatesLine(const DrillFormat& format);
// The same line for every format, ten-thousandths of an inch included.
std::string formatLine(const DrillFormat& format);

}  // namespace drillpdif
