#include "picture/svg_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "pdif/drill_table.h"
#include "pdif/record_lines.h"
#include "platform/files.h"

namespace drillpdif {
namespace {

// The page: a title row, the drawing fitted into the area below it, the legend on the right.
constexpr int kPageWidth = 1280;
constexpr int kPageHeight = 1000;
constexpr int kDrawingLeft = 20;
constexpr int kDrawingTop = 60;
constexpr int kDrawingWidth = 850;
constexpr int kDrawingHeight = 920;
constexpr double kLegendLeft = 885;
constexpr double kLegendTop = 60;
constexpr double kLegendWidth = 375;
constexpr double kLegendHeight = 920;
// The legend at its natural size; it is only ever made smaller than this.
constexpr double kLegendFontSize = 13;
constexpr double kLegendRowHeight = 18;
constexpr double kLegendSwatch = 18;  // the coloured dot before a row
constexpr double kLegendColumnGap = 12;
constexpr double kLegendBlockGap = 24;
constexpr double kBoldWidening = 1.1;  // the title and headings are bold

constexpr std::size_t kFlushSize = std::size_t{1} << 16;
// Distinct radii and groups that get their own symbol and legend row; the rest still draw.
constexpr std::size_t kMostSymbols = 4096;
constexpr std::size_t kMostGroups = 1024;
// Coordinates beyond this many mils are not drawn (some 25 km).
constexpr double kFarthest = 1e9;
// Where a baseline sits below the point of a text centred on it, in text heights.
constexpr double kCentreDrop = 0.35;

constexpr std::string_view kToolLayerPrefix = "XCL";
constexpr std::string_view kLabelLayer = "XCTTAB";

// Tool colours, picked in turn by tool number: distinct on white and from each other.
constexpr std::string_view kToolColours[] = {
    "#d62728", "#1f77b4", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
    "#e377c2", "#17becf", "#bcbd22", "#7f7f7f", "#393b79", "#637939",
};
constexpr std::string_view kOtherColour = "#000000";

struct Bounds {
  double minX = std::numeric_limits<double>::max();
  double maxX = std::numeric_limits<double>::lowest();
  double minY = std::numeric_limits<double>::max();
  double maxY = std::numeric_limits<double>::lowest();

  void add(double x, double y, double reach) {
    minX = std::min(minX, x - reach);
    maxX = std::max(maxX, x + reach);
    minY = std::min(minY, y - reach);
    maxY = std::max(maxY, y + reach);
  }
  bool empty() const { return minX > maxX; }
};

// One group of the legend: a tool (its circles and labels) or another layer.
struct GroupCount {
  std::string key;  // the tool's layer name, or the layer
  long long circles = 0;
  long long lines = 0;  // on a tool's layer: slots
  long long labels = 0;
};

}  // namespace

struct PictureState {
  platform::FileHandle file;
  bool fileOpen = false;
  std::string* memory = nullptr;
  std::string out;  // SVG bytes not yet written
  bool finished = false;

  RecordLines received;  // the PDIF line being received, up to its CR LF
  bool inAnnotate = false;

  // PDIF attributes in force.
  std::string layer;
  std::string textSize = "80";
  std::string justification = "LB";
  std::string lineWidth = "0";

  // The SVG group open in the drawing and what it was opened with.
  bool groupOpen = false;
  std::string groupKey;
  std::string groupTextSize;
  std::string groupJustification;
  std::string groupLineWidth;

  std::vector<long long> radiusSymbols;
  std::vector<GroupCount> groups;
  std::size_t lastGroup = 0;
  GroupCount otherGroups;  // past kMostGroups
  std::string labelKey;    // kept, so that a label's group key is built without allocating
  Bounds bounds;
  long long notDrawn = 0;
};

namespace {

void flushPicture(PictureState& state) {
  if (state.out.empty()) {
    return;
  }
  if (state.memory != nullptr) {
    state.memory->append(state.out);
  } else {
    platform::writeFile(state.file, state.out.data(), state.out.size());
  }
  state.out.clear();
}

void put(PictureState& state, std::string_view text) {
  state.out.append(text);
}

void putNumber(PictureState& state, long long value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  state.out.append(digits, result.ptr);
}

// The shortest text that reads back as the same value.
void putDecimal(PictureState& state, double value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  state.out.append(digits, result.ptr);
}

// Text content and attribute values: markup characters escaped, and bytes that are not plain
// ASCII shown as "?", since a drill file's bytes need not be UTF-8.
void putEscaped(PictureState& state, std::string_view text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '&') {
      put(state, "&amp;");
    } else if (c == '<') {
      put(state, "&lt;");
    } else if (c == '>') {
      put(state, "&gt;");
    } else if (c == '"') {
      put(state, "&quot;");
    } else if (code < 32 || code >= 127) {
      put(state, "?");
    } else {
      state.out.push_back(c);
    }
  }
}

