/*
 * Turns the program's arguments into one CommandLine, or into a usage error with its message.
 * parseCommandLine walks the arguments with a cursor that the option readers share, so an option
 * can take the next argument as its value. The readers find the option in one table and pass its
 * value to applyOption, which stores it, for several options by the dialog's own rules. Checks
 * that concern several arguments wait until the whole line is read. The helpers report a problem
 * as a returned message, and an empty optional means success. The end of the file derives output
 * names from input names.
 */
#include "driver/command_line.h"

#include <cstddef>
#include <optional>

#include "driver/option_dialog.h"
#include "platform/run_failure.h"

namespace drillpdif {
namespace {

// At most 79 columns and 24 rows: it fits an 80 by 25 console with the prompt after it, without
// wrapping or scrolling.
constexpr std::string_view kUsageText =
    "Usage: drillpdif [OPTION]... FILE...\n"
    "Convert Excellon drill files (.DRL) to PDIF files (.PDF) without asking.\n"
    "With no argument at all, drillpdif asks its questions on the console instead.\n"
    "\n"
    "  -o, --output=FILE  write the PDIF file to FILE (one drill file only; default:\n"
    "                       the drill file's name with its extension made .PDF)\n"
    "  -m, --mark=H|T|B   hole circles (H), tool labels (T) or both (B, default)\n"
    "      --origin=X,Y   top left corner of the drill table in mils (default 0,0)\n"
    "      --scale=S      size of the drill table, .01 to 4.0 (default 1.0)\n"
    "      --dcb          hand each PDIF file to PDIFIN and delete it (else keep it)\n"
    "      --svg=FILE     also write an SVG picture of what the PDIF file draws\n"
    "                       (one drill file only)\n"
    "      --info[=json]  describe each file, write none; not with -o, --svg, --dcb\n"
    "      --format=UNIT[,ZEROS][,I.D]  for files stating no format: metric,lz,3.5\n"
    "  -q, --quiet        write nothing but error lines (on standard error)\n"
    "  -h, --help         show this text and exit\n"
    "  -V, --version      show the program's name and version and exit\n"
    "\n"
    "Values are checked as the dialog checks its answers. Names are used as given;\n"
    "one that does not exist as given is looked up without regard to case. A FILE\n"
    "named '-' is a file of that name, not standard input; '--' ends the options.\n"
    "\n"
    "Exit status: 0 when every file was converted, 1 when any failed, 2 for a\n"
    "usage error.\n";

// Links a row of kOptions to its case in applyOption. A new option needs both, and a line in the
// usage text.
enum class Option { Output, Mark, Origin, Scale, Dcb, Svg, Info, Format, Quiet, Help, Version };

struct OptionSpec {
  std::string_view longName;
  char shortName;  // 0: none
  // When false, a value after "=" is refused and a short letter may be followed by more letters in
  // the same argument.
  bool takesValue;
  Option option;
  // The value is given only after "=" (--info=json): the next argument stays a file.
  bool valueOptional = false;
};

// The order decides how the possibilities of an ambiguous prefix are listed. A new long name can
// also make a prefix ambiguous that was unique before: "--o" already fits output and origin, while
// "--ou" fits only output.
constexpr OptionSpec kOptions[] = {
    {"output", 'o', true, Option::Output},    {"mark", 'm', true, Option::Mark},
    {"origin", 0, true, Option::Origin},      {"scale", 0, true, Option::Scale},
    {"dcb", 0, false, Option::Dcb},           {"svg", 0, true, Option::Svg},
    {"info", 0, true, Option::Info, true},    {"format", 0, true, Option::Format},
    {"quiet", 'q', false, Option::Quiet},     {"help", 'h', false, Option::Help},
    {"version", 'V', false, Option::Version},
};

std::string quoted(std::string_view text) {
  std::string result = "'";
  result += text;
  result += '\'';
  return result;
}

// An exact name, or a prefix that only one name has, as GNU programs take them.
const OptionSpec* findLongOption(std::string_view name, std::string& error) {
  const OptionSpec* found = nullptr;
  int matches = 0;
  std::string candidates;
  for (const OptionSpec& spec : kOptions) {
    // An exact name wins at once, whatever prefixes were matched before it.
    if (spec.longName == name) {
      return &spec;
    }
    // Every name starts with the empty text, so without the first test "--=x" would be called
    // ambiguous among all options instead of unrecognized.
    if (!name.empty() && spec.longName.starts_with(name)) {
      found = &spec;
      ++matches;
      // Each candidate brings its own leading blank, so the message reads: option '--s' is
      // ambiguous; possibilities: '--scale' '--svg'.
      candidates += " '--" + std::string(spec.longName) + "'";
    }
  }
  const std::string shown = quoted("--" + std::string(name));
  if (matches == 0) {
    error = "unrecognized option " + shown;
    return nullptr;
  }
  if (matches > 1) {
    error = "option " + shown + " is ambiguous; possibilities:" + candidates;
    return nullptr;
  }
  return found;
}

// Upper and lower case differ: V is the version, v is no option. The test for 0 keeps a NUL
// character from matching the options that have no letter.
const OptionSpec* findShortOption(char letter) {
  for (const OptionSpec& spec : kOptions) {
    if (spec.shortName != 0 && spec.shortName == letter) {
      return &spec;
    }
  }
  return nullptr;
}

std::string invalidValue(std::string_view value, std::string_view shown, std::string_view want) {
  return "invalid value " + quoted(value) + " for option " + quoted(shown) + ": " +
         std::string(want);
}

// The dialog's rule on a copy of the value; a number beyond the double-precision range, which
// ends a dialog run, only refuses the value here.
template <typename Rule>
bool acceptedByDialogRule(std::string_view value, Rule rule) {
  // The rule takes a std::string it may change, hence the copy. What it accepts, it stores itself
  // through the reference its lambda holds; the result only says whether it did.
  std::string answer(value);
  try {
    return rule(answer);
  } catch (const RunFailure&) {
    return false;
  }
}

std::optional<std::string> applyOrigin(std::string_view value, std::string_view shown,
                                       RunOptions& options) {
  const std::size_t comma = value.find(',');
  const std::string_view x = value.substr(0, comma);
  // Without a comma, comma + 1 would wrap to 0 and y would be the whole value again, so that case
  // gets an empty text.
  const std::string_view y = comma == std::string_view::npos ? "" : value.substr(comma + 1);
  // Makes a rule for one of the two coordinates. The inner lambda refers to the field in options
  // itself, so an accepted answer lands there directly.
  const auto originRule = [](float& origin) {
    return [&origin](std::string& answer) { return acceptOriginAnswer(answer, origin); };
  };
  // The form is checked before the rules run, so they see just two non-empty halves. "10,20,30" is
  // refused because its second half, "20,30", has another comma. X may already be stored when Y is
  // refused; that does no harm, as the error discards the whole CommandLine.
  if (comma == std::string_view::npos || x.empty() || y.empty() ||
      y.find(',') != std::string_view::npos ||
      !acceptedByDialogRule(x, originRule(options.drillTableOriginX)) ||
      !acceptedByDialogRule(y, originRule(options.drillTableOriginY))) {
    return invalidValue(value, shown, "give X,Y in mils, without lower-case letters");
  }
  return std::nullopt;
}

// Folds only A to Z, independent of the locale, and only in the first text: the second must
// already be in lower case. The size check comes first because the loop indexes both texts by the
// length of one.
bool sameLetters(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) {
    return false;
  }
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char letter = text[index] >= 'A' && text[index] <= 'Z'
                            ? static_cast<char>(text[index] - 'A' + 'a')
                            : text[index];
    if (letter != lowerWord[index]) {
      return false;
    }
  }
  return true;
}

