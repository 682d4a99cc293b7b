// Every condition that a file operation can raise, with the message that the failure table gives
// it: both file-operation countdowns fail each operation with each of them.
#pragma once

#include <string_view>

#include "platform/run_failure.h"

namespace drillpdif::test {

struct FileCondition {
  Condition condition;
  // Empty: the general message, which the dialog follows with the stop report and the command
  // line with the error number and the step that failed.
  std::string_view message;
};

inline constexpr FileCondition kFileConditions[] = {
    {Condition::IllegalFunctionCall, ""},
    {Condition::OutOfMemory, ""},
    {Condition::BadFileNameOrNumber, ""},  // the dialog ends silently on it
    {Condition::FileNotFound, "The specified file does not exist."},
    {Condition::DeviceIoError, "You should probably format the diskette."},
    {Condition::DiskFull, ""},
    {Condition::BadFileName, "The file name you specified was not correct."},
    {Condition::TooManyFiles, ""},
    {Condition::DeviceUnavailable, "The drive you named is unavailable."},
    {Condition::PermissionDenied, ""},
    {Condition::DiskNotReady, "The drive was not ready. Check the drive!"},
    {Condition::PathFileAccessError, ""},
    {Condition::PathNotFound, ""},
};

}  // namespace drillpdif::test
