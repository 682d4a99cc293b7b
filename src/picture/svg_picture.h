// An SVG picture of what a PDIF file draws, made from the PDIF bytes while they are written: hole
// circles in their tool's colour, tool labels, the drill table, a legend of tools and a title.
// It streams: the drawing goes out as the records arrive, and memory stays flat.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pdif/output_line.h"
#include "shared/tool_table.h"

namespace drillpdif {

struct PictureState;

struct SvgPicture {
  std::unique_ptr<PictureState> state;
  SvgPicture();
  ~SvgPicture();
  SvgPicture(SvgPicture&&) noexcept;
  SvgPicture& operator=(SvgPicture&&) noexcept;
};

// Creates or empties the SVG file and writes its start; title names the drill file. Raises what
// creating and writing the file raise.
void beginSvgPicture(SvgPicture& picture, std::string_view svgFileName, std::string_view title);
// The same into a string, for tests.
void beginSvgPictureInMemory(SvgPicture& picture, std::string& memory, std::string_view title);
// The sink to set on the PDIF output: every complete record line is drawn as it passes.
PdifSink pictureSink(SvgPicture& picture);
// Places the drawing to fit the page, writes the legend (each tool's size from tools, its counts
// from what was drawn) and the end, and closes the file. Raises what writing the file raises.
void finishSvgPicture(SvgPicture& picture, const ToolTable& tools);
// After a failure: closes the file without raising; nothing more is written, so that the file
// ends where writing stopped and is never taken for a picture of the whole board.
void abandonSvgPicture(SvgPicture& picture);

}  // namespace drillpdif
