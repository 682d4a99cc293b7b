#include "drill/drill_format.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace drillpdif {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

bool sameWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upper(text[i]) != word[i]) {
      return false;
    }
  }
  return true;
}

std::size_t findWord(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (sameWord(text.substr(at, word.size()), word)) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Digit counts above this are no format that a drill file means.
constexpr int kMostDigits = 9;

// A header digit pattern such as 000.000: the zeros before and after the point.
bool readDigitPattern(std::string_view field, int& integerDigits, int& decimalDigits) {
  const std::size_t point = field.find('.');
  if (point == std::string_view::npos || field.find_first_not_of("0.") != std::string_view::npos ||
      field.find('.', point + 1) != std::string_view::npos) {
    return false;
  }
  integerDigits = static_cast<int>(point);
  decimalDigits = static_cast<int>(field.size() - point - 1);
  return integerDigits <= kMostDigits && decimalDigits <= kMostDigits &&
         integerDigits + decimalDigits > 0;
}

// INCH or METRIC, then fields after commas: LZ, TZ, a digit pattern.
void noteUnitLine(FormatClues& clues, DrillUnit unit, std::string_view rest) {
  if (!rest.empty() && rest.front() != ',') {
    return;  // a word that only begins like the keyword
  }
  if (!clues.unitStated) {
    clues.unitStated = true;
    clues.statedUnit = unit;
  }
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the comma
    const std::size_t comma = rest.find(',');
    const std::string_view field = trimmed(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma);
    int integerDigits = 0;
    int decimalDigits = 0;
    if ((field == "LZ" || field == "TZ") && !clues.zerosStated) {
      clues.zerosStated = true;
      clues.statedZeros = field == "LZ" ? ZeroMode::LeadingKept : ZeroMode::TrailingKept;
    } else if (!clues.headerDigits && readDigitPattern(field, integerDigits, decimalDigits)) {
      clues.headerDigits = true;
      clues.integerDigits = integerDigits;
      clues.decimalDigits = decimalDigits;
    }
  }
}

int readDigits(std::string_view& text) {
  int value = 0;
  std::size_t count = 0;
  while (count < text.size() && isDigit(text[count]) && count < 3) {
    value = value * 10 + (text[count] - '0');
    ++count;
  }
  text.remove_prefix(count);
  return count == 0 ? -1 : value;
}

// A comment that names the format: FILE_FORMAT=2:5, FORMAT={2:4/ absolute / inch / ...},
// Format : 3.3 / Absolute / MM / .... The words about zeros are not read: writers word them
// either way round, and only the header's LZ and TZ are sure.
void noteFormatComment(FormatClues& clues, std::string_view comment) {
  const std::size_t at = findWord(comment, "FORMAT");
  if (at == std::string_view::npos) {
    return;
  }
  std::string_view rest = trimmed(comment.substr(at + 6));
  if (rest.empty() || (rest.front() != '=' && rest.front() != ':')) {
    return;
  }
  rest = trimmed(rest.substr(1));
  if (!rest.empty() && rest.front() == '{') {
    rest.remove_prefix(1);
  }
  if (rest.starts_with("-:-")) {
    clues.decimalStated = true;
  }
  const int integerDigits = readDigits(rest);
  if (integerDigits >= 0 && !rest.empty() && (rest.front() == ':' || rest.front() == '.')) {
    rest.remove_prefix(1);
    const int decimalDigits = readDigits(rest);
    if (decimalDigits >= 0 && integerDigits <= kMostDigits && decimalDigits <= kMostDigits &&
        integerDigits + decimalDigits > 0 && !clues.commentDigits) {
      clues.commentDigits = true;
      if (!clues.headerDigits) {
        clues.integerDigits = integerDigits;
        clues.decimalDigits = decimalDigits;
      }
    }
  }
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    std::string_view word = trimmed(rest.substr(0, slash));
    if (!word.empty() && word.back() == '}') {
      word = trimmed(word.substr(0, word.size() - 1));
    }
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    const bool inch = sameWord(word, "INCH") || sameWord(word, "INCHES");
    const bool metric = sameWord(word, "METRIC") || sameWord(word, "MM");
    clues.decimalStated = clues.decimalStated || sameWord(word, "DECIMAL");
    if ((inch || metric) && !clues.commentUnitSeen) {
      clues.commentUnitSeen = true;
      clues.commentUnit = inch ? DrillUnit::Inch : DrillUnit::Metric;
    }
  }
}

