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

// Exact amounts in hundredths, wide enough for the product of two column values.
using ExactHundredths = __int128;
// The value a two-decimal numeric column stores for `text`: the text trimmed and its commas
// removed, read as an exact decimal (sign, digits, point, exponent) and rounded to hundredths
// half away from zero, as the engine rounds. False, with the value 0, for any other text and
// for a value no such column holds.
bool storedHundredths(const std::string& text, ExactHundredths& value);
// `amount` less `percent` per cent of it (both in hundredths), rounded half away from zero.
ExactHundredths discountedHundredths(ExactHundredths amount, ExactHundredths percent);
// The decimal text with two decimals ("-12.30"); zero is "0".
std::string hundredthsText(ExactHundredths value);

// Texts of 6 bytes or fewer unchanged; else the integer digits grouped by three with ",".
std::string groupThousands(const std::string& text);
