// Starting the converter on Windows: found like a command typed at the prompt, started without
// a command interpreter, one argument quoted by the rules that the C runtime splits by.
#include <windows.h>

#include <string>

#include "platform/argument_quoting.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/run_failure.h"
#include "platform/text_win32.h"

namespace drillpdif::platform {
namespace {

// Only programs that run without a command interpreter: a .bat or .cmd file would be run by
// cmd.exe, which reads &, ^ and % in the argument as its own.
constexpr const wchar_t* kProgramExtensions[] = {L".exe", L".com"};

std::wstring searchProgram(const std::wstring& program) {
  for (const wchar_t* extension : kProgramExtensions) {
    wchar_t found[MAX_PATH];
    const DWORD length =
        ::SearchPathW(nullptr, program.c_str(), extension, MAX_PATH, found, nullptr);
    if (length > 0 && length < MAX_PATH) {
      return found;
    }
  }
  return {};
}

bool meansNotFound(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return true;
    default:
      return false;
  }
}

}  // namespace

ProgramRun runProgram(std::string_view program, std::string_view argument,
                      std::source_location where) {
  // The program shares the console: it finds everything written so far and the console modes
  // as they were when the run started.
  flushConsole();
  restoreConsole();
  const std::wstring programName = wideText(program);
  const std::wstring path = searchProgram(programName);
  if (path.empty()) {
    return ProgramRun::NotFound;
  }
  std::wstring commandLine =
      quotedArgument(programName) + L" " + quotedArgument(wideText(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started)) {
    const DWORD error = ::GetLastError();
    if (meansNotFound(error)) {
      return ProgramRun::NotFound;
    }
    raiseFailure(error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY
                     ? Condition::OutOfMemory
                     : Condition::IllegalFunctionCall,
                 where);
  }
  ::CloseHandle(started.hThread);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  ::CloseHandle(started.hProcess);
  return ProgramRun::Finished;
}

}  // namespace drillpdif::platform