// Works on a plain char of either sign, where std::isdigit must not be given a negative value.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// UNIT[,ZEROS][,I.D] in that order: inch or metric; lz or tz, the zeros kept as in a drill
// file's header; one digit on each side of the point, not both 0. Letters in either case.
std::optional<OutsideFormat> readGivenFormat(std::string_view value) {
  OutsideFormat given;
  given.from = FormatSource::CommandLine;
  // The next field that may come: 0 the unit, 1 zeros or digits, 2 digits only, 3 nothing more. It
  // only grows, which enforces the order. "metric,lz,3.5" goes 0, 1, 2, 3 and "metric,3.5" goes 0,
  // 1, 3, while "lz" alone fails at 0 because the unit is required.
  std::size_t field = 0;
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view text = value.substr(0, comma);
    if (field == 0 && (sameLetters(text, "inch") || sameLetters(text, "metric"))) {
      given.unit = sameLetters(text, "inch") ? DrillUnit::Inch : DrillUnit::Metric;
      field = 1;
    } else if (field == 1 && (sameLetters(text, "lz") || sameLetters(text, "tz"))) {
      given.zeros = sameLetters(text, "lz") ? ZeroMode::LeadingKept : ZeroMode::TrailingKept;
      field = 2;
    } else if (field >= 1 && field <= 2 && text.size() == 3 && isDigit(text[0]) && text[1] == '.' &&
               isDigit(text[2]) && text != "0.0") {
      given.digitsGiven = true;
      given.integerDigits = text[0] - '0';
      given.decimalDigits = text[2] - '0';
      field = 3;
    } else {
      // Also reached by a comma at the end: "metric," leaves an empty text that fits no field.
      return std::nullopt;
    }
    if (comma == std::string_view::npos) {
      return given;
    }
    value.remove_prefix(comma + 1);
  }
}