// A number of a record; coordinates beyond kFarthest are not drawn.
std::optional<double> numberIn(std::string_view text) {
  const std::optional<double> value = recordNumber(text);
  if (value && std::fabs(*value) > kFarthest) {
    return std::nullopt;
  }
  return value;
}

// The drawing's coordinates are whole mils.
long long wholeMils(double value) {
  return std::llround(value);
}

// Calls take(field) for each field between runs of blanks; stops early when take says so.
template <typename Take>
void forEachField(std::string_view text, Take take) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) {
      return;
    }
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (!take(text.substr(start, end - start))) {
      return;
    }
    at = end;
  }
}

// Exactly count fields, without building anything on the heap: records come by the million.
template <std::size_t count>
bool fieldsOf(std::string_view text, std::array<std::string_view, count>& fields) {
  std::size_t found = 0;
  forEachField(text, [&](std::string_view field) {
    if (found < count) {
      fields[found] = field;
    }
    return ++found <= count;
  });
  return found == count;
}

std::vector<std::string_view> blankSeparated(std::string_view text) {
  std::vector<std::string_view> fields;
  forEachField(text, [&](std::string_view field) {
    fields.push_back(field);
    return true;
  });
  return fields;
}

bool isToolKey(std::string_view key) {
  return key.starts_with(kToolLayerPrefix);
}

std::string_view toolNumberOf(std::string_view key) {
  return key.substr(kToolLayerPrefix.size());
}

std::string_view colourFor(std::string_view key) {
  if (!isToolKey(key)) {
    return kOtherColour;
  }
  const std::optional<double> number = numberIn(toolNumberOf(key));
  if (!number || *number < 0) {
    return kOtherColour;
  }
  const auto index = static_cast<std::size_t>(std::llround(*number));
  return kToolColours[index % std::size(kToolColours)];
}

GroupCount& countFor(PictureState& state, std::string_view key) {
  // Records of one tool come together: the group of the record before is the likely one.
  if (state.lastGroup < state.groups.size() && state.groups[state.lastGroup].key == key) {
    return state.groups[state.lastGroup];
  }
  for (std::size_t index = 0; index < state.groups.size(); ++index) {
    if (state.groups[index].key == key) {
      state.lastGroup = index;
      return state.groups[index];
    }
  }
  if (state.groups.size() >= kMostGroups) {
    return state.otherGroups;
  }
  GroupCount group;
  group.key = key;
  state.groups.push_back(std::move(group));
  state.lastGroup = state.groups.size() - 1;
  return state.groups.back();
}

double textHeight(const PictureState& state) {
  return numberIn(state.textSize).value_or(0);
}

std::string_view textAnchor(std::string_view justification) {
  if (justification.starts_with('C')) {
    return "middle";
  }
  if (justification.starts_with('R')) {
    return "end";
  }
  return "start";
}

// SVG texts stand on their baseline; a PDIF text may be centred or hung on its point.
double baselineDrop(const PictureState& state) {
  const std::string_view justification = state.justification;
  if (justification.size() < 2 || justification[1] == 'B') {
    return 0;
  }
  return textHeight(state) * (justification[1] == 'T' ? 2 * kCentreDrop : kCentreDrop);
}

void closeGroup(PictureState& state) {
  if (state.groupOpen) {
    put(state, "</g>\n");
    state.groupOpen = false;
  }
}

