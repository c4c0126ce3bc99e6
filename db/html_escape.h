#pragma once
#include <string>

// Escapes &, <, >, " and ' for pasting a value into HTML text or attributes.
std::string htmlEscape(const std::string& value);
