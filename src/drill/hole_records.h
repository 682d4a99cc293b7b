// The records of holes, slots and route pieces, as the hole pass and the drill program write
// them, and the coordinates they are written at.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "drill/coordinate.h"
#include "drill/drill_format.h"
#include "pdif/output_line.h"
#include "shared/tool_table.h"

namespace drillpdif {

// What the records of the current tool share; made once per tool line, not per hole.
struct ToolRecords {
  std::string toolLayerLine;  // [Ly "XCL<tool>"], empty until the pass meets a tool line
  std::string labelText;      // the tool number as the label shows it
  std::string_view radiusText;
  std::string widthText;  // the tool's diameter, the width of a slot's line
  RecordTexts holes;      // fixed texts with the hole's "x y" between each two of them
};

// One coordinate as its records write it, with room behind it to be copied as a block, and its
// exact value when its text reads as a number (a text copied by the plain rule need not).
struct Axis {
  static constexpr std::size_t kRoom = 32;
  std::array<char, kRoom + kCoordinateBlockSize> shortText{'0'};
  std::string longText;  // a text beyond kRoom, then room of its own
  std::size_t size = 1;
  ExactValue value = 0;
  bool known = true;

  const char* data() const { return size <= kRoom ? shortText.data() : longText.data(); }
  CoordinateBlock block() const { return {data(), size}; }
  std::string_view view() const { return {data(), size}; }
  // from has kCoordinateBlockSize readable bytes from its start, as a piece of a drill line.
  void assign(std::string_view from) {
    size = from.size();
    if (size <= kCoordinateBlockSize) {
      std::memcpy(shortText.data(), from.data(), kCoordinateBlockSize);
    } else if (size <= kRoom) {
      std::memcpy(shortText.data(), from.data(), size);
    } else {
      // Room first: grown by the append, the text would be held twice over while it moves.
      longText.reserve(size + kCoordinateBlockSize);
      longText.assign(from).append(kCoordinateBlockSize, '\0');
    }
  }
};

// A point of the drill program; before the first one the drill stands at the origin.
struct Point {
  Axis x;
  Axis y;
};

// The records of a tool, from its row, and the attribute lines that a tool line writes.
void selectToolRecords(ToolRecords& records, const ToolRow& tool, float toolNumber,
                       MarkMode markMode);
void writeToolAttributes(PdifOutput& out, MarkMode markMode, const ToolRecords& records,
                         const ToolRow& tool);

// "0" with room after it, to be copied like a coordinate in the line.
inline constexpr std::array<char, kCoordinateBlockSize> kZeroCoordinate = {'0'};

// A sign with no digit after it is no number.
[[gnu::always_inline]] inline bool isLoneSign(std::string_view text) {
  return text.size() == 1 && (text.front() == '-' || text.front() == '+');
}
// The plain rule's text of a coordinate: less its last character, less its leading zeros; "0"
// for nothing left or a lone sign (-6 is -0.6 mil, whose whole mils are 0).
std::string_view plainText(std::string_view raw);
// The axis of a number read as raw: the records keep the plain rule's text wherever it gives
// the same whole mils, so that files the plain rule reads convert as they always have; otherwise
// they hold the mils as a whole number.
void setAxis(Axis& axis, std::string_view raw, ExactValue value, const DrillFormat& format);
// The axis of a value that no line wrote as it stands (moved by an origin, an increment or a
// pattern copy): its whole mils, cut toward zero.
void setWholeMils(Axis& axis, ExactValue value, DrillUnit unit);

inline void writeHoleAt(PdifOutput& out, const ToolRecords& records, const Point& at) {
  writeBlockRecords(out, records.holes, at.x.block(), at.y.block());
}
// A cut from one point to another, drawn so that its whole extent shows: a circle at each end,
// a line of the tool's width between the centres; labelled, also the label at the first point
// and the tool's layer after it (a G85 slot, or the first piece of a route).
void writeCut(PdifOutput& out, MarkMode markMode, const ToolRecords& records, const Point& from,
              const Point& to, bool labelled);

}  // namespace drillpdif
