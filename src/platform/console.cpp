#include "platform/console.h"

namespace drillpdif::platform {
void clearScreen() {}
void placeCursor(int, int) {}
void writeConsole(std::string_view) {}
void consoleNewLine() {}
int consoleColumn() { return 0; }
void soundBell() {}
std::string readConsoleLine() { return {}; }
bool pollKey() { return false; }
void waitForKey() {}
void discardTypedKeys() {}
void pauseBriefly() {}
bool consoleRedirected() { return true; }
void flushConsole() {}
void restoreConsole() {}
}  // namespace drillpdif::platform
