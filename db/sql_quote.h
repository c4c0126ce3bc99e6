#pragma once
// Values pasted into SQL text go through these helpers, nowhere else.
#include <string>

// The value with every single quote doubled (no surrounding quotes).
std::string sqlEscape(const std::string& value);
// "'" + sqlEscape(value) + "'".
std::string sqlQuote(const std::string& value);
// True for a plain numeric literal: optional "-", digits, optional "." and digits.
bool isPlainNumber(const std::string& value);
// The value bare when it is a plain numeric literal, else quoted and escaped.
std::string sqlNumber(const std::string& value);
