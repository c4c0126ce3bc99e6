#pragma once
// Shortcuts for the texts of amounts that give, byte for byte, what the general rules of
// db/amount.h and the session's "%f" rendering give; each declines (answers false) where
// it could differ, and the caller then takes the general rule.
#include <string>

// The session renders a scaled numeric as "%f" of the double made by dividing the integer
// by ten `scale` times. Appends that text, made from the exact decimal text of the value
// ("-123.45" for scale 2, as the access layer delivers it), when the double provably
// prints as the exact decimal: 1 <= scale <= 6 and the value small enough that the
// division's error stays below half a millionth.
bool appendSixDecimalsOfExact(std::string& out, const std::string& exact, int scale);

// A "%f" rendered amount ("-1234.500000": sign, digits, exactly six decimals) whose
// decimals after the second are zeros, as a signed count of hundredths.
struct Hundredths {
    bool negative = false;
    long long magnitude = 0;
};

// Reads such a text; false for any other form or an amount of a billion or more.
bool hundredthsOfSixDecimals(const std::string& text, Hundredths& amount);

// parseAmount of the text read into `amount`.
double amountValue(const Hundredths& amount);

// groupThousands(formatAmount(amountValue(amount))) for an amount other than zero.
void appendShownAmount(std::string& out, const Hundredths& amount);

// The session's text of a scaled numeric of two decimals: "%f" of the double made by
// dividing the count of hundredths by ten twice.
std::string printedHundredths(long long hundredths);

// Reads such a text back to its count of hundredths, for values below 1e13 in magnitude,
// where the double and its six decimals stay nearer than half a hundredth to the exact
// value; false for any other form or a greater value.
bool hundredthsOfPrinted(const std::string& text, long long& hundredths);
