/*
 * Checks the console functions from outside, by feeding them input and comparing what they return,
 * what they write and what state they leave behind. Input comes from a string in the platform
 * hooks, from a pipe put on fd 0, or from the slave side of a pseudo-terminal. Output is collected
 * in the hooks' transcript or in a pipe on fd 1. The hooks, the cursor column and the standard
 * descriptors belong to the whole process, so each fixture sets them up before a test and puts
 * them back after it.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "failure_of.h"
#include "platform/hooks.h"

namespace drillpdif::platform {
namespace {

using test::failureOf;

using namespace std::chrono_literals;

class ConsoleHooks : public ::testing::Test {
 protected:
  // The column outlives a test, so a new line brings it back to 0. That line end lands in the
  // transcript too, which is why the transcript is emptied last.
  void SetUp() override {
    platformHooks() = PlatformHooks{};
    platformHooks().transcript = &transcript_;
    consoleNewLine();
    transcript_.clear();
  }
  // The hooks point at transcript_, so they are reset before the fixture and its string are
  // destroyed.
  void TearDown() override { platformHooks() = PlatformHooks{}; }

  std::string transcript_;
};

TEST_F(ConsoleHooks, TranscriptReceivesEveryByteWrittenEscapeSequencesIncluded) {
  clearScreen();
  placeCursor(4, 10);
  writeConsole("Input file: ");
  soundBell();
  consoleNewLine();
  placeCursor(0, -3);  // a terminal takes these as row 1, column 1
  EXPECT_EQ(transcript_, "\x1b[2J\x1b[H\x1b[4;10HInput file: \a\n\x1b[1;1H");
}

TEST_F(ConsoleHooks, ColumnFollowsTextNewLinesAndCursorPlacement) {
  struct Case {
    const char* label;
    std::function<void()> steps;
    int column;
  };
  // placeCursor counts columns from 1 and consoleColumn from 0: column 20 reads back as 19, and
  // two more characters make 21. With 80 columns to a row, 85 characters fill one row and leave 5
  // on the next. Columns count bytes, so the two bytes of a UTF-8 letter advance by 2.
  const Case cases[] = {
      {"text advances", [] { writeConsole("abc"); }, 3},
      {"new line resets", [] { writeConsole("abc"), consoleNewLine(); }, 0},
      {"carriage return resets", [] { writeConsole("abc\rde"); }, 2},
      {"control bytes do not advance", [] { writeConsole("a\a\tb\x1b"); }, 2},
      {"bytes from 128 up advance", [] { writeConsole("\xc3\xa9"); }, 2},
      {"placed cursor, counted from 0", [] { placeCursor(5, 20); }, 19},
      {"text after a placed cursor", [] { placeCursor(5, 20), writeConsole("xy"); }, 21},
      {"column beyond the screen stops at the last", [] { placeCursor(1, 200); }, 79},
      {"clear screen resets", [] { writeConsole("abc"), clearScreen(); }, 0},
      {"79 columns", [] { writeConsole(std::string(79, 'x')); }, 79},
      {"a full line wraps to 0", [] { writeConsole(std::string(80, 'x')); }, 0},
      {"wraps again on the next line", [] { writeConsole(std::string(85, 'x')); }, 5},
      {"a line read from redirected input ends at 0",
       [] {
         writeConsole("Prompt? ");
         platformHooks().consoleInput = "answer\n";
         readConsoleLine();
       },
       0},
  };
  for (const Case& row : cases) {
    clearScreen();
    row.steps();
    EXPECT_EQ(consoleColumn(), row.column) << row.label;
  }
}

TEST_F(ConsoleHooks, LinesFromRedirectedInputAreEchoedAndEndInInputPastEnd) {
  platformHooks().consoleInput = "first\r\n\nsecond\nlast";
  writeConsole("? ");
  EXPECT_EQ(readConsoleLine(), "first");
  EXPECT_EQ(readConsoleLine(), "");
  EXPECT_EQ(readConsoleLine(), "second");
  EXPECT_EQ(readConsoleLine(), "last");  // no line end needed on the last line
  // The echo ends each line with a bare line feed, whether the input had CR LF, LF or, as after
  // "last", nothing.
  EXPECT_EQ(transcript_, "? first\n\nsecond\nlast\n");
  EXPECT_EQ(failureOf([] { readConsoleLine(); }), Condition::InputPastEnd);
  EXPECT_TRUE(consoleRedirected());
}

TEST_F(ConsoleHooks, InputPastEndNamesTheCallersLine) {
  platformHooks().consoleInput = "";
  // The offset is the distance from this line to the readConsoleLine call below; it must change
  // with any line put between them.
  const auto expectedLine = std::source_location::current().line() + 2;
  try {
    readConsoleLine();
    FAIL() << "no failure";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.where.line(), expectedLine);
    EXPECT_TRUE(std::string_view(failure.where.file_name()).ends_with("console_test.cpp"));
  }
}

TEST_F(ConsoleHooks, KeysComeFromTheSameInputAsLines) {
  // The two key calls take a and b, so the line read next is only what is left before the line
  // end: an empty one. The discard then takes "rest".
  platformHooks().consoleInput = "ab\nrest";
  EXPECT_TRUE(pollKey());
  waitForKey();
  EXPECT_EQ(readConsoleLine(), "");
  discardTypedKeys();
  EXPECT_EQ(platformHooks().consoleInput, "");
  EXPECT_EQ(failureOf([] { waitForKey(); }), Condition::InputPastEnd);
  EXPECT_EQ(failureOf([] { pollKey(); }), Condition::InputPastEnd);
  discardTypedKeys();  // nothing waiting and no failure
  // Only the line read was echoed; keys and discarded input leave no trace.
  EXPECT_EQ(transcript_, "\n");
}

// Makes fd 0 or fd 1 another file for one test and puts the original back.
class Redirection {
 public:
  // Takes ownership of descriptor: once target refers to the same file, the extra descriptor is
  // closed, and the caller must not close it again.
  Redirection(int target, int descriptor) : target_(target), saved_(::dup(target)) {
    ::dup2(descriptor, target_);
    ::close(descriptor);
  }
  ~Redirection() { putBack(); }
  // May be called before the destructor runs; saved_ at -1 makes the second call do nothing.
  void putBack() {
    if (saved_ >= 0) {
      ::dup2(saved_, target_);
      ::close(saved_);
      saved_ = -1;
    }
  }

 private:
  int target_;
  int saved_;
};

std::string waitingBytes(int descriptor) {
  std::string bytes;
  struct pollfd ready {
    descriptor, POLLIN, 0
  };
  char buffer[256];
  while (::poll(&ready, 1, 0) > 0) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    // A hung-up writer also makes poll report ready, with no bytes to read; without this exit the
    // loop would never end.
    if (count <= 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

void writeAll(int descriptor, std::string_view bytes) {
  ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST_F(ConsoleHooks, APipeIsReadNoFurtherThanTheLineAndOneByteIsOneKey) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Redirection input(STDIN_FILENO, ends[0]);
  // On a pipe, ESC [ A counts as three keys. They are still there to be taken only if the line
  // read before them stops right after its line feed.
  writeAll(ends[1], "one\r\n\x1b[Awo\n");
  EXPECT_TRUE(consoleRedirected());
  EXPECT_EQ(readConsoleLine(), "one");
  waitForKey();            // ESC
  EXPECT_TRUE(pollKey());  // [
  EXPECT_TRUE(pollKey());  // A
  EXPECT_EQ(readConsoleLine(), "wo");
  EXPECT_FALSE(pollKey());  // nothing waiting, the pipe still open
  writeAll(ends[1], "xyz");
  discardTypedKeys();
  EXPECT_FALSE(pollKey());
  writeAll(ends[1], "tail");
  ::close(ends[1]);
  // The closed writer ends this line in place of a line feed. From then on pollKey raises
  // InputPastEnd, where the open but empty pipe made it return false.
  EXPECT_EQ(readConsoleLine(), "tail");
  EXPECT_EQ(failureOf([] { readConsoleLine(); }), Condition::InputPastEnd);
  EXPECT_EQ(failureOf([] { pollKey(); }), Condition::InputPastEnd);
  EXPECT_EQ(failureOf([] { waitForKey(); }), Condition::InputPastEnd);
  EXPECT_EQ(transcript_, "one\nwo\ntail\n");
}

TEST_F(ConsoleHooks, OutputWaitsInTheBufferUntilAReadFlushesIt) {
  platformHooks().transcript = nullptr;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Redirection output(STDOUT_FILENO, ends[1]);
  writeConsole("Prompt? ");
  const std::string beforeRead = waitingBytes(ends[0]);
  platformHooks().consoleInput = "answer\n";
  readConsoleLine();
  const std::string atRead = waitingBytes(ends[0]);
  flushConsole();
  const std::string afterFlush = waitingBytes(ends[0]);
  // Standard output is put back before the expectations, since a failure message printed earlier
  // would go into the pipe.
  output.putBack();
  ::close(ends[0]);
  EXPECT_EQ(beforeRead, "");
  // The read flushes the prompt before taking the line, but its own echo stays in the buffer until
  // flushConsole.
  EXPECT_EQ(atRead, "Prompt? ");
  EXPECT_EQ(afterFlush, "answer\n");
}

// A pseudo-terminal whose slave side is fd 0; the test types on the master side.
class TerminalInput : public ConsoleHooks {
 protected:
  void SetUp() override {
    ConsoleHooks::SetUp();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    // The slave can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from becoming the
    // controlling terminal of the test process.
    const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    input_.emplace(STDIN_FILENO, slave);
    ASSERT_EQ(::tcgetattr(STDIN_FILENO, &original_), 0);
  }
  void TearDown() override {
    // Also runs when an assertion stopped SetUp early; resetting an empty input_ does nothing.
    input_.reset();
    ::close(master_);
    ConsoleHooks::TearDown();
  }

  void type(std::string_view keys) { writeAll(master_, keys); }
  // What the terminal echoed back, after a moment for it to arrive.
  std::string echoed() {
    std::string bytes;
    struct pollfd ready {
      master_, POLLIN, 0
    };
    char buffer[256];
    // The 100 ms start anew with each chunk, so an empty result means that nothing arrived for
    // that long.
    while (::poll(&ready, 1, 100) > 0) {
      const ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count <= 0) {
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }
  // Modes belong to the terminal and not to a thread or process, so this also shows changes made
  // by a waiting thread or a forked child.
  tcflag_t localModes() {
    struct termios now {};
    ::tcgetattr(STDIN_FILENO, &now);
    return now.c_lflag;
  }
  void expectModesAsFound() {
    struct termios now {};
    ASSERT_EQ(::tcgetattr(STDIN_FILENO, &now), 0);
    EXPECT_EQ(now.c_lflag, original_.c_lflag);
    EXPECT_EQ(now.c_cc[VMIN], original_.c_cc[VMIN]);
    EXPECT_EQ(now.c_cc[VTIME], original_.c_cc[VTIME]);
  }

  int master_ = -1;
  std::optional<Redirection> input_;
  struct termios original_ {};
};

TEST_F(TerminalInput, LinesUseTheTerminalsOwnEditingAndEcho) {
  type("helx\x7flo\n");  // DEL erases the x
  EXPECT_EQ(readConsoleLine(), "hello");
  EXPECT_EQ(consoleColumn(), 0);
  EXPECT_EQ(transcript_, "");  // the terminal echoed, not the program
  // Erasing the x echoes bytes of its own between "hel" and "lo", so the whole word cannot be
  // searched for.
  EXPECT_NE(echoed().find("hel"), std::string::npos);
  expectModesAsFound();
}

TEST_F(TerminalInput, AnEscapeSequenceIsOneKey) {
  // The literal is split before b because \x1bb would be read as one hexadecimal escape. Unlike on
  // a pipe, each sequence here, and the two bytes of the accented letter, must count as one key.
  type(
      "\x1b[A\x1bOP\x1b[15~\x1b[[A\x1b"
      "b\xc3\xa9k");
  waitForKey();            // cursor up
  waitForKey();            // F1
  waitForKey();            // F5
  waitForKey();            // F1 of the Linux console
  waitForKey();            // Alt-b
  waitForKey();            // e acute
  EXPECT_TRUE(pollKey());  // k
  EXPECT_FALSE(pollKey());
  expectModesAsFound();
}

TEST_F(TerminalInput, ALoneEscapeIsOneKeyAndTheNextKeyAnother) {
  type("\x1b");
  waitForKey();
  EXPECT_FALSE(pollKey());
  type("x");
  // pollKey does not wait, so the byte gets time to pass through the terminal first.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(pollKey());
  expectModesAsFound();
}

TEST_F(TerminalInput, AKeyTypedBeforeTheWaitEndsItAtOnceAndDiscardTakesTheRest) {
  type("ab");  // typed while the terminal was in line mode
  std::this_thread::sleep_for(20ms);
  // Without a line end these keys cannot be read in line mode; they become readable when the poll
  // switches to key mode.
  EXPECT_TRUE(pollKey());
  type("cd");
  std::this_thread::sleep_for(20ms);
  discardTypedKeys();
  EXPECT_FALSE(pollKey());
  expectModesAsFound();
}

TEST_F(TerminalInput, WaitsInKeyModeWithoutEchoAndRestoresAfterwards) {
  std::thread waiter([] { waitForKey(); });
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  // The key is typed only once key mode is on, as line mode would echo it. The deadline keeps a
  // wait that never switches from hanging this loop.
  while ((localModes() & ICANON) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(localModes() & (ICANON | ECHO), 0u);
  type("q");
  waiter.join();
  EXPECT_EQ(echoed(), "");  // a key typed during the wait is not echoed
  expectModesAsFound();
}

TEST_F(TerminalInput, KeysTypedDuringThePauseAreNotEchoedAndAreDiscarded) {
  std::thread pauser([] { pauseBriefly(); });
  std::this_thread::sleep_for(100ms);  // well inside the half-second pause
  type("zz");
  pauser.join();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(echoed(), "");
  discardTypedKeys();
  EXPECT_FALSE(pollKey());
  expectModesAsFound();
}

TEST_F(TerminalInput, ASignalDuringAKeyWaitRestoresTheModesAndEndsTheProgram) {
  // Each signal goes to a forked child, so that it ends the child and not the test program.
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signalNumber));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Ctrl-\ must not leave a core file even where the user allows them.
      const struct rlimit coreAllowed { RLIM_INFINITY, RLIM_INFINITY };
      ::setrlimit(RLIMIT_CORE, &coreAllowed);
      // Neither an exception nor a normal return may carry the child on into the rest of the test
      // run; an exit with 0 then fails the WIFSIGNALED check.
      try {
        waitForKey();
      } catch (...) {
      }
      ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while ((localModes() & ICANON) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(localModes() & ICANON, 0u) << "the child never waited in key mode";
    ::kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_FALSE(WCOREDUMP(status));
    // The parent never changed the modes, so finding them as before shows that the child put them
    // back before it died.
    expectModesAsFound();
  }
}

TEST_F(TerminalInput, RestoreConsoleIsHarmlessWhenNothingChanged) {
  // The second call covers a repeated restore, which must leave the modes alone as well.
  restoreConsole();
  restoreConsole();
  expectModesAsFound();
}

}  // namespace
}  // namespace drillpdif::platform
