#include "pdif/number_text.h"

namespace drillpdif {
std::string numberText(float) { return {}; }
std::string trimmedNumberText(float) { return {}; }
double textValue(std::string_view) { return 0; }
int roundToIndex(float) { return 0; }
float toSingle(Extended) { return 0; }
float floorToSingle(Extended) { return 0; }
}  // namespace drillpdif
