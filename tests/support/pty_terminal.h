// The built program on a pseudo-terminal of 80 columns by 25 rows, read through libvterm as a
// user's terminal would show it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

#include "console_render.h"
#include "program_run.h"

namespace drillpdif::test {

// A libvterm screen: bytes in, rows of text, the cursor and the bell out.
class VirtualScreen {
 public:
  VirtualScreen();
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  void feed(std::string_view bytes);
  // Where the terminal's answers to queries go (a real terminal sends them back as input).
  void onReply(std::function<void(std::string_view)> sink);

  // Row 1 to 25 as text with trailing blanks removed; rawRow keeps all 80 columns.
  std::string row(int row) const;
  std::string rawRow(int row) const;
  CursorPosition cursor() const;
  int bells() const { return bells_; }
  // Every row with its number, the cursor and the bell count, for failure messages.
  std::string dump() const;

 private:
  static int countBell(void* user);
  static void forwardReply(const char* bytes, size_t length, void* user);

  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int bells_ = 0;
  std::function<void(std::string_view)> replySink_;
};

// A child process whose controlling terminal is a new pseudo-terminal; all it writes goes into a
// VirtualScreen, and keystrokes go in through the master side.
class PtyTerminal {
 public:
  explicit PtyTerminal(const ProgramLaunch& launch);
  // Kills the child if it is still running.
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Keystrokes as the terminal sends them: text, "\r" for Enter, "\x1b[A" for cursor up, ...
  void send(std::string_view keys);
  void sendSignal(int signal);

  // Reads the program's output until the condition holds or the deadline passes; on failure the
  // message carries the screen.
  testing::AssertionResult waitFor(const std::function<bool()>& condition, std::string_view what,
                                   std::chrono::milliseconds deadline = kDeadline);
  testing::AssertionResult waitForRow(int row, std::string_view text,
                                      std::chrono::milliseconds deadline = kDeadline);
  testing::AssertionResult waitForCursor(CursorPosition position,
                                         std::chrono::milliseconds deadline = kDeadline);
  // Reads output for the given time whatever comes.
  void settle(std::chrono::milliseconds time);

  // Waits for the child to end, then takes what it wrote last.
  ProcessEnd waitForExit(std::chrono::milliseconds deadline = kDeadline);
  bool running();

  const VirtualScreen& screen() const { return screen_; }
  std::string row(int row) const { return screen_.row(row); }
  std::string rawRow(int row) const { return screen_.rawRow(row); }
  CursorPosition cursor() const { return screen_.cursor(); }
  int bells() const { return screen_.bells(); }
  std::string dump() const { return screen_.dump(); }
  // Every byte the child has written so far.
  const std::string& output() const { return output_; }

  // The terminal modes of the slave side as the master sees them, in one comparable text (in
  // the manner of `stty -g`). modesAtStart is taken before the child starts.
  std::string terminalModes() const;
  const std::string& modesAtStart() const { return modesAtStart_; }
  // After the child has ended: the input that it left unread on the terminal. This changes the
  // terminal modes, so compare those first.
  std::string unreadInput();

 private:
  // Reads what is there within the time; returns whether anything came.
  bool pump(std::chrono::milliseconds wait);
  void reap(bool block);

  int master_ = -1;
  // Held open by the test so that the child's last output and its unread input survive it.
  int slave_ = -1;
  int pid_ = -1;
  ProcessEnd end_;
  std::string output_;
  std::string modesAtStart_;
  VirtualScreen screen_;
};

}  // namespace drillpdif::test