void noteNumber(NumberShapes& shapes, int digits, char firstDigit, bool point) {
  if (point) {
    shapes.anyPoint = true;
    return;
  }
  if (digits == 0) {
    return;
  }
  shapes.anyWithoutPoint = true;
  if (shapes.length == 0) {
    shapes.length = digits;
  } else if (shapes.length != digits) {
    shapes.length = -1;
  }
  if (digits >= 2 && firstDigit == '0') {
    if (shapes.zeroLedLength == 0) {
      shapes.zeroLedLength = digits;
    } else if (shapes.zeroLedLength != digits) {
      shapes.zeroLedLength = -1;
    }
  }
}

std::string sourceText(FormatSource source, DrillUnit unit) {
  switch (source) {
    case FormatSource::Header:
      return "file header";
    case FormatSource::FormatOneCode:
      return "M70";
    case FormatSource::UnitCode:
      return unit == DrillUnit::Metric ? "M71" : "M72";
    case FormatSource::Comment:
      return "comment";
    case FormatSource::CommandLine:
      return "command line";
    case FormatSource::SideFile:
      return std::string(kSideFileName);
    case FormatSource::ToolSizes:
      return "tool sizes";
    case FormatSource::Numbers:
      return "guessed";
    case FormatSource::Assumed:
      break;
  }
  return "unit assumed";
}

// A part that came from elsewhere than the unit, after "digits" or "zeros". Digits and zeros
// never come from a unit code.
std::string laterSourceText(FormatSource source) {
  switch (source) {
    case FormatSource::Header:
      return ": header";
    case FormatSource::Comment:
      return ": comment";
    case FormatSource::CommandLine:
    case FormatSource::SideFile:
    case FormatSource::ToolSizes:
      return ": " + sourceText(source, DrillUnit::Inch);
    case FormatSource::Numbers:
      return ": guessed";
    case FormatSource::FormatOneCode:
    case FormatSource::UnitCode:
    case FormatSource::Assumed:
      break;
  }
  return ": assumed";
}

// A side-file value of places: a whole number of digits that a format can mean.
std::optional<int> placesValue(std::string_view value) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int places = 0;
  for (const char digit : value) {
    places = places * 10 + (digit - '0');
    if (places > kMostDigits) {
      return std::nullopt;
    }
  }
  return places;
}

std::optional<bool> yesOrNo(std::string_view value) {
  if (sameWord(value, "YES")) {
    return true;
  }
  if (sameWord(value, "NO")) {
    return false;
  }
  return std::nullopt;
}

template <typename Value>
void keepFirst(std::optional<Value>& part, std::optional<Value> value) {
  if (!part) {
    part = value;
  }
}

// The zeros that the side file's suppress keys leave: suppressed leading zeros keep the trailing
// ones, suppressed trailing zeros the leading ones, and with neither suppressed every digit is
// written, which the right-aligned reading takes. Both suppressed, or one key alone saying NO,
// says nothing that can be read.
std::optional<ZeroMode> sideFileZeros(std::optional<bool> leadSuppressed,
                                      std::optional<bool> trailSuppressed) {
  const bool lead = leadSuppressed.value_or(false);
  const bool trail = trailSuppressed.value_or(false);
  if (lead && !trail) {
    return ZeroMode::TrailingKept;
  }
  if (trail && !lead) {
    return ZeroMode::LeadingKept;
  }
  if (leadSuppressed == false && trailSuppressed == false) {
    return ZeroMode::TrailingKept;
  }
  return std::nullopt;
}

// The console line stays within 79 columns, so that no terminal wraps it.
constexpr std::size_t kLongestCoordinatesLine = 79;

// A part of the format that came from elsewhere than the unit: "digits", "zeros", "incremental".
struct LaterPart {
  std::string_view name;
  FormatSource from;
};

bool isOutsideSource(FormatSource source) {
  return source == FormatSource::SideFile || source == FormatSource::ToolSizes ||
         source == FormatSource::CommandLine;
}

