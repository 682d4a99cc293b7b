// One reader of drill file numbers: a coordinate text under the file's format becomes an exact
// value, and whole mils cut toward zero, in decimal integers (never through binary floating
// point, so 1.27 mm is 50 mil and 25.4 mm is 1000 mil).
#pragma once

#include <cstddef>
#include <string_view>

#include "drill/drill_format.h"

namespace drillpdif {

// An exact coordinate in units of 10^-12 of the file's unit (inch or mm).
using ExactValue = __int128;
inline constexpr int kExactDecimals = 12;

// Reads [sign] digits [. digits] at the front of text by format and takes it off text. A number
// with a point is read as written, in the file's unit; LZ numbers take their first integerDigits
// digits as the integer part, the others their last decimalDigits digits as the decimals; digits
// past the twelfth decimal are cut. False when there is no digit, or more than 15 integer digits.
bool readCoordinate(std::string_view& text, const DrillFormat& format, ExactValue& value);
// Whole mils, cut toward zero.
long long milsOf(ExactValue value, DrillUnit unit);
// The leading number of a text in mm ([sign] digits [. digits], blanks before it skipped) as the
// nearest whole mil, halves up, into mils; 0 when it holds none. False, and mils 0, beyond 15
// integer digits, which no diameter has: the caller names the line.
bool readMetricDiameterMils(std::string_view text, float& mils);
// The same for a text in mils.
bool readMilsDiameterMils(std::string_view text, float& mils);
// The decimal text of a whole number ("-1234", "0"), written at out, which has room for 24
// bytes; returns its length.
std::size_t wholeNumberText(long long value, char* out);

}  // namespace drillpdif
