#pragma once
// The help of the program folder, opened beside the window.
#include <string>

// Opens help.chm of the folder when it exists, else the folder's help/index.htm, with the
// desktop's opener, detached. False when there is nothing to open or nothing could start.
bool openHelp(const std::string& programFolder);
