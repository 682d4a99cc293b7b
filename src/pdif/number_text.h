// How numbers become text and texts become numbers. Numbers are held in single precision;
// expressions are evaluated in extended precision and rounded to single precision when stored.
#pragma once

#include <limits>
#include <string>
#include <string_view>

namespace drillpdif {

// The x87 double-extended format, 64-bit significand, in which every expression is evaluated.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "expressions must be evaluated with a 64-bit significand");

// Sign position (blank or "-") and up to 7 significant digits, fixed or exponent form.
std::string numberText(float value);
// numberText without leading and trailing blanks.
std::string trimmedNumberText(float value);
// The value of the longest leading part of text that reads as a number (blanks skipped, E or D
// exponent, at most 19 significant digits); 0 when there is none. Raises Overflow beyond double.
double textValue(std::string_view text);
// The same without raising: false, and value 0, beyond double.
bool readTextValue(std::string_view text, double& value);
// Nearest whole number, ties to even. Raises Overflow outside the 16-bit range.
int roundToIndex(float value);
// True when roundToIndex takes value without raising.
bool fitsIndex(float value);
// Rounds to single precision as a stored value. Raises Overflow beyond single precision's range.
float toSingle(Extended value);
// True when toSingle takes value without raising.
bool fitsSingle(Extended value);
// The largest whole number not greater than value, stored in single precision.
float floorToSingle(Extended value);

}  // namespace drillpdif