// Records of one tool (its circles, and the labels that name it) share one group and colour;
// a new group starts only when the tool or an attribute that the group carries changes.
void enterGroup(PictureState& state, std::string_view key) {
  if (state.groupOpen && state.groupKey == key && state.groupTextSize == state.textSize &&
      state.groupJustification == state.justification && state.groupLineWidth == state.lineWidth) {
    return;
  }
  closeGroup(state);
  state.groupOpen = true;
  state.groupKey = key;
  state.groupTextSize = state.textSize;
  state.groupJustification = state.justification;
  state.groupLineWidth = state.lineWidth;
  const std::string_view colour = colourFor(key);
  if (isToolKey(key)) {
    put(state, "<g class=\"t\" data-tool=\"");
    putEscaped(state, toolNumberOf(key));
  } else {
    put(state, "<g data-layer=\"");
    putEscaped(state, key);
  }
  put(state, "\" fill=\"");
  put(state, colour);
  // Lines take the PDIF line width: the drill table's rules, and a slot's line on its tool's
  // layer. Circles drawn at width 0 stay unoutlined, since an SVG stroke of width 0 draws nothing.
  put(state, "\" stroke=\"");
  put(state, colour);
  put(state, "\" stroke-width=\"");
  putDecimal(state, numberIn(state.lineWidth).value_or(0));
  put(state, "\" font-size=\"");
  putDecimal(state, textHeight(state));
  put(state, "\" text-anchor=\"");
  put(state, textAnchor(state.justification));
  put(state, "\">\n");
}

// [Ly "XCL1"], [Ls "SOLID"][Wd 12], [Ts 50][Tj "CC"][Tr 0][Tm "N"]: the attributes that apply
// to the records after them.
void readAttributes(PictureState& state, std::string_view line) {
  while (line.starts_with('[')) {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) {
      return;
    }
    const std::string_view item = line.substr(1, close - 1);
    line.remove_prefix(close + 1);
    const std::size_t blank = item.find(' ');
    if (blank == std::string_view::npos) {
      continue;
    }
    const std::string_view key = item.substr(0, blank);
    std::string_view value = item.substr(blank + 1);
    if (value.size() >= 2 && value.starts_with('"') && value.ends_with('"')) {
      value = value.substr(1, value.size() - 2);
    }
    if (key == "Ly") {
      state.layer = value;
    } else if (key == "Ts") {
      state.textSize = value;
    } else if (key == "Tj") {
      state.justification = value;
    } else if (key == "Wd") {
      state.lineWidth = value;
    }
  }
}

void drawCircle(PictureState& state, std::string_view fields) {
  std::array<std::string_view, 3> parts;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> radius;
  if (fieldsOf(fields, parts)) {
    x = numberIn(parts[0]);
    y = numberIn(parts[1]);
    radius = numberIn(parts[2]);
  }
  if (!x || !y || !radius || *radius < 0) {
    ++state.notDrawn;
    return;
  }
  enterGroup(state, state.layer);
  ++countFor(state, state.layer).circles;
  const long long r = wholeMils(*radius);
  state.bounds.add(*x, *y, *radius);
  const bool known = std::find(state.radiusSymbols.begin(), state.radiusSymbols.end(), r) !=
                     state.radiusSymbols.end();
  if (!known && state.radiusSymbols.size() >= kMostSymbols) {
    put(state, "<circle cx=\"");
    putNumber(state, wholeMils(*x));
    put(state, "\" cy=\"");
    putNumber(state, -wholeMils(*y));
    put(state, "\" r=\"");
    putNumber(state, r);
    put(state, "\"/>\n");
    return;
  }
  if (!known) {
    // One symbol per radius, so that each hole is a short reference to it.
    state.radiusSymbols.push_back(r);
    put(state, "<defs><circle id=\"r");
    putNumber(state, r);
    put(state, "\" r=\"");
    putNumber(state, r);
    put(state, "\"/></defs>\n");
  }
  put(state, "<use href=\"#r");
  putNumber(state, r);
  put(state, "\" x=\"");
  putNumber(state, wholeMils(*x));
  put(state, "\" y=\"");
  putNumber(state, -wholeMils(*y));
  put(state, "\"/>\n");
}

