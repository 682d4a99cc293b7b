// The number format of a drill file's coordinates: unit, zero mode and digits, each with where it
// came from. The tool scan gathers what the file states and what its numbers and tool sizes show,
// and takes what the file leaves open from a side file beside it or from the command line; the
// hole pass reads every coordinate by the format made from that.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "drill/drill_line.h"

namespace drillpdif {

enum class DrillUnit { Inch, Metric };

// The keywords name the zeros that are kept. TrailingKept (TZ) numbers are right-aligned: the
// last d digits are the decimals. LeadingKept (LZ) numbers are left-aligned: the first i digits
// are the integer part.
enum class ZeroMode { TrailingKept, LeadingKept };

// Where a part of the format came from, from the weakest to the strongest. FormatOneCode is M70,
// inch in a file that states FMAT,1.
enum class FormatSource {
  Assumed,
  Numbers,
  ToolSizes,
  SideFile,
  CommandLine,
  Comment,
  UnitCode,
  FormatOneCode,
  Header
};

// The file that some writers put beside the drill file to hold its format; its name is matched
// without regard to case.
inline constexpr std::string_view kSideFileName = "nc_param.txt";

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
  FormatSource incrementalFrom = FormatSource::Assumed;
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
  bool formatOne = false;          // FMAT,1: M70 is then inch
  bool inchCodeFirst = false;      // M70 came before any M71 or M72
  bool incrementalStated = false;  // ICI,ON or ICI,OFF
  bool statedIncremental = false;
  // The one shape of every tool line's diameter (000.40000: 3 and 5); 0 before the first, -1
  // once two differ or one is not zero-padded.
  int toolSizeIntegerDigits = 0;
  int toolSizeDecimalDigits = 0;
  NumberShapes numbers;
};

// Parts of the format given from outside the drill file, each where it is given: by the side
// file beside it, or by --format on the command line. A command-line format stands for every
// source after it, the side file, the tool sizes and the guesses: a part it leaves out takes the
// default (2.4 in inches, 3.3 in millimetres; trailing zeros kept).
struct OutsideFormat {
  FormatSource from = FormatSource::SideFile;  // SideFile or CommandLine
  std::optional<DrillUnit> unit;
  std::optional<ZeroMode> zeros;
  bool digitsGiven = false;
  int integerDigits = 0;
  int decimalDigits = 0;
  std::optional<bool> incremental;
};

// A line that is neither a tool line nor a hole line: INCH/METRIC with ,LZ ,TZ and a digit
// pattern such as ,000.000; M71 (metric) and M72 (inch); FILE_FORMAT=2:5, FORMAT={2:4/.../inch/...}
// and "Format : 3.3 / ... / MM" comments. The first statement of each kind counts.
void noteFormatLine(FormatClues& clues, std::string_view line);
// The text after a tool line's C, up to the first character that is neither digit nor point:
// whether every diameter is written in one zero-padded shape, of two or more integer digits.
void noteToolSize(FormatClues& clues, std::string_view diameterText);
// The numbers after each X and Y of a hole, repeat or slot line, and whether it holds G85.
void noteHoleNumbers(FormatClues& clues, std::string_view line);
// The same for a hole line as the reader hands it out. Once a point has been seen, a line of up
// to 31 bytes whose every number has its point shows nothing new and is passed over at once.
void noteHoleNumbers(FormatClues& clues, PaddedLine line);
// The format from the clues: each part as the file states it, else as given from outside, else
// the digits of the tool sizes, else the guesses, else the usual defaults.
DrillFormat formatFromClues(const FormatClues& clues,
                            const std::optional<OutsideFormat>& outside = std::nullopt);
// The side file's lines of KEY and value (blanks or tabs between, either in any case):
// INTEGER-PLACES n and DECIMAL-PLACES n (digits only when both are read), OUTPUT-UNITS
// ENGLISH|METRIC, SUPPRESS-LEAD-ZEROES and SUPPRESS-TRAIL-ZEROES YES|NO, COORDINATES
// ABSOLUTE|INCREMENTAL. The first value that reads counts; other lines give nothing.
OutsideFormat sideFileFormat(std::string_view text);
// The console line that says how coordinates are read, as "Coordinates: metric 3.3, trailing
// zeros kept (file header)"; empty when the file reads as ten-thousandths of an inch.
std::string coordinatesLine(const DrillFormat& format);
// The same line for every format, ten-thousandths of an inch included.
std::string formatLine(const DrillFormat& format);

}  // namespace drillpdif
