// Runs the program named by DRILLPDIF_MEASURED as its only child, on the same terminal and with the
// same environment, and writes the child's peak resident memory (KiB) and processor time
// (microseconds) to the file named by DRILLPDIF_USAGE. Ends as the child ended.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

int main() {
  const char* program = std::getenv("DRILLPDIF_MEASURED");
  const char* report = std::getenv("DRILLPDIF_USAGE");
  if (program == nullptr || report == nullptr) {
    std::fputs("usage_wrapper: DRILLPDIF_MEASURED and DRILLPDIF_USAGE must be set\n", stderr);
    return 125;
  }
  const pid_t child = fork();
  if (child < 0) {
    return 125;
  }
  if (child == 0) {
    char* arguments[] = {const_cast<char*>(program), nullptr};
    execve(program, arguments, environ);
    _exit(127);
  }
  // The terminal's interrupts reach the child too; the wrapper only reports how it ended.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      return 125;
    }
  }
  if (FILE* out = std::fopen(report, "w")) {
    const long long processorMicroseconds =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
        usage.ru_stime.tv_usec;
    std::fprintf(out, "%ld %lld\n", usage.ru_maxrss, processorMicroseconds);
    std::fclose(out);
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