// "text" x y
void drawText(PictureState& state, std::string_view fields) {
  std::optional<double> x;
  std::optional<double> y;
  std::string_view text;
  if (fields.starts_with('"')) {
    const std::size_t close = fields.find('"', 1);
    if (close != std::string_view::npos) {
      text = fields.substr(1, close - 1);
      std::array<std::string_view, 2> parts;
      if (fieldsOf(fields.substr(close + 1), parts)) {
        x = numberIn(parts[0]);
        y = numberIn(parts[1]);
      }
    }
  }
  if (!x || !y) {
    ++state.notDrawn;
    return;
  }
  // A tool label belongs with its tool's circles: its text is the tool number.
  if (state.layer == kLabelLayer) {
    state.labelKey.assign(kToolLayerPrefix);
    state.labelKey.append(text);
  }
  const std::string& key = state.layer == kLabelLayer ? state.labelKey : state.layer;
  enterGroup(state, key);
  if (state.layer == kLabelLayer) {
    ++countFor(state, key).labels;
  }
  const double height = textHeight(state);
  state.bounds.add(*x, *y, height * std::max<double>(1, static_cast<double>(text.size())) / 2);
  put(state, "<text x=\"");
  putNumber(state, wholeMils(*x));
  put(state, "\" y=\"");
  putNumber(state, wholeMils(-*y + baselineDrop(state)));
  put(state, "\">");
  putEscaped(state, text);
  put(state, "</text>\n");
}

// x1 y1 x2 y2 ...: one open line through the points.
void drawLine(PictureState& state, std::string_view fields) {
  const std::vector<std::string_view> parts = blankSeparated(fields);
  std::vector<double> values;
  for (const std::string_view part : parts) {
    const std::optional<double> value = numberIn(part);
    if (!value) {
      break;
    }
    values.push_back(*value);
  }
  if (values.size() != parts.size() || values.size() < 4 || values.size() % 2 != 0) {
    ++state.notDrawn;
    return;
  }
  enterGroup(state, state.layer);
  if (isToolKey(state.layer)) {
    ++countFor(state, state.layer).lines;
  }
  // Width 0 is the thinnest line the target can draw, whatever the scale.
  const bool hairline = numberIn(state.lineWidth).value_or(0) <= 0;
  put(state, hairline
                 ? "<polyline vector-effect=\"non-scaling-stroke\" stroke-width=\"1\" points=\""
                 : "<polyline points=\"");
  for (std::size_t index = 0; index < values.size(); index += 2) {
    state.bounds.add(values[index], values[index + 1], 0);
    if (index > 0) {
      put(state, " ");
    }
    putNumber(state, wholeMils(values[index]));
    put(state, ",");
    putNumber(state, -wholeMils(values[index + 1]));
  }
  put(state, "\"/>\n");
}

void drawRecordLine(PictureState& state, std::string_view line) {
  // Records are drawn only where the PDIF file's annotation section holds them.
  if (!state.inAnnotate) {
    state.inAnnotate = line == "{ANNOTATE";
    return;
  }
  if (line == "}") {
    state.inAnnotate = false;
    return;
  }
  if (line.starts_with('[')) {
    readAttributes(state, line);
  } else if (line.size() >= 4 && line.starts_with('{') && line[2] == ' ' && line.ends_with('}')) {
    const std::string_view fields = line.substr(3, line.size() - 4);
    switch (line[1]) {
      case 'C':
        drawCircle(state, fields);
        break;
      case 'T':
        drawText(state, fields);
        break;
      case 'L':
        drawLine(state, fields);
        break;
      default:
        break;
    }
  }
  if (state.out.size() >= kFlushSize) {
    flushPicture(state);
  }
}

// Complete lines are drawn as their CR LF arrives; the piece after the last one waits.
void receivePdifBytes(void* context, std::string_view bytes) {
  PictureState& state = *static_cast<PictureState*>(context);
  takeRecordBytes(state.received, bytes, [&state](std::string_view line, bool tooLong) {
    if (tooLong) {
      ++state.notDrawn;
    } else {
      drawRecordLine(state, line);
    }
  });
}

