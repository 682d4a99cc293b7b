// The seven questions on rows 4 to 10 and the "Scale Factor =" line on row 11.
#pragma once

#include <string>
#include <string_view>

#include "driver/run_options.h"

namespace drillpdif {

// Writes the prompt at (row, 1) and reads until a line yields exactly one field.
std::string readAnswer(int row, std::string_view prompt);
// Fills options; screenRow goes from 4 to 10 and the cursor ends at column 1 of row 12. Raises
// FileNotFound when the input file does not exist, InputPastEnd when console input ends.
void runOptionDialog(RunOptions& options, float& screenRow);

}  // namespace drillpdif
