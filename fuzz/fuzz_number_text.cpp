// Every 4 bytes of the input are one float bit pattern; numberText of each finite value must be
// well formed and read back within 7 significant digits (number_text_check.h).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number_text_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size; at += 4) {
    std::uint8_t bytes[4] = {};
    std::memcpy(bytes, data + at, size - at < 4 ? size - at : 4);
    const float value = std::bit_cast<float>(bytes);
    if (!std::isfinite(value)) {
      continue;  // never stored: toSingle refuses them
    }
    const std::string fault = drillpdif::fuzz::numberTextFault(value);
    if (!fault.empty()) {
      std::fprintf(stderr, "numberText(%.9g, bits %08x): %s\n", static_cast<double>(value),
                   std::bit_cast<std::uint32_t>(value), fault.c_str());
      std::abort();
    }
  }
  return 0;
}
