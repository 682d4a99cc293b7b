// What a conversion would make of a drill file, shown instead of written (--info): its format,
// its tools, where its drawing lies and whether it converts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pdif/output_line.h"
#include "pdif/record_lines.h"
#include "shared/tool_table.h"

namespace drillpdif {

// The lowest and highest X and Y of every point that the hole records draw, read from the PDIF
// bytes as they pass: the centre of each circle ({C), each point of each line ({L}, slots and
// routes) and the anchor of each label ({T).
struct DrawnExtent {
  bool any = false;  // some point was read
  double minX = 0;
  double maxX = 0;
  double minY = 0;
  double maxY = 0;
  RecordLines received;  // the record line being received, up to its line end
};

// The sink for the hole records: each complete record line widens the extent. A coordinate that
// is not a number (recordNumber) is passed over.
PdifSink drawnExtentSink(DrawnExtent& extent);

// One tool's row, its values as the drill table and the summary write them.
struct ToolFacts {
  int number = 0;
  std::string sizeMils;    // "35"
  std::string sizeInches;  // ".035"
  std::string holes;       // every hole, slot and route of the tool
  std::string slots;
  std::string routes;
};

struct FileFacts {
  std::string fileName;
  bool toolsRead = false;   // the tool scan reached the end: the format and tools are known
  std::string coordinates;  // the Coordinates line
  std::vector<ToolFacts> tools;
  std::string notRead;  // the Not read line; empty when every line was read
  std::size_t notReadCount = 0;
  std::size_t firstNotReadNumber = 0;  // the line number of the first line not read
  std::string firstNotRead;            // its text
  DrawnExtent extent;                  // of what was drawn, up to a failure
  std::string failure;                 // the error line; empty when the file converts
};

// A row for each tool of 1 to 500 that a tool line named, as the drill table lists them.
std::vector<ToolFacts> toolFacts(const ToolTable& tools);
// The facts as lines for a person: the name, then each fact indented by two blanks, ending with
// "converts" or the error line. Ends in a new line.
std::string factsText(const FileFacts& facts);
// The facts as one JSON object on one line, ending in a new line; the keys are those of the
// manual page.
std::string factsJson(const FileFacts& facts);
// text as a JSON string, quotes included: valid UTF-8 passes as it is, every other byte is
// taken as the character of that code (Latin-1), and control characters are escaped.
std::string jsonString(std::string_view text);

}  // namespace drillpdif
