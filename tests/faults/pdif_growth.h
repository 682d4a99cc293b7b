// How a PDIF file grows with its drill file: a drill file made of one unit repeated gives a PDIF
// file of a head, one unit of records repeated, and a tail. Found from the files that one and
// two units give, it tells what the file for any number of units must hold, byte for byte,
// without holding that file in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace drillpdif::test {

struct Repetition {
  std::string head;  // up to and with the first unit's records; holds the time stamp line
  std::string unit;
  std::string tail;
};

// From the PDIF texts (time stamps masked) for one unit and for two; none when the second unit
// does not just add one more copy of a piece of the first file.
std::optional<Repetition> repetitionOf(const std::string& once, const std::string& twice);

// A drill file of the hole line repeated the given number of times, then the last line: large
// drill files written block by block.
void writeRepeatedDrillFile(const std::filesystem::path& path, std::string_view holeLine,
                            std::int64_t holes, std::string_view lastLine);

enum class Extent { Whole, Prefix };

// Whether the file at path is the head, the unit `more` further times, and the tail (Whole), or
// the first bytes of that (Prefix: a file whose writing was cut short); its time stamp line may
// tell another minute.
testing::AssertionResult isRepetition(const std::filesystem::path& path, const Repetition& expected,
                                      std::int64_t more, Extent extent = Extent::Whole);

}  // namespace drillpdif::test