// Stores one option's value; the error names the option as it was typed.
std::optional<std::string> applyOption(const OptionSpec& spec, std::string_view value,
                                       std::string_view shown, CommandLine& line) {
  // An empty value is refused rather than defaulted: it is most likely an unset variable.
  if (spec.takesValue && value.empty()) {
    return "option " + quoted(shown) + " needs a value that is not empty";
  }
  // An option given twice simply overwrites, so the last value counts.
  switch (spec.option) {
    case Option::Output:
      line.outputFileName = value;
      break;
    case Option::Svg:
      line.svgFileName = value;
      break;
    case Option::Mark: {
      // The rule sets the hand-off flag to "yes", as the dialog's third question does; here only
      // --dcb says yes.
      const float handOff = line.options.autoGenerateDcb;
      const bool accepted = acceptedByDialogRule(value, [&line](std::string& answer) {
        return acceptMarkModeAnswer(answer, line.options);
      });
      // Put back whether or not the value was accepted. Restoring the saved value instead of
      // writing 0 keeps an earlier --dcb in force, as in "--dcb -m T".
      line.options.autoGenerateDcb = handOff;
      if (!accepted) {
        return invalidValue(value, shown, "give H, T or B");
      }
      break;
    }
    case Option::Origin:
      return applyOrigin(value, shown, line.options);
    case Option::Scale:
      if (!acceptedByDialogRule(value, [&line](std::string& answer) {
            return acceptScaleAnswer(answer, line.options);
          })) {
        return invalidValue(value, shown, "give a number from .01 to 4.0");
      }
      break;
    case Option::Format:
      // A refused value leaves the optional empty, which is what the next line tests.
      line.options.givenFormat = readGivenFormat(value);
      if (!line.options.givenFormat) {
        return invalidValue(value, shown, "give inch or metric, then lz or tz, then digits as 2.4");
      }
      break;
    case Option::Dcb:
      line.options.autoGenerateDcb = 1;
      break;
    case Option::Info:
      // A bare --info arrives here as "text", supplied by readLongOption. The words are compared
      // exactly, so "JSON" is refused.
      if (value == "text") {
        line.info = InfoForm::Text;
      } else if (value == "json") {
        line.info = InfoForm::Json;
      } else {
        return invalidValue(value, shown, "give text or json, after '='");
      }
      break;
    case Option::Quiet:
      line.quiet = true;
      break;
    case Option::Help:
      line.action = CommandAction::ShowHelp;
      break;
    case Option::Version:
      line.action = CommandAction::ShowVersion;
      break;
  }
  return std::nullopt;
}

