// The command line: drill files converted without the dialog, for scripts and batches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/run_options.h"

namespace drillpdif {

enum class CommandAction { Convert, ShowHelp, ShowVersion, UsageError };

// --info: what each file holds, as lines for a person or as JSON, instead of a conversion.
enum class InfoForm { None, Text, Json };

struct CommandLine {
  CommandAction action = CommandAction::Convert;
  std::vector<std::string> inputFileNames;  // as given, in order
  std::string outputFileName;               // empty: each input's name with ".PDF"
  std::string svgFileName;                  // empty: no picture
  // Mark mode, hand-off, origin and scale as the dialog's accept rules took them; the file
  // names are left empty.
  RunOptions options;
  bool quiet = false;
  InfoForm info = InfoForm::None;
  std::string usageError;  // for UsageError: what is wrong, naming the option
};

// Reads the arguments after the program name, by the GNU conventions. Stops at --help or
// --version, and at the first usage error; every value is checked here, before any conversion.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
// The --help text, ending in a new line.
std::string_view usageText();
// The output name when no -o is given: the input name with the extension of its last component
// replaced by ".PDF" (or ".PDF" appended when it has none).
std::string defaultOutputName(std::string_view inputFileName);
// The name that the COMPONENT line is made from, as the dialog makes it from a name ending in
// ".PDF": the output name itself when it ends in ".PDF" in any case, else its default-style form.
std::string componentSourceName(std::string_view outputFileName);

}  // namespace drillpdif
