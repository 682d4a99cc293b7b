/*
 * Runs a program on a pseudo-terminal and lets a test type to it and look at the resulting screen.
 * Output moves only when the test calls a waiting method: pump reads the master side, keeps the
 * raw bytes and feeds them to libvterm, whose answers to queries go back through the master as
 * input. The waiting methods repeat that step until a condition, a time or the child's end. The
 * child's end is recorded once by reap, and the destructor and unreadInput depend on that record.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace drillpdif::test {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void failSystemCall(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Encodes one code point, with the branch chosen by how many bits it needs. U+00E9 takes two
// bytes: 0xC0 | 3 gives C3, and 0x80 | 0x29 gives A9.
std::string utf8(uint32_t code) {
  std::string text;
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

std::string trimEnd(std::string text) {
  // For a text of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A terminal may accept only part of the bytes, so the rest is sent again. An interrupted write is
// retried, and other errors throw.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      failSystemCall("write");
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

VirtualScreen::VirtualScreen() {
  terminal_ = vterm_new(kScreenRows, kScreenColumns);
  vterm_set_utf8(terminal_, 1);
  // libvterm keeps this pointer for its callbacks, so the object must stay at its address; the
  // deleted copy operations ensure that.
  vterm_output_set_callback(terminal_, &VirtualScreen::forwardReply, this);
  screen_ = vterm_obtain_screen(terminal_);
  // Static because libvterm keeps the address of the table rather than a copy. Callbacks left null
  // are simply not called.
  static VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks all{};
    all.bell = &VirtualScreen::countBell;
    return all;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

VirtualScreen::~VirtualScreen() {
  vterm_free(terminal_);
}

// Bells and replies are delivered through the callbacks during this call, so the reply sink may
// run before it returns.
void VirtualScreen::feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void VirtualScreen::onReply(std::function<void(std::string_view)> sink) {
  replySink_ = std::move(sink);
}

int VirtualScreen::countBell(void* user) {
  ++static_cast<VirtualScreen*>(user)->bells_;
  return 1;
}

void VirtualScreen::forwardReply(const char* bytes, size_t length, void* user) {
  auto* self = static_cast<VirtualScreen*>(user);
  if (self->replySink_)
    self->replySink_(std::string_view(bytes, length));
}

// Rows count from 1 here and from 0 in libvterm. A cell never written to becomes a blank, which
// keeps later columns in place. The result can be longer than 80 bytes, because a character may
// take several bytes and a cell may hold combining marks.
std::string VirtualScreen::rawRow(int row) const {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      text += utf8(cell.chars[i]);
    }
  }
  return text;
}

std::string VirtualScreen::row(int row) const {
  return trimEnd(rawRow(row));
}

CursorPosition VirtualScreen::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return CursorPosition{position.row + 1, position.col + 1};
}

std::string VirtualScreen::dump() const {
  std::ostringstream out;
  out << "screen, cursor " << cursor() << ", bells " << bells_ << ":\n";
  for (int row = 1; row <= kScreenRows; ++row) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d|", row);
    out << number << this->row(row) << "\n";
  }
  return out.str();
}

PtyTerminal::PtyTerminal(const ProgramLaunch& launch) {
  winsize size{};
  size.ws_row = kScreenRows;
  size.ws_col = kScreenColumns;
  // openpty, fork and login_tty are what forkpty does; keeping the slave open here as well means
  // that nothing the child writes just before it ends is lost, and its unread input can be read.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    failSystemCall("openpty");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, so the program cannot have changed the modes yet.
  modesAtStart_ = terminalModes();
  screen_.onReply([this](std::string_view reply) { writeAll(master_, reply); });

  const PreparedLaunch prepared(launch);
  // The child receives a duplicate, which login_tty turns into its controlling terminal and its
  // three standard streams. The parent closes its own duplicate and goes on holding slave_.
  int childSlave = ::dup(slave_);
  if (childSlave < 0)
    failSystemCall("dup");
  pid_ = ::fork();
  if (pid_ < 0)
    failSystemCall("fork");
  if (pid_ == 0) {
    // Status 125 tells a failed terminal setup from the 127 that execInChild uses.
    if (::login_tty(childSlave) != 0)
      _exit(125);
    prepared.execInChild();
  }
  ::close(childSlave);
}

PtyTerminal::~PtyTerminal() {
  // Once the child has been reaped its pid may belong to another process, so the signal is sent
  // only while no end is recorded.
  if (pid_ > 0 && !end_.ended) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  ::close(master_);
  ::close(slave_);
}

void PtyTerminal::send(std::string_view keys) {
  writeAll(master_, keys);
}

void PtyTerminal::sendSignal(int signal) {
  ::kill(pid_, signal);
}

// Does at most one read of up to 4096 bytes, so a long output takes several calls. A timeout, a
// failed poll and a failed read all give false.
bool PtyTerminal::pump(std::chrono::milliseconds wait) {
  pollfd ready{master_, POLLIN, 0};
  int count = ::poll(&ready, 1, static_cast<int>(wait.count()));
  if (count <= 0 || (ready.revents & POLLIN) == 0)
    return false;
  char buffer[4096];
  ssize_t length = ::read(master_, buffer, sizeof buffer);
  if (length <= 0)
    return false;
  std::string_view bytes(buffer, static_cast<size_t>(length));
  output_ += bytes;
  screen_.feed(bytes);
  return true;
}

void PtyTerminal::reap(bool block) {
  // A reaped pid must not be waited for again; the first recorded end stands.
  if (end_.ended)
    return;
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (done == pid_)
    end_ = endFromStatus(status);
}

testing::AssertionResult PtyTerminal::waitFor(const std::function<bool()>& condition,
                                              std::string_view what,
                                              std::chrono::milliseconds deadline) {
  auto until = Clock::now() + deadline;
  // The condition is tested before the clock, so one that already holds succeeds even with a
  // deadline of zero. The end of the program does not cut the wait short.
  while (!condition()) {
    if (Clock::now() >= until) {
      // Refreshes the recorded end, so that the message tells whether the program is still running
      // or how it ended.
      reap(false);
      return testing::AssertionFailure()
             << "timed out waiting for " << what << "; the program " << end_.describe() << "\n"
             << dump();
    }
    pump(std::chrono::milliseconds(20));
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult PtyTerminal::waitForRow(int row, std::string_view text,
                                                 std::chrono::milliseconds deadline) {
  std::string what = "row " + std::to_string(row) + " to read \"" + std::string(text) + "\"";
  // The row is compared without its trailing blanks, so a text that ends in a blank can never
  // match.
  return waitFor([&] { return this->row(row) == text; }, what, deadline);
}

testing::AssertionResult PtyTerminal::waitForCursor(CursorPosition position,
                                                    std::chrono::milliseconds deadline) {
  std::ostringstream what;
  what << "the cursor at " << position;
  return waitFor([&] { return cursor() == position; }, what.str(), deadline);
}

void PtyTerminal::settle(std::chrono::milliseconds time) {
  auto until = Clock::now() + time;
  while (Clock::now() < until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // The cast cuts a remainder below one millisecond to 0, which would make poll return at once
    // and the loop spin.
    pump(std::max(left, std::chrono::milliseconds(1)));
  }
}

ProcessEnd PtyTerminal::waitForExit(std::chrono::milliseconds deadline) {
  auto until = Clock::now() + deadline;
  // Output is read while waiting because a child blocked on a full terminal buffer could not end.
  // If the deadline passes, the child is left running and the returned end has ended false.
  while (!end_.ended && Clock::now() < until) {
    pump(std::chrono::milliseconds(20));
    reap(false);
  }
  // The slave stays open here, so whatever the child wrote is still to be read.
  while (pump(std::chrono::milliseconds(50))) {
  }
  return end_;
}

bool PtyTerminal::running() {
  reap(false);
  return !end_.ended;
}

std::string PtyTerminal::terminalModes() const {
  termios modes{};
  if (::tcgetattr(master_, &modes) != 0)
    failSystemCall("tcgetattr");
  std::ostringstream out;
  out << std::hex << modes.c_iflag << ':' << modes.c_oflag << ':' << modes.c_cflag << ':'
      << modes.c_lflag << ':' << ::cfgetispeed(&modes) << ':' << ::cfgetospeed(&modes);
  // The stream is still in hexadecimal, and the cast makes each control character print as a
  // number instead of a raw byte.
  for (cc_t control : modes.c_cc)
    out << ':' << static_cast<unsigned>(control);
  return out.str();
}

std::string PtyTerminal::unreadInput() {
  // The check uses the recorded end, so waitForExit or running must have noticed the exit first.
  if (!end_.ended)
    throw std::logic_error("unreadInput while the program runs");
  termios modes{};
  ::tcgetattr(slave_, &modes);
  ::cfmakeraw(&modes);
  // Raw mode hands over typed text that no Enter has completed. With both values 0, a read on an
  // empty terminal returns 0 at once; otherwise it would block, since the terminal is still open
  // here.
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &modes);
  std::string input;
  char buffer[256];
  ssize_t length = 0;
  while ((length = ::read(slave_, buffer, sizeof buffer)) > 0) {
    input.append(buffer, static_cast<size_t>(length));
  }
  return input;
}

}  // namespace drillpdif::test