// The main loop and the option readers move the same position, so an argument taken as a value is
// not read again as a file or an option. The views it hands out point into the argument list,
// which must outlive them.
struct ArgumentCursor {
  const std::vector<std::string>& arguments;
  std::size_t next = 0;

  // An empty optional means the end of the list; an empty argument is still returned, as an empty
  // view.
  std::optional<std::string_view> take() {
    if (next >= arguments.size()) {
      return std::nullopt;
    }
    return arguments[next++];
  }
};

// --name, --name=value or --name value.
std::optional<std::string> readLongOption(std::string_view body, ArgumentCursor& cursor,
                                          CommandLine& line) {
  // Splits at the first "=", so later ones belong to the value: "--output=A=B.PDF" names the file
  // A=B.PDF.
  const std::size_t equals = body.find('=');
  std::string error;
  const OptionSpec* spec = findLongOption(body.substr(0, equals), error);
  if (spec == nullptr) {
    return error;
  }
  // From here on messages give the full name, even for a prefix: a bad value for --sc is reported
  // for '--scale'.
  const std::string shown = "--" + std::string(spec->longName);
  if (!spec->takesValue) {
    if (equals != std::string_view::npos) {
      return "option " + quoted(shown) + " doesn't allow a value";
    }
    return applyOption(*spec, {}, shown, line);
  }
  if (equals != std::string_view::npos) {
    return applyOption(*spec, body.substr(equals + 1), shown, line);
  }
  // Has to come before the cursor is asked, or "--info BOARD.DRL" would take the drill file as its
  // value.
  if (spec->valueOptional) {
    return applyOption(*spec, "text", shown, line);
  }
  // The next argument is taken whatever it looks like: in "--output -q" the file is named -q.
  const std::optional<std::string_view> value = cursor.take();
  if (!value) {
    return "option " + quoted(shown) + " requires a value";
  }
  return applyOption(*spec, *value, shown, line);
}

// -q, -qmT, -oX.PDF or -o X.PDF: letters without a value may be grouped, and the first letter
// that takes a value takes the rest of the argument, or the next argument.
std::optional<std::string> readShortOptions(std::string_view letters, ArgumentCursor& cursor,
                                            CommandLine& line) {
  for (std::size_t index = 0; index < letters.size(); ++index) {
    const OptionSpec* spec = findShortOption(letters[index]);
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "-" + a temporary.
    std::string shown = "-";
    shown += letters[index];
    if (spec == nullptr) {
      return "invalid option " + quoted(shown);
    }
    if (!spec->takesValue) {
      if (std::optional<std::string> error = applyOption(*spec, {}, shown, line)) {
        return error;
      }
      // Help or version ends the reading inside a group too, so "-hx" shows the help without
      // complaining about x.
      if (line.action != CommandAction::Convert) {
        return std::nullopt;
      }
      continue;
    }
    // The rest is taken as it stands, with no special meaning for "=": "-o=X.PDF" names the file
    // "=X.PDF".
    if (index + 1 < letters.size()) {
      return applyOption(*spec, letters.substr(index + 1), shown, line);
    }
    const std::optional<std::string_view> value = cursor.take();
    if (!value) {
      return "option " + quoted(shown) + " requires a value";
    }
    return applyOption(*spec, *value, shown, line);
  }
  return std::nullopt;
}

