// Writes a large Excellon drill file shaped like a panel from a board house: an M48 header in
// inches with leading zeros, 10 to 30 tools defined with C, F and S, then the body after "%" with
// the holes grouped per tool behind bare tool selections, coordinates in 2.4 format along a
// serpentine drill path, and M30. Every line ends in CR LF. The same arguments always give the
// same bytes (fixed seed, own generator, integer arithmetic only).
//
// With --metric the same panel is written as the decimal metric writers write it: a format
// comment, METRIC, tool diameters in mm, and coordinates in mm with a decimal point and their
// trailing zeros dropped (X12.7Y-5.08).
//
//   generate_drill <holes> <output file> [--tools N] [--seed N] [--metric]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultTools = 20;
constexpr int kMinTools = 10;
constexpr int kMaxTools = 30;
constexpr std::uint64_t kDefaultSeed = 20240601;

// Panel of 18 by 24 inches with a half-inch border, in ten-thousandths of an inch.
constexpr int kPanelMinX = 5000;
constexpr int kPanelMaxX = 175000;
constexpr int kPanelMinY = 5000;
constexpr int kPanelMaxY = 235000;
// The drill path sweeps the panel in bands of half an inch, left to right, then right to left.
constexpr int kBandHeight = 5000;

// Drill sizes in ten-thousandths of an inch, the usual range from vias to mounting holes.
constexpr int kDiameters[kMaxTools] = {120,  135,  160,  200,  250,  280,  310,  350,  380,  400,
                                       420,  465,  520,  595,  625,  700,  785,  860,  935,  1015,
                                       1100, 1250, 1285, 1360, 1470, 1570, 1660, 1770, 1875, 2500};

// Share of the holes per tool, in parts, for the tools that are not kept to a few holes: vias and
// small pads take most of a board's holes.
constexpr int kShareParts[kMaxTools] = {400, 180, 120, 90, 60, 45, 35, 30, 24, 20,
                                        16,  14,  12,  10, 9,  8,  7,  6,  5,  5,
                                        4,   4,   3,   3,  3,  2,  2,  2,  2,  2};

// The largest tools (tooling and mounting holes) get only these few holes each.
constexpr int kFewHoles[] = {4, 6, 3};
constexpr int kFewHoleTools = 3;

struct Hole {
  int x;
  int y;
};

struct Stretch {
  int tool;  // 1-based tool number
  std::int64_t holes;
};

// xorshift64*: the same sequence on every platform and library.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
  int between(int low, int high) {  // inclusive
    return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
};

struct Writer {
  std::FILE* file;
  std::vector<char> buffer;
  void put(const char* text, std::size_t length) {
    if (buffer.size() + length > (1u << 20)) {
      flush();
    }
    buffer.insert(buffer.end(), text, text + length);
  }
  void line(const std::string& text) {
    put(text.data(), text.size());
    put("\r\n", 2);
  }
  void flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) {
      std::perror("generate_drill: write");
      std::exit(1);
    }
    buffer.clear();
  }
};

std::vector<std::int64_t> holesPerTool(std::int64_t holes, int tools) {
  std::vector<std::int64_t> counts(static_cast<std::size_t>(tools), 0);
  std::int64_t rest = holes;
  for (int i = 0; i < kFewHoleTools && rest > 0; ++i) {
    const auto tool = static_cast<std::size_t>(tools - 1 - i);
    counts[tool] = std::min<std::int64_t>(kFewHoles[i], rest);
    rest -= counts[tool];
  }
  const int shared = tools - kFewHoleTools;
  std::int64_t parts = 0;
  for (int i = 0; i < shared; ++i) {
    parts += kShareParts[i];
  }
  std::int64_t given = 0;
  for (int i = 0; i < shared; ++i) {
    counts[static_cast<std::size_t>(i)] = rest * kShareParts[i] / parts;
    given += counts[static_cast<std::size_t>(i)];
  }
  counts[0] += rest - given;
  return counts;
}

// The body's tool selections in order. Two tools are drilled in two stretches, as when a file
// merges two drill programs, so their selection comes back later in the body.
std::vector<Stretch> bodyStretches(const std::vector<std::int64_t>& counts) {
  const int tools = static_cast<int>(counts.size());
  std::vector<Stretch> order;
  std::vector<Stretch> later;
  for (int tool = 1; tool <= tools; ++tool) {
    const std::int64_t holes = counts[static_cast<std::size_t>(tool - 1)];
    if ((tool == 1 || tool == 4) && holes >= 2) {
      order.push_back({tool, holes - holes / 3});
      later.push_back({tool, holes / 3});
    } else {
      order.push_back({tool, holes});
    }
  }
  // The second stretches come after the middle of the tool list.
  if (!later.empty()) {
    order.insert(order.begin() + tools / 2, later.front());
  }
  if (later.size() > 1) {
    order.push_back(later.back());
  }
  return order;
}

