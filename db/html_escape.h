#pragma once
#include <string>

// Escapes &, <, >, " and ' for pasting a value into HTML text or attributes.
std::string htmlEscape(const std::string& value);
// The same, appended to `out` (for pages built in one string).
void appendHtmlEscaped(std::string& out, const std::string& value);
