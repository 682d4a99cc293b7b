// A sweep of numberText over tens of millions of floats with the checks of
// number_text_check.h: every stride-th bit pattern of all 2^32 (both signs, denormals included),
// then every positive float of each decade named on the command line by its lower power of ten.
//   sweep_number_text [stride [decade...]]
// The default is every 1000th bit pattern and the decades from 0.1 to 10 and from one million to
// ten million, where the digits reach the seventh place and the form changes. Every float from 0
// up: sweep_number_text 0 $(seq -46 38).
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "number_text_check.h"

namespace {

constexpr int kFaultsShown = 20;
constexpr int kDefaultDecades[] = {-1, 0, 6};

// One part of the sweep: a stride over all bit patterns, or one decade.
struct SweepPart {
  std::string name;
  std::uint64_t stride = 0;
  int decade = 0;
  std::uint64_t checked = 0;
  std::uint64_t faults = 0;
  std::string shownFaults;
};

void check(float value, SweepPart& part) {
  if (!std::isfinite(value)) {
    return;
  }
  ++part.checked;
  const std::string fault = drillpdif::fuzz::numberTextFault(value);
  if (fault.empty()) {
    return;
  }
  if (++part.faults <= kFaultsShown) {
    char line[64];
    std::snprintf(line, sizeof line, "numberText(%.9g, bits %08x): ", static_cast<double>(value),
                  std::bit_cast<std::uint32_t>(value));
    part.shownFaults += line + fault + "\n";
  }
}

// The float nearest to 10^power, as a decade's edge: 0 below the smallest float, infinity above
// the largest, so that the decades -46 to 38 hold every float from 0 up.
float decadeEdge(int power) {
  return std::strtof(("1e" + std::to_string(power)).c_str(), nullptr);
}

void sweep(SweepPart& part) {
  if (part.stride > 0) {
    for (std::uint64_t bits = 0; bits <= UINT32_MAX; bits += part.stride) {
      check(std::bit_cast<float>(static_cast<std::uint32_t>(bits)), part);
    }
    return;
  }
  const float upper = decadeEdge(part.decade + 1);
  for (float value = decadeEdge(part.decade); value < upper; value = std::nextafter(value, upper)) {
    check(value, part);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<SweepPart> parts;
  const std::uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
  if (stride > 0) {
    SweepPart part;
    part.name = "every " + std::to_string(stride) + "th bit pattern";
    part.stride = stride;
    parts.push_back(part);
  }
  std::vector<int> decades(std::begin(kDefaultDecades), std::end(kDefaultDecades));
  if (argc > 2) {
    decades.clear();
    for (int i = 2; i < argc; ++i) {
      decades.push_back(std::atoi(argv[i]));
    }
  }
  for (const int decade : decades) {
    SweepPart part;
    part.name =
        "every float of [1e" + std::to_string(decade) + ", 1e" + std::to_string(decade + 1) + ")";
    part.decade = decade;
    parts.push_back(part);
  }

  // The parts are independent: one worker per core takes the next part that is left.
  std::atomic<std::size_t> nextPart = 0;
  const auto worker = [&] {
    for (std::size_t i = nextPart++; i < parts.size(); i = nextPart++) {
      sweep(parts[i]);
    }
  };
  std::vector<std::thread> workers;
  for (unsigned n = 0; n < std::max(1u, std::thread::hardware_concurrency()); ++n) {
    workers.emplace_back(worker);
  }
  for (std::thread& thread : workers) {
    thread.join();
  }

  std::uint64_t checked = 0;
  std::uint64_t faults = 0;
  for (const SweepPart& part : parts) {
    std::printf("%s: %llu values, %llu faults\n%s", part.name.c_str(),
                static_cast<unsigned long long>(part.checked),
                static_cast<unsigned long long>(part.faults), part.shownFaults.c_str());
    checked += part.checked;
    faults += part.faults;
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
  std::printf("sweep_number_text: %llu values in %.1f s, %llu faults\n",
              static_cast<unsigned long long>(checked), seconds.count(),
              static_cast<unsigned long long>(faults));
  return faults == 0 ? 0 : 1;
}