// Holes of one stretch: points on the tool's grid, sorted along the serpentine path.
std::vector<Hole> stretchHoles(std::int64_t count, int grid, Random& random) {
  std::vector<Hole> holes(static_cast<std::size_t>(count));
  for (Hole& hole : holes) {
    hole.x = random.between(kPanelMinX / grid, kPanelMaxX / grid) * grid;
    hole.y = random.between(kPanelMinY / grid, kPanelMaxY / grid) * grid;
  }
  std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) {
    const int bandA = a.y / kBandHeight;
    const int bandB = b.y / kBandHeight;
    if (bandA != bandB) {
      return bandA < bandB;
    }
    return bandA % 2 == 0 ? a.x < b.x : a.x > b.x;
  });
  return holes;
}

// Ten-thousandths of an inch in mm, exactly (1 = 0.00254 mm), with a point and no trailing zeros.
std::string millimetres(int tenThousandths) {
  const long long hundredThousandths = static_cast<long long>(tenThousandths) * 254;
  std::string text = std::to_string(hundredThousandths / 100000);
  std::string fraction = std::to_string(hundredThousandths % 100000);
  fraction.insert(0, 5 - fraction.size(), '0');
  fraction.erase(fraction.find_last_not_of('0') + 1);
  if (!fraction.empty()) {
    text += "." + fraction;
  }
  return text;
}

std::string toolDefinition(int tool, int diameter, bool metric) {
  // Feed in inches per minute and spindle speed in thousands of rpm fall with the drill size.
  const int feed = std::max(30, 220 - diameter / 12);
  const int speed = std::max(10, 1300000 / (diameter * 100));
  char text[64];
  if (metric) {
    std::snprintf(text, sizeof text, "T%02dC%sF%03dS%d", tool, millimetres(diameter).c_str(), feed,
                  speed);
  } else {
    std::snprintf(text, sizeof text, "T%02dC%d.%04dF%03dS%d", tool, diameter / 10000,
                  diameter % 10000, feed, speed);
  }
  return text;
}

void writeDrillFile(Writer& out, std::int64_t holes, int tools, std::uint64_t seed, bool metric) {
  out.line("M48");
  if (metric) {
    out.line("; DRILL FILE  PANEL 457.2 X 609.6 MM");
    out.line("; FORMAT={-:-/ absolute / metric / decimal}");
    out.line("FMAT,2");
    out.line("METRIC");
  } else {
    out.line(";DRILL FILE  PANEL 18.0 X 24.0 IN");
    out.line("INCH,LZ");
    out.line("FMAT,2");
  }
  for (int tool = 1; tool <= tools; ++tool) {
    out.line(toolDefinition(tool, kDiameters[tool - 1], metric));
  }
  out.line("%");
  out.line("G05");
  out.line("G90");

  Random random{seed};
  char text[32];
  for (const Stretch& stretch : bodyStretches(holesPerTool(holes, tools))) {
    std::snprintf(text, sizeof text, "T%02d", stretch.tool);
    out.line(text);
    // Vias sit on a 5-mil grid, component holes on the 25-mil grid.
    const int grid = stretch.tool <= 3 ? 50 : 250;
    for (const Hole& hole : stretchHoles(stretch.holes, grid, random)) {
      if (metric) {
        out.line("X" + millimetres(hole.x) + "Y" + millimetres(hole.y));
        continue;
      }
      const int length = std::snprintf(text, sizeof text, "X%06dY%06d\r\n", hole.x, hole.y);
      out.put(text, static_cast<std::size_t>(length));
    }
  }
  out.line("M30");
}

[[noreturn]] void usage() {
  std::fprintf(
      stderr, "usage: generate_drill <holes> <output file> [--tools %d-%d] [--seed N] [--metric]\n",
      kMinTools, kMaxTools);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    usage();
  }
  const long long holes = std::atoll(argv[1]);
  const char* path = argv[2];
  int tools = kDefaultTools;
  std::uint64_t seed = kDefaultSeed;
  bool metric = false;
  if (argc > 3 && std::strcmp(argv[argc - 1], "--metric") == 0) {
    metric = true;
    --argc;
  }
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--tools") == 0) {
      tools = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      usage();
    }
  }
  if (holes < 1 || tools < kMinTools || tools > kMaxTools || seed == 0 || argc % 2 == 0) {
    usage();
  }
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::perror(path);
    return 1;
  }
  Writer out{file, {}};
  out.buffer.reserve(1u << 20);
  writeDrillFile(out, holes, tools, seed, metric);
  out.flush();
  if (std::fclose(file) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