// What may only be said once every argument is read.
std::optional<std::string> wholeLineError(const CommandLine& line) {
  // Checked first because front() further down needs at least one name.
  if (line.inputFileNames.empty()) {
    return std::string("no drill file given");
  }
  // --info writes no file: an option that names one, or hands one on, has nothing to act on.
  if (line.info != InfoForm::None) {
    // Names just one of the conflicting options, in this order, even when several are given.
    const char* writer = !line.outputFileName.empty()        ? "--output"
                         : !line.svgFileName.empty()         ? "--svg"
                         : line.options.autoGenerateDcb != 0 ? "--dcb"
                                                             : nullptr;
    if (writer != nullptr) {
      return "option '--info' writes no file and cannot be given with " + quoted(writer);
    }
  }
  const std::size_t count = line.inputFileNames.size();
  const auto oneFileOnly = [count](std::string_view option) {
    return "option " + quoted(option) + " names one file, but " + std::to_string(count) +
           " drill files are given";
  };
  if (count > 1 && !line.outputFileName.empty()) {
    return oneFileOnly("--output");
  }
  if (count > 1 && !line.svgFileName.empty()) {
    return oneFileOnly("--svg");
  }
  if (!line.svgFileName.empty()) {
    const std::string& input = line.inputFileNames.front();
    // The same default that the conversion will use, so "BOARD.DRL --svg=BOARD.PDF" is refused
    // although no output was named. Names are compared as text here; whether the picture and the
    // drill file are one file on disk is checked by checkPictureName when the conversion runs.
    const std::string output =
        line.outputFileName.empty() ? defaultOutputName(input) : line.outputFileName;
    if (line.svgFileName == input || line.svgFileName == output) {
      return "option '--svg' names " +
             std::string(line.svgFileName == input ? "the drill file" : "the PDIF file") + " " +
             quoted(line.svgFileName);
    }
  }
  return std::nullopt;
}

// Starts from a fresh CommandLine, so nothing stored before the error reaches the caller.
CommandLine usageError(std::string error) {
  CommandLine line;
  line.action = CommandAction::UsageError;
  line.usageError = std::move(error);
  return line;
}

// Both separators count on every platform. "out/BOARD.DRL" gives 4, and a name without a separator
// gives 0.
std::size_t lastComponentStart(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

bool endsWithPdf(std::string_view name) {
  // Also keeps size() - 4 below from wrapping around for short names.
  if (name.size() < 4) {
    return false;
  }
  const std::string_view tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] == 'P' || tail[1] == 'p') &&
         (tail[2] == 'D' || tail[2] == 'd') && (tail[3] == 'F' || tail[3] == 'f');
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // These are the defaults that the usage text promises; they must be set before the loop, where
  // options overwrite them.
  line.options.markMode = MarkMode::Both;
  line.options.drillTableScale = 1.0f;
  line.options.autoGenerateDcb = 0;
  bool optionsEnded = false;
  ArgumentCursor cursor{arguments};
  while (const std::optional<std::string_view> argument = cursor.take()) {
    // Files and options may be mixed in any order. Because optionsEnded is tested first, a second
    // "--" is taken as a file name.
    if (optionsEnded || *argument == "-" || !argument->starts_with('-')) {
      line.inputFileNames.emplace_back(*argument);
      continue;
    }
    if (*argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> error = argument->starts_with("--")
                                           ? readLongOption(argument->substr(2), cursor, line)
                                           : readShortOptions(argument->substr(1), cursor, line);
    if (error) {
      return usageError(std::move(*error));
    }
    // Returns before the checks on the whole line, so --help needs no drill file. An error in an
    // argument before it has already been returned.
    if (line.action != CommandAction::Convert) {
      return line;
    }
  }
  if (std::optional<std::string> error = wholeLineError(line)) {
    return usageError(std::move(*error));
  }
  return line;
}

std::string_view usageText() {
  return kUsageText;
}

// Replaces the last extension of the last path component, or adds one: "A.B.DRL" gives "A.B.PDF".
// In "out.d/BOARD" the full stop is at 3 but the component starts at 6, so nothing is cut and the
// result is "out.d/BOARD.PDF".
std::string defaultOutputName(std::string_view inputFileName) {
  const std::size_t start = lastComponentStart(inputFileName);
  const std::size_t dot = inputFileName.find_last_of('.');
  // A leading full stop names a hidden file rather than starting an extension.
  const bool hasExtension = dot != std::string_view::npos && dot > start;
  return std::string(inputFileName.substr(0, hasExtension ? dot : inputFileName.size())) + ".PDF";
}

// Keeps a name that already ends in .pdf, in whatever case; others get the extension by the rule
// above, so "X.OUT" becomes "X.PDF".
std::string componentSourceName(std::string_view outputFileName) {
  if (endsWithPdf(outputFileName)) {
    return std::string(outputFileName);
  }
  return defaultOutputName(outputFileName);
}

}  // namespace drillpdif
