#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/console.h"
#include "platform/run_failure.h"

extern char** environ;

namespace drillpdif::platform {
namespace {

// Errors of posix_spawnp that mean: no program of that name can be executed.
bool meansNotFound(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ETXTBSY:
      return true;
    default:
      return false;
  }
}

}  // namespace

ProgramRun runProgram(std::string_view program, std::string_view argument,
                      std::source_location where) {
  // The program shares the console: it finds everything written so far and the terminal as the
  // user's shell left it.
  flushConsole();
  restoreConsole();
  std::string programText(program);
  std::string argumentText(argument);
  char* arguments[] = {programText.data(), argumentText.data(), nullptr};

  // The console and the files ignore SIGPIPE and SIGXFSZ for themselves; the program gets the
  // defaults back.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t defaultSignals;
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);
  sigaddset(&defaultSignals, SIGXFSZ);
  ::posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  const int error =
      ::posix_spawnp(&child, programText.c_str(), nullptr, &attributes, arguments, environ);
  ::posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    if (meansNotFound(error)) {
      return ProgramRun::NotFound;
    }
    raiseFailure(error == ENOMEM || error == EAGAIN ? Condition::OutOfMemory
                                                    : Condition::IllegalFunctionCall,
                 where);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ProgramRun::Finished;
}

}  // namespace drillpdif::platform
