#pragma once
// The program's window: a GTK window covering the monitor, holding a web view of the pages.
#include <string>

// Connects to the display; false when there is none.
bool initWindowSystem(int* argc, char*** argv);
// Shows `utf8Text` in a dialog and waits until it is closed: why the program cannot start.
void showStartupFailure(const std::string& utf8Text);
// Shows the window on `url` and runs until it is closed, closeWindow is called or the
// process is asked to end (SIGINT, SIGTERM).
void runMainWindow(const std::string& url);
// Ends the window's run; may be called from any thread.
void requestWindowClose();
