#include "drill/line_problem.h"

namespace drillpdif {

std::string quotedLine(std::string_view line) {
  std::string quoted = "\"";
  quoted += line.substr(0, kQuotedLineLength);
  quoted += '"';
  return quoted;
}

}  // namespace drillpdif
