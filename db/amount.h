#pragma once
// Amounts travel as text; these rules are the only conversions.
#include <string>

// Trimmed; empty is 0; commas removed; only "-", "." and digits allowed (else 0); then atof.
double parseAmount(const std::string& text);
// Trimmed empty, or (commas removed) only "-", "." and digits.
bool isAmount(const std::string& text);
// Half away from zero to two decimals: product > 0 floors after +0.5, else ceils after -0.5.
double roundAmount(double value);
// roundAmount then "%.2f"; "-0.00" becomes "0".
std::string formatAmount(double value);
// Texts of 6 bytes or fewer unchanged; else the integer digits grouped by three with ",".
std::string groupThousands(const std::string& text);
