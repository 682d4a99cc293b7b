#include "platform/argument_quoting.h"

#include <gtest/gtest.h>

namespace drillpdif::platform {
namespace {

// Each row: an argument and the command-line text that the C runtime splits back into it.
TEST(QuotedArgument, GivesBackEachArgumentWholeByTheSplittingRules) {
  struct Row {
    const wchar_t* argument;
    const wchar_t* quoted;
  };
  const Row rows[] = {
      {L"BOARD.PDF", L"\"BOARD.PDF\""},
      {L"", L"\"\""},
      {L"C:\\PCB JOBS\\A&B^C.PDF", L"\"C:\\PCB JOBS\\A&B^C.PDF\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"C:\\OUT\\", L"\"C:\\OUT\\\\\""},
      {L"C:\\OUT\\\\", L"\"C:\\OUT\\\\\\\\\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"a\\\\b", L"\"a\\\\b\""},
      {L"%PATH% !x!", L"\"%PATH% !x!\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(quotedArgument(row.argument), row.quoted) << testing::PrintToString(row.argument);
  }
}

}  // namespace
}  // namespace drillpdif::platform