// The parts with the same source named together, in the order they come: "; digits, zeros:
// nc_param.txt".
std::string mergedParts(const std::vector<LaterPart>& parts) {
  std::string text;
  std::vector<bool> named(parts.size(), false);
  for (std::size_t first = 0; first < parts.size(); ++first) {
    if (named[first]) {
      continue;
    }
    text += "; ";
    text += parts[first].name;
    for (std::size_t other = first + 1; other < parts.size(); ++other) {
      if (!named[other] && parts[other].from == parts[first].from) {
        named[other] = true;
        text += ", ";
        text += parts[other].name;
      }
    }
    text += laterSourceText(parts[first].from);
  }
  return text;
}

// "(file header; digits: guessed)" within room columns. A line too long names the unit's source
// alone, as it always has; but where that would hide a part taken from beside the file, the tool
// sizes or the command line, the sources are named more briefly first, then only those parts,
// then only their one source.
std::string sourcesText(const DrillFormat& format, const std::vector<LaterPart>& later,
                        std::size_t room) {
  const std::string where = sourceText(format.unitFrom, format.unit);
  std::string full = " (" + where;
  for (const LaterPart& part : later) {
    full += std::string("; ") + std::string(part.name) + laterSourceText(part.from);
  }
  full += ")";
  const bool outsidePart = std::any_of(
      later.begin(), later.end(), [](const LaterPart& part) { return isOutsideSource(part.from); });
  if (full.size() <= room || !outsidePart) {
    return full.size() <= room ? full : " (" + where + ")";
  }
  const bool usualWhere =
      format.unitFrom == FormatSource::Header || format.unitFrom == FormatSource::Assumed;
  const std::string shortWhere =
      usualWhere ? (format.unitFrom == FormatSource::Header ? "header" : "assumed") : where;
  const std::string brief = " (" + shortWhere + mergedParts(later) + ")";
  if (brief.size() <= room) {
    return brief;
  }
  std::vector<LaterPart> outside;
  std::copy_if(later.begin(), later.end(), std::back_inserter(outside),
               [](const LaterPart& part) { return isOutsideSource(part.from); });
  const std::string outsideOnly = " (" + mergedParts(outside).substr(2) + ")";
  if (outsideOnly.size() <= room) {
    return outsideOnly;
  }
  const bool oneSource = std::all_of(outside.begin(), outside.end(), [&](const LaterPart& part) {
    return part.from == outside.front().from;
  });
  const std::string sourceOnly = " (" + sourceText(outside.front().from, format.unit) + ")";
  return oneSource && sourceOnly.size() <= room ? sourceOnly : " (" + where + ")";
}

#ifdef __SSE2__
// Bit i of the result stands for byte i of the 16 bytes: whether it is c.
[[gnu::always_inline]] inline unsigned bytesEqual(__m128i bytes, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// The kinds of byte in up to 32 bytes of a line, as masks: bit i stands for byte i.
struct ByteClasses {
  std::uint32_t digits = 0;
  std::uint32_t letters = 0;
  std::uint32_t signs = 0;
  std::uint32_t points = 0;
  std::uint32_t slotCodes = 0;
};

[[gnu::always_inline]] inline void addByteClasses(ByteClasses& classes, const char* at,
                                                  unsigned shift) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const auto digits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets)));
  classes.digits |= digits << shift;
  classes.letters |= (bytesEqual(bytes, 'X') | bytesEqual(bytes, 'Y')) << shift;
  classes.signs |= (bytesEqual(bytes, '+') | bytesEqual(bytes, '-')) << shift;
  classes.points |= bytesEqual(bytes, '.') << shift;
  classes.slotCodes |= bytesEqual(bytes, 'G') << shift;
}
#endif

