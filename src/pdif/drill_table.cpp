#include "pdif/drill_table.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "pdif/number_text.h"

namespace drillpdif {
namespace {

// Design distances at scale 1 from the table's left edge.
constexpr float kToolColumn = 200;
constexpr float kSizeColumn = 700;
constexpr float kToleranceColumn = 1300;
constexpr float kQuantityColumn = 1800;
constexpr float kMarkColumn = 2100;
constexpr float kRightEdge = 2200;
constexpr std::array<float, 4> kSeparators = {400, 1000, 1600, 2000};
constexpr float kRowHeight = 100;

std::string text(float value) {
  return trimmedNumberText(value);
}

// A column position, floored as an extended value like every derived value of the table.
float columnX(const DrillTablePlacement& placement, float design) {
  return floorToSingle(Extended(placement.scale) * Extended(design) + Extended(placement.originX));
}

// {T: a text record at a point, in the current text style.
void writeText(PdifOutput& out, std::string_view label, float x, float y) {
  writeLine(out, {"{T \"", label, "\" ", text(x), " ", text(y), "}"});
}

// {L: a line record from one point to another.
void writeRule(PdifOutput& out, float fromX, float fromY, float toX, float toY) {
  writeLine(out, {"{L ", text(fromX), " ", text(fromY), " ", text(toX), " ", text(toY), "}"});
}

void writeHeader(PdifOutput& out, const DrillTablePlacement& placement, float height, float y) {
  writeLine(out, {"[Ly \"DRLTAB\"]"});        // layer
  writeLine(out, {"[Ls \"SOLID\"][Wd 12]"});  // line style and width
  // text size, justification centre-centre, rotation, mirror
  writeLine(out, {"[Ts ", text(height), "][Tj \"CC\"][Tr 0][Tm \"N\"]"});
  writeText(out, "NP", columnX(placement, kMarkColumn), y);
  writeText(out, "QTY", columnX(placement, kQuantityColumn), y);
  writeText(out, "TOL", columnX(placement, kToleranceColumn), y);
  writeText(out, "SIZE", columnX(placement, kSizeColumn), y);
  writeText(out, "TOOL", columnX(placement, kToolColumn), y);
  writeLine(out, {"[Wd 0]"});
}

void writeToolRow(PdifOutput& out, const DrillTablePlacement& placement, int tool,
                  const ToolRow& row, float y) {
  writeText(out, "X", columnX(placement, kMarkColumn), y);
  writeText(out, text(static_cast<float>(tool)), columnX(placement, kToolColumn), y);
  writeText(out, text(row.holeCount), columnX(placement, kQuantityColumn), y);
  writeText(out, drillSizeText(row.diameterMils), columnX(placement, kSizeColumn), y);
  writeText(out, "+/-.003", columnX(placement, kToleranceColumn), y);
}

// The edges of the table, as texts.
struct TableEdges {
  std::string left;
  std::string top;
  std::string right;
  std::string bottom;
};

// One closed outline in three pieces; each zone advance pads to the next 14-column zone, and
// those blanks belong to the line as the format has always been written.
void writeBorder(PdifOutput& out, const TableEdges& edge) {
  writeItem(out, "{L " + edge.left + " " + edge.top + " ", ItemEnd::ZoneAdvance);
  writeItem(out, edge.left + " " + edge.bottom + " " + edge.right + " ", ItemEnd::ZoneAdvance);
  writeItem(
      out, edge.bottom + " " + edge.right + " " + edge.top + " " + edge.left + " " + edge.top + "}",
      ItemEnd::LineEnd);
}

}  // namespace

// Three decimals, cut from the text of diameter / 1000.
std::string drillSizeText(float diameterMils) {
  const std::string inches = trimmedNumberText(toSingle(Extended(diameterMils) / 1000));
  if (inches.find('E') != std::string::npos) {
    return inches;  // beyond seven digits: cutting would drop the exponent
  }
  if (inches.find('.') == std::string::npos) {
    return inches + ".000";  // a whole number of inches
  }
  const std::size_t keep = inches.front() == '.' ? 4 : 5;
  return (inches + "000").substr(0, keep);
}

void writeDrillTable(PdifOutput& out, const DrillTablePlacement& placement,
                     const ToolTable& tools) {
  // Floored as an extended value: a scale typed as 1.3 gives 129, not 130.
  const float height = floorToSingle(Extended(placement.scale) * Extended(kRowHeight));
  const float left = floorToSingle(placement.originX);
  const float top = floorToSingle(placement.originY);
  const float right = columnX(placement, kRightEdge);
  // Rows are placed by an offset from the origin's y that only decreases, one height a step.
  float offset = toSingle(-Extended(height));
  const auto nextRowY = [&] {
    offset = toSingle(Extended(offset) - Extended(height));
    return toSingle(Extended(placement.originY) + offset);
  };

  writeHeader(out, placement, height, toSingle(Extended(placement.originY) + offset));
  for (int tool = 1; tool <= kMaxToolNumber; ++tool) {
    const ToolRow& row = tools[static_cast<std::size_t>(tool)];
    if (row.defined != 1) {
      continue;  // undefined tools leave no row
    }
    const float ruleY = nextRowY();
    writeRule(out, left, ruleY, right, ruleY);
    writeToolRow(out, placement, tool, row, nextRowY());
  }
  const float bottom = nextRowY();
  for (const float separator : kSeparators) {
    const float x = columnX(placement, separator);
    writeRule(out, x, top, x, bottom);
  }
  writeBorder(out, {text(left), text(top), text(right), text(bottom)});
}

}  // namespace drillpdif