void writeStart(PictureState& state, std::string_view title) {
  put(state, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  put(state, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
  putNumber(state, kPageWidth);
  put(state, "\" height=\"");
  putNumber(state, kPageHeight);
  put(state, "\" viewBox=\"0 0 ");
  putNumber(state, kPageWidth);
  put(state, " ");
  putNumber(state, kPageHeight);
  put(state, "\">\n<title>");
  putEscaped(state, title);
  put(state, "</title>\n");
  put(state,
      "<style>text{stroke:none;font-family:sans-serif}.t text{fill:#222}"
      "polyline{fill:none}</style>\n");
  put(state, "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  put(state, "<text id=\"title\" x=\"20\" y=\"38\" font-size=\"24\">");
  putEscaped(state, title);
  put(state, "</text>\n");
  // The drawing is made in the PDIF file's mils, y negated so that y points up on the page; it
  // is placed once its extent is known, at the end.
  put(state, "<defs>\n<g id=\"board\">\n");
  flushPicture(state);
}

void placeDrawing(PictureState& state) {
  Bounds bounds = state.bounds;
  if (bounds.empty()) {
    bounds.add(0, 0, 1);
  }
  const double width = std::max(bounds.maxX - bounds.minX, 1.0);
  const double height = std::max(bounds.maxY - bounds.minY, 1.0);
  const double scale = std::min(kDrawingWidth / width, kDrawingHeight / height);
  // Page x = scale * x + left; page y = scale * (-y) + top.
  const double left = kDrawingLeft + (kDrawingWidth - width * scale) / 2 - bounds.minX * scale;
  const double top = kDrawingTop + (kDrawingHeight - height * scale) / 2 + bounds.maxY * scale;
  put(state, "<use id=\"drawing\" href=\"#board\" transform=\"translate(");
  putDecimal(state, left);
  put(state, " ");
  putDecimal(state, top);
  put(state, ") scale(");
  putDecimal(state, scale);
  put(state, ")\"/>\n");
}

// Text widths are not known without the viewer's font: this is more than the common sans-serif
// faces take, so that a row is never wider than the room the legend leaves for it.
double textWidthBound(std::string_view text, double fontSize) {
  double ems = 0;
  for (const char c : text) {
    if (c == ' ') {
      ems += 0.4;
    } else if (std::string_view("mwMW@%").find(c) != std::string_view::npos) {
      ems += 1.05;
    } else if ((c >= 'A' && c <= 'Z') ||
               std::string_view("+&?#").find(c) != std::string_view::npos) {
      ems += 0.85;
    } else {
      ems += 0.7;
    }
  }
  return ems * fontSize;
}

std::string plural(long long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A tool's size in mils to a tenth, without a trailing ".0".
std::string milsText(float diameterMils) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits,
                                    static_cast<double>(diameterMils), std::chars_format::fixed, 1);
  std::string text(digits, result.ptr);
  if (text.ends_with(".0")) {
    text.resize(text.size() - 2);
  }
  return text;
}

// The legend's columns: the tool, its size as the drill table writes it and in mils, and what
// the picture draws of it.
constexpr std::size_t kLegendColumns = 6;
constexpr std::array<std::string_view, kLegendColumns> kLegendHeadings = {
    "Tool", "Size", "Mils", "Holes", "Slots", "Labels"};
// Layer names past this many characters are cut: they only ever name an odd layer.
constexpr std::size_t kLongestLegendName = 16;

struct LegendRow {
  std::string_view colour;
  std::array<std::string, kLegendColumns> cells;
};

// One row per tool that the drill table lists or the picture draws, in tool order, then one per
// other layer that drew circles.
std::vector<LegendRow> legendRows(const PictureState& state, const ToolTable& tools) {
  std::vector<GroupCount> groups = state.groups;
  for (int tool = 1; tool <= kMaxToolNumber; ++tool) {
    const std::string key = std::string(kToolLayerPrefix) + std::to_string(tool);
    if (tools[static_cast<std::size_t>(tool)].defined == 1 &&
        std::none_of(groups.begin(), groups.end(),
                     [&](const GroupCount& group) { return group.key == key; })) {
      GroupCount group;
      group.key = key;
      groups.push_back(std::move(group));
    }
  }
  const auto toolOrder = [](const GroupCount& group) {
    if (!isToolKey(group.key)) {
      return std::numeric_limits<double>::max();
    }
    return numberIn(toolNumberOf(group.key)).value_or(std::numeric_limits<double>::max() / 2);
  };
  std::stable_sort(groups.begin(), groups.end(), [&](const GroupCount& a, const GroupCount& b) {
    return toolOrder(a) < toolOrder(b);
  });

  std::vector<LegendRow> rows;
  for (const GroupCount& group : groups) {
    LegendRow row;
    row.colour = colourFor(group.key);
    // A slot draws a circle at each end beside its line.
    const long long holes = std::max<long long>(group.circles - 2 * group.lines, 0);
    row.cells = {"",
                 "",
                 "",
                 std::to_string(holes),
                 std::to_string(group.lines),
                 std::to_string(group.labels)};
    if (!isToolKey(group.key)) {
      row.cells[0] = (group.key.empty() ? "no layer" : group.key).substr(0, kLongestLegendName);
      rows.push_back(std::move(row));
      continue;
    }
    const std::string_view number = toolNumberOf(group.key);
    row.cells[0] = "T" + std::string(number.substr(0, kLongestLegendName - 1));
    const std::optional<double> tool = numberIn(number);
    if (tool && *tool >= 1 && *tool <= kMaxToolNumber && *tool == std::floor(*tool) &&
        tools[static_cast<std::size_t>(*tool)].defined == 1) {
      const float diameter = tools[static_cast<std::size_t>(*tool)].diameterMils;
      row.cells[1] = drillSizeText(diameter);
      row.cells[2] = milsText(diameter);
    } else {
      row.cells[1] = "-";  // a tool that no tool line defined
      row.cells[2] = "-";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

struct LegendLayout {
  std::array<double, kLegendColumns> columnRight{};  // from the block's left, after the swatch
  double blockWidth = 0;
  std::size_t blocks = 1;
  std::size_t rowsPerBlock = 0;
  double scale = 1;
};

// Rows run down in blocks of equal length side by side; the number of blocks is the one that
// lets the legend be drawn largest in its room, and it is scaled down only when even that does
// not fit.
LegendLayout layOutLegend(const std::vector<LegendRow>& rows, double titleWidth, double footWidth,
                          std::size_t footRows) {
  LegendLayout layout;
  double right = kLegendSwatch;
  for (std::size_t column = 0; column < kLegendColumns; ++column) {
    double width = kBoldWidening * textWidthBound(kLegendHeadings[column], kLegendFontSize);
    for (const LegendRow& row : rows) {
      width = std::max(width, textWidthBound(row.cells[column], kLegendFontSize));
    }
    right += (column == 0 ? 0 : kLegendColumnGap) + width;
    layout.columnRight[column] = right;
  }
  layout.blockWidth = right;
  layout.scale = 0;
  const std::size_t count = std::max<std::size_t>(rows.size(), 1);
  for (std::size_t blocks = 1; blocks <= count; ++blocks) {
    const std::size_t perBlock = (count + blocks - 1) / blocks;
    if (blocks > 1 && (count + perBlock - 1) / perBlock < blocks) {
      continue;  // as many rows a block as one block fewer
    }
    const double width = std::max({static_cast<double>(blocks) * layout.blockWidth +
                                       static_cast<double>(blocks - 1) * kLegendBlockGap,
                                   titleWidth, footWidth});
    // The title row, the headings, the tools, the notes below them.
    const double height = static_cast<double>(2 + perBlock + footRows) * kLegendRowHeight;
    const double scale = std::min({1.0, kLegendWidth / width, kLegendHeight / height});
    if (scale > layout.scale) {
      layout.scale = scale;
      layout.blocks = blocks;
      layout.rowsPerBlock = perBlock;
    }
    if (scale >= 1) {
      break;
    }
  }
  return layout;
}

// Legend positions to a tenth of a unit, which is plenty on the page.
void putPlace(PictureState& state, double value) {
  putDecimal(state, std::round(value * 10) / 10);
}

// A row of the legend, placed by its group: the tool's name from the swatch on, the numbers each
// at its column's right edge.
void putLegendCells(PictureState& state, const LegendLayout& layout,
                    const std::array<std::string, kLegendColumns>& cells) {
  for (std::size_t column = 0; column < kLegendColumns; ++column) {
    put(state, "<text x=\"");
    putPlace(state, column == 0 ? kLegendSwatch : layout.columnRight[column]);
    put(state, column == 0 ? "\">" : "\" text-anchor=\"end\">");
    putEscaped(state, cells[column]);
    put(state, "</text>");
  }
  put(state, "</g>\n");
}

// Opens a row's group with its baseline at y.
void openLegendRow(PictureState& state, std::string_view attributes, double left, double y) {
  put(state, "<g ");
  put(state, attributes);
  put(state, " transform=\"translate(");
  putPlace(state, left);
  put(state, " ");
  putPlace(state, y);
  put(state, ")\">");
}

// In legend units: the legend group is placed at the top of its room and scaled to fit it.
void writeLegend(PictureState& state, const ToolTable& tools) {
  const std::vector<LegendRow> rows = legendRows(state, tools);
  constexpr std::string_view title = "Tools";
  constexpr double titleSize = 1.1;  // in font sizes
  std::vector<std::string> notes;
  if (state.notDrawn > 0) {
    notes.push_back(plural(state.notDrawn, "record", "records") + " not drawn (not read)");
  }
  double notesWidth = 0;
  for (const std::string& note : notes) {
    notesWidth = std::max(notesWidth, textWidthBound(note, kLegendFontSize));
  }
  const LegendLayout layout =
      layOutLegend(rows, kBoldWidening * textWidthBound(title, kLegendFontSize * titleSize),
                   notesWidth, notes.size());

  put(state, "<g id=\"legend\" transform=\"translate(");
  putPlace(state, kLegendLeft);
  put(state, " ");
  putPlace(state, kLegendTop);
  put(state, ") scale(");
  putDecimal(state, layout.scale);
  put(state, ")\" font-size=\"");
  putDecimal(state, kLegendFontSize);
  put(state, "\">\n");
  // Baselines sit a fifth of a row above the bottom of their row.
  const auto baseline = [](std::size_t row) {
    return (static_cast<double>(row) + 0.8) * kLegendRowHeight;
  };
  put(state, "<text x=\"0\" y=\"");
  putPlace(state, baseline(0));
  put(state, "\" font-size=\"");
  putPlace(state, kLegendFontSize * titleSize);
  put(state, "\" font-weight=\"bold\">");
  put(state, title);
  put(state, "</text>\n");
  std::array<std::string, kLegendColumns> headings;
  std::copy(kLegendHeadings.begin(), kLegendHeadings.end(), headings.begin());
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const std::size_t block = index / layout.rowsPerBlock;
    const std::size_t line = index % layout.rowsPerBlock;
    const double left = static_cast<double>(block) * (layout.blockWidth + kLegendBlockGap);
    if (line == 0) {
      openLegendRow(state, "font-weight=\"bold\"", left, baseline(1));
      putLegendCells(state, layout, headings);
    }
    const LegendRow& row = rows[index];
    openLegendRow(state, "class=\"row\" fill=\"" + std::string(row.colour) + "\"", left,
                  baseline(2 + line));
    put(state, "<circle cx=\"");
    putPlace(state, kLegendSwatch / 2 - 2);
    put(state, "\" cy=\"");
    putPlace(state, -kLegendFontSize * kCentreDrop);
    put(state, "\" r=\"5\"/>");
    putLegendCells(state, layout, row.cells);
  }
  const std::size_t notesRow = 2 + layout.rowsPerBlock;
  for (std::size_t index = 0; index < notes.size(); ++index) {
    put(state, "<text x=\"0\" y=\"");
    putPlace(state, baseline(notesRow + index));
    put(state, "\">");
    putEscaped(state, notes[index]);
    put(state, "</text>\n");
  }
  put(state, "</g>\n");
}

void closeOutput(PictureState& state) {
  if (state.fileOpen) {
    state.fileOpen = false;
    platform::closeFile(state.file);
  }
}

}  // namespace

SvgPicture::SvgPicture() = default;
SvgPicture::~SvgPicture() = default;
SvgPicture::SvgPicture(SvgPicture&&) noexcept = default;
SvgPicture& SvgPicture::operator=(SvgPicture&&) noexcept = default;

void beginSvgPicture(SvgPicture& picture, std::string_view svgFileName, std::string_view title) {
  picture.state = std::make_unique<PictureState>();
  picture.state->file = platform::createForWriting(svgFileName);
  picture.state->fileOpen = true;
  writeStart(*picture.state, title);
}

void beginSvgPictureInMemory(SvgPicture& picture, std::string& memory, std::string_view title) {
  picture.state = std::make_unique<PictureState>();
  picture.state->memory = &memory;
  writeStart(*picture.state, title);
}

PdifSink pictureSink(SvgPicture& picture) {
  return PdifSink{receivePdifBytes, picture.state.get()};
}

void finishSvgPicture(SvgPicture& picture, const ToolTable& tools) {
  PictureState* state = picture.state.get();
  if (state == nullptr || state->finished || (!state->fileOpen && state->memory == nullptr)) {
    return;
  }
  state->finished = true;
  closeGroup(*state);
  put(*state, "</g>\n</defs>\n");
  placeDrawing(*state);
  writeLegend(*state, tools);
  put(*state, "</svg>\n");
  flushPicture(*state);
  closeOutput(*state);
}

void abandonSvgPicture(SvgPicture& picture) {
  if (PictureState* state = picture.state.get()) {
    state->finished = true;
    try {
      closeOutput(*state);
    } catch (const RunFailure&) {
    }
  }
}

}  // namespace drillpdif