// True when every number after an X or Y in a line of up to 31 bytes has its point, and no G
// stands there: the digits right after a letter, or after a sign right after one, run up to a
// point.
bool allNumbersPointed(PaddedLine line) {
#ifdef __SSE2__
  constexpr std::size_t kLongest = 31;  // the byte after a run of digits is in the masks too
  if (line.size() > kLongest) {
    return false;
  }
  ByteClasses classes;
  addByteClasses(classes, line.text().data(), 0);
  // Bytes 16 to 31; in a shorter line the piece from its end, whose bits all fall outside it.
  // No branch on the length, which decimal lines vary.
  addByteClasses(classes, line.piece(std::min<std::size_t>(line.size(), 16)).text().data(), 16);
  const std::uint32_t inLine = (std::uint32_t{1} << line.size()) - 1;
  const std::uint32_t digits = classes.digits & inLine;
  const std::uint32_t letters = classes.letters & inLine;
  if ((classes.slotCodes & inLine) != 0) {
    return false;
  }
  const std::uint32_t starts =
      digits & ((letters << 1) | ((classes.signs & inLine & (letters << 1)) << 1));
  // Adding a run's first bit carries through the run to the byte after it.
  const std::uint32_t after = (digits + starts) & ~digits;
  return (after & ~(classes.points & inLine)) == 0;
#else
  static_cast<void>(line);
  return false;
#endif
}

}  // namespace

void noteFormatLine(FormatClues& clues, std::string_view line) {
  if (line.starts_with("INCH")) {
    noteUnitLine(clues, DrillUnit::Inch, line.substr(4));
  } else if (line.starts_with("METRIC")) {
    noteUnitLine(clues, DrillUnit::Metric, line.substr(6));
  } else if ((line.starts_with("M71") || line.starts_with("M72")) &&
             (line.size() == 3 || !isDigit(line[3]))) {
    if (!clues.unitCodeSeen) {
      clues.unitCodeSeen = true;
      clues.unitCodeUnit = line[2] == '1' ? DrillUnit::Metric : DrillUnit::Inch;
    }
  } else if (line.starts_with("M70") && (line.size() == 3 || !isDigit(line[3]))) {
    // Inch in format 1, which the file may state after it.
    clues.inchCodeFirst = clues.inchCodeFirst || !clues.unitCodeSeen;
  } else if (line.starts_with("FMAT,1") && (line.size() == 6 || !isDigit(line[6]))) {
    clues.formatOne = true;
  } else if (line.starts_with("ICI,")) {
    const std::string_view state = trimmed(line.substr(4));
    if ((state == "ON" || state == "OFF") && !clues.incrementalStated) {
      clues.incrementalStated = true;
      clues.statedIncremental = state == "ON";
    }
  } else if (line.starts_with(';')) {
    noteFormatComment(clues, line.substr(1));
  }
}

void noteToolSize(FormatClues& clues, std::string_view diameterText) {
  if (clues.toolSizeIntegerDigits < 0) {
    return;
  }
  std::size_t end = 0;
  while (end < diameterText.size() && (isDigit(diameterText[end]) || diameterText[end] == '.')) {
    ++end;
  }
  const std::string_view size = diameterText.substr(0, end);
  const std::size_t point = size.find('.');
  const bool padded = point != std::string_view::npos && point >= 2 && size.front() == '0' &&
                      size.find('.', point + 1) == std::string_view::npos && point <= kMostDigits &&
                      size.size() - point - 1 <= kMostDigits;
  const int integerDigits = static_cast<int>(point);
  const int decimalDigits = static_cast<int>(size.size() - point - 1);
  if (!padded ||
      (clues.toolSizeIntegerDigits != 0 && (clues.toolSizeIntegerDigits != integerDigits ||
                                            clues.toolSizeDecimalDigits != decimalDigits))) {
    clues.toolSizeIntegerDigits = -1;
    return;
  }
  clues.toolSizeIntegerDigits = integerDigits;
  clues.toolSizeDecimalDigits = decimalDigits;
}

void noteHoleNumbers(FormatClues& clues, std::string_view line) {
  NumberShapes& shapes = clues.numbers;
  const char* at = line.data();
  const char* end = at + line.size();
  while (at != end) {
    const char c = *at++;
    if (c == 'X' || c == 'Y') {
      if (at != end && (*at == '+' || *at == '-')) {
        ++at;
      }
      const char* digitsStart = at;
      while (at != end && isDigit(*at)) {
        ++at;
      }
      const char firstDigit = at != digitsStart ? *digitsStart : '\0';
      const bool point = at != end && *at == '.';
      noteNumber(shapes, static_cast<int>(at - digitsStart), firstDigit, point);
      // The decimals after a point hold no letter to look at.
      if (point) {
        ++at;
        while (at != end && isDigit(*at)) {
          ++at;
        }
      }
    } else if (c == 'G' && end - at >= 2 && at[0] == '8' && at[1] == '5') {
      shapes.anySlot = true;
    }
  }
}

