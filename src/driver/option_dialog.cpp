/*
 * Returns empty text, and leaves the options and row untouched.
 */
#include "driver/option_dialog.h"

namespace drillpdif {
std::string readAnswer(int, std::string_view) { return {}; }
void runOptionDialog(RunOptions&, float&) {}
}  // namespace drillpdif
