// The first read of the drill file: tool diameters and hole counts into the ToolTable.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "drill/drill_format.h"
#include "drill/drill_line.h"
#include "shared/tool_table.h"

namespace drillpdif {

// Every row back to its initial values and currentTool to 0 (start-up).
void resetToolTable();
// Shows the reading line, then opens, scans and closes the drill file. Without a given format,
// the side file beside the drill file (kSideFileName in any case) gives what the drill file does
// not state; one that cannot be read is passed over. Raises what opening or reading the drill
// file raises, and what scanToolLines raises (the file is then left open).
void runToolScan(std::string_view inputFileName,
                 const std::optional<OutsideFormat>& givenFormat = std::nullopt);
// Scans an open drill file to its end: a tool line with "C" defines the tool, one without only
// selects it; every hole line ("X" or "Y" with the tool up) counts a hole for the current tool,
// and R<count> as many; a G85 slot and a route that cuts (one M15 to its lift) count once, also
// as a slot or route; a pattern's copy counts its marks again. Counts the lines not read.
// Gathers the number format, takes what the file leaves open from outside, notes whether the file
// needs the drill program, and then gives metric tools their mm diameters and tools named only in
// comments theirs. Raises SubscriptOutOfRange for a tool outside 0 to 500, Overflow for a tool
// number beyond 16 bits or a number beyond single precision, each with the line's number and what
// is wrong in words; the rows set before stay.
void scanToolLines(DrillReader& reader, const std::optional<OutsideFormat>& outside = std::nullopt);
// The summary on the console, then the "Coordinates:" line when the format is not plain
// ten-thousandths of an inch; sets the layer list entries when markMode draws holes.
void printToolSummary(MarkMode markMode);

// The lines that say where to drill or cut but draw nothing (canned text and circles, mirrored
// or swapped pattern copies, arcs without their centre, unknown commands with coordinates), as
// the scan counted them, and the first of them.
struct LinesNotRead {
  std::size_t count = 0;
  std::size_t firstLineNumber = 0;
  std::string firstLine;
};
const LinesNotRead& linesNotRead();
// The console line about them, "Not read: 3 lines, the first line 57: M97,A*,$S $N" (one line:
// "Not read: 1 line, line 57: ..."), cut to 79 characters; empty when count is 0.
std::string notReadLine(const LinesNotRead& lines);

const ToolTable& toolTable();
// The tool number of the most recent tool line of the scan; the hole pass starts from it.
float currentTool();
// The number format that the scan found.
const DrillFormat& drillFormat();

}  // namespace drillpdif