void noteHoleNumbers(FormatClues& clues, PaddedLine line) {
  if (clues.numbers.anyPoint && allNumbersPointed(line)) {
    return;
  }
  noteHoleNumbers(clues, line.text());
}

DrillFormat formatFromClues(const FormatClues& clues, const std::optional<OutsideFormat>& outside) {
  DrillFormat format;
  const OutsideFormat given = outside.value_or(OutsideFormat{});
  // A format on the command line is the user's word for every part the file leaves open.
  const bool givenStandsForGuesses = outside && given.from == FormatSource::CommandLine;
  if (clues.unitStated) {
    format.unit = clues.statedUnit;
    format.unitFrom = FormatSource::Header;
  } else if (clues.formatOne && clues.inchCodeFirst) {
    format.unit = DrillUnit::Inch;
    format.unitFrom = FormatSource::FormatOneCode;
  } else if (clues.unitCodeSeen) {
    format.unit = clues.unitCodeUnit;
    format.unitFrom = FormatSource::UnitCode;
  } else if (clues.commentUnitSeen) {
    format.unit = clues.commentUnit;
    format.unitFrom = FormatSource::Comment;
  } else if (given.unit) {
    format.unit = *given.unit;
    format.unitFrom = given.from;
  }
  const NumberShapes& numbers = clues.numbers;
  const bool metric = format.unit == DrillUnit::Metric;
  if (clues.headerDigits || clues.commentDigits) {
    format.integerDigits = clues.integerDigits;
    format.decimalDigits = clues.decimalDigits;
    format.digitsFrom = clues.headerDigits ? FormatSource::Header : FormatSource::Comment;
  } else if (clues.decimalStated) {
    format.decimalDigits = 0;
    format.digitsFrom = FormatSource::Comment;
  } else if (given.digitsGiven) {
    format.integerDigits = given.integerDigits;
    format.decimalDigits = given.decimalDigits;
    format.digitsFrom = given.from;
  } else if (givenStandsForGuesses) {
    format.integerDigits = metric ? 3 : 2;
    format.decimalDigits = metric ? 3 : 4;
    format.digitsFrom = given.from;
  } else if (clues.toolSizeIntegerDigits > 0) {
    // Writers that pad every tool size write their coordinates with the same digits.
    format.integerDigits = clues.toolSizeIntegerDigits;
    format.decimalDigits = clues.toolSizeDecimalDigits;
    format.digitsFrom = FormatSource::ToolSizes;
  } else if (metric && numbers.length > 6) {
    // Metric writers that put every number at 8 digits mean 4.4.
    format.integerDigits = numbers.length / 2;
    format.decimalDigits = numbers.length - numbers.length / 2;
    format.digitsFrom = FormatSource::Numbers;
  } else if (metric) {
    format.integerDigits = 3;
    format.decimalDigits = 3;
  }
  if (clues.zerosStated) {
    format.zeros = clues.statedZeros;
    format.zerosFrom = FormatSource::Header;
  } else if (given.zeros || givenStandsForGuesses) {
    format.zeros = given.zeros.value_or(ZeroMode::TrailingKept);
    format.zerosFrom = given.from;
  } else if (numbers.zeroLedLength == -1) {
    // Numbers that begin with 0 at different lengths: their trailing zeros were dropped.
    format.zeros = ZeroMode::LeadingKept;
    format.zerosFrom = FormatSource::Numbers;
  }
  if (clues.incrementalStated) {
    format.incremental = clues.statedIncremental;
    format.incrementalFrom = FormatSource::Header;
  } else if (given.incremental) {
    format.incremental = *given.incremental;
    format.incrementalFrom = given.from;
  }
  format.decimalPoints = numbers.anyPoint;
  format.decimal = (numbers.anyPoint && !numbers.anyWithoutPoint) ||
                   (clues.decimalStated && format.digitsFrom == FormatSource::Comment);
  format.slots = numbers.anySlot;
  if (format.decimal) {
    format.zeros = ZeroMode::TrailingKept;  // a number without a point is then whole units
  }
  const bool tenThousandths =
      format.zeros == ZeroMode::TrailingKept
          ? format.decimalDigits == 4
          : numbers.length == 0 || numbers.length == format.integerDigits + 4;
  // Increments never read as the plain rule's texts, and the line says that they are increments.
  format.readsAsTenThousandths =
      !metric && !numbers.anyPoint && tenThousandths && !format.incremental;
  return format;
}

OutsideFormat sideFileFormat(std::string_view text) {
  std::optional<int> integerPlaces;
  std::optional<int> decimalPlaces;
  std::optional<bool> leadSuppressed;
  std::optional<bool> trailSuppressed;
  OutsideFormat side;
  side.from = FormatSource::SideFile;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) {
      continue;  // a key without a value, or no key at all
    }
    const std::string_view key = line.substr(0, gap);
    const std::string_view value = trimmed(line.substr(gap));
    if (sameWord(key, "INTEGER-PLACES")) {
      keepFirst(integerPlaces, placesValue(value));
    } else if (sameWord(key, "DECIMAL-PLACES")) {
      keepFirst(decimalPlaces, placesValue(value));
    } else if (sameWord(key, "OUTPUT-UNITS")) {
      const bool inch = sameWord(value, "ENGLISH");
      if (inch || sameWord(value, "METRIC")) {
        keepFirst(side.unit, std::optional(inch ? DrillUnit::Inch : DrillUnit::Metric));
      }
    } else if (sameWord(key, "SUPPRESS-LEAD-ZEROES")) {
      keepFirst(leadSuppressed, yesOrNo(value));
    } else if (sameWord(key, "SUPPRESS-TRAIL-ZEROES")) {
      keepFirst(trailSuppressed, yesOrNo(value));
    } else if (sameWord(key, "COORDINATES")) {
      const bool incremental = sameWord(value, "INCREMENTAL");
      if (incremental || sameWord(value, "ABSOLUTE")) {
        keepFirst(side.incremental, std::optional(incremental));
      }
    }
  }
  if (integerPlaces && decimalPlaces && *integerPlaces + *decimalPlaces > 0) {
    side.digitsGiven = true;
    side.integerDigits = *integerPlaces;
    side.decimalDigits = *decimalPlaces;
  }
  side.zeros = sideFileZeros(leadSuppressed, trailSuppressed);
  return side;
}

std::string coordinatesLine(const DrillFormat& format) {
  if (format.readsAsTenThousandths) {
    return {};
  }
  return formatLine(format);
}

std::string formatLine(const DrillFormat& format) {
  std::string line = "Coordinates: ";
  line += format.unit == DrillUnit::Metric ? "metric" : "inch";
  if (format.decimal) {
    line += ", decimal points";
  } else {
    line += ' ';
    line += std::to_string(format.integerDigits);
    line += '.';
    line += std::to_string(format.decimalDigits);
    line += ", ";
    line += format.zeros == ZeroMode::LeadingKept ? "leading" : "trailing";
    line += " zeros kept";
    if (format.decimalPoints) {
      line += ", points as written";
    }
  }
  if (format.incremental) {
    line += ", incremental";
  }
  // The parts that came from elsewhere than the unit, each with its source.
  std::vector<LaterPart> later;
  if (!format.decimal) {
    if (format.digitsFrom != format.unitFrom) {
      later.push_back({"digits", format.digitsFrom});
    }
    // Right-aligned reading is what a file that says nothing gets; only other sources are named.
    const bool usualZeros =
        format.zeros == ZeroMode::TrailingKept && format.zerosFrom == FormatSource::Assumed;
    if (format.zerosFrom != format.unitFrom && !usualZeros) {
      later.push_back({"zeros", format.zerosFrom});
    }
  }
  if (format.incremental && format.incrementalFrom != format.unitFrom) {
    later.push_back({"incremental", format.incrementalFrom});
  }
  return line + sourcesText(format, later, kLongestCoordinatesLine - line.size());
}

}  // namespace drillpdif
