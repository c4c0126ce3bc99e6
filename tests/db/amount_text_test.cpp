// The amount text shortcuts against the general rules they stand in for.
#include "db/amount_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "db/amount.h"

namespace {

// The exact decimal text of raw / 10^scale, as the access layer delivers a scaled numeric.
std::string exactText(long long raw, int scale) {
    // Pads to at least scale+1 digits so an integer digit stays: for raw -5 and scale 2, "5"
    // becomes "005", then "0.05", then "-0.05".
    std::string digits = std::to_string(raw < 0 ? -raw : raw);
    if (digits.size() <= static_cast<size_t>(scale))
        digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(scale), ".");
    return raw < 0 ? "-" + digits : digits;
}

// The session's general rendering: the integer divided by ten `scale` times, then "%f".
std::string printedSixDecimals(long long raw, int scale) {
    // Divides one step at a time, as the session does, so the rounding matches: 12345 at scale 2
    // prints "123.450000".
    double value = static_cast<double>(raw);
    for (int i = 0; i < scale; ++i) value /= 10.0;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Integers spread over every digit count up to `maxDigits`, both signs.
long long randomInteger(std::mt19937_64& random, int maxDigits) {
    // The digit count is drawn first, from 1 to maxDigits, so short and long magnitudes are
    // equally common; the value may still have fewer digits than drawn.
    const int digits = static_cast<int>(random() % static_cast<unsigned>(maxDigits)) + 1;
    long long limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    const long long value =
        static_cast<long long>(random() % static_cast<unsigned long long>(limit));
    return random() % 2 ? -value : value;
}

}  // namespace

TEST(AmountText, SixDecimalsEqualThePrintedDoubleWhereverTaken) {
    // A fixed seed makes the run repeat exactly. Scales run from 1 to 6 and magnitudes up to 16
    // digits.
    std::mt19937_64 random(20240601);
    int taken = 0, declined = 0;
    for (int i = 0; i < 400000; ++i) {
        const int scale = static_cast<int>(random() % 6) + 1;
        const long long raw = randomInteger(random, 16);
        std::string text = "x";
        // When taken, the result must equal the printed double. When declined, the text must be
        // left as it was.
        if (appendSixDecimalsOfExact(text, exactText(raw, scale), scale)) {
            ++taken;
            ASSERT_EQ(text, "x" + printedSixDecimals(raw, scale)) << raw << " scale " << scale;
        } else {
            ++declined;
            ASSERT_EQ(text, "x");
        }
    }
    // Both ways are exercised: the bound lies inside the generated range.
    EXPECT_GT(taken, 50000);
    EXPECT_GT(declined, 50000);
}

TEST(AmountText, SixDecimalsBoundsAndForms) {
    struct Case {
        const char* exact;
        int scale;
        const char* text;
    };  // text "" = declined
    // Taken cases extend the exact text to six decimals and keep leading zeros. Scales 0 and 7, a
    // fraction whose length differs from the scale, a missing integer part and a stray letter are
    // all declined, as are 1000000000.00 at scale 2 and 100000000.0000 at scale 4.
    const Case cases[] = {
        {"999999999.99", 2, "999999999.990000"},
        {"-999999999.999", 3, "-999999999.999000"},
        {"1000000000.00", 2, ""},
        {"99999999.9999", 4, "99999999.999900"},
        {"100000000.0000", 4, ""},
        {"0.000001", 6, "0.000001"},
        {"0.00", 2, "0.000000"},
        {"-0.05", 2, "-0.050000"},
        {"0012.50", 2, "0012.500000"},
        {"1.2345678", 7, ""},
        {"12", 0, ""},
        {"1.5", 2, ""},
        {".50", 2, ""},
        {"1.5a", 2, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(appendSixDecimalsOfExact(text, c.exact, c.scale), *c.text != 0) << c.exact;
        EXPECT_EQ(text, c.text) << c.exact;
    }
}

TEST(AmountText, ShownAmountEqualsTheGeneralRulesWhereverTaken) {
    std::mt19937_64 random(7);
    int taken = 0;
    for (int i = 0; i < 400000; ++i) {
        // The amounts are hundredths of up to 13 digits. A decline is allowed only at 10^11
        // hundredths or more, that is, 10^9 units.
        const long long raw = randomInteger(random, 13);
        const std::string text = printedSixDecimals(raw, 2);
        Hundredths amount;
        if (!hundredthsOfSixDecimals(text, amount)) {
            ASSERT_GE(std::llabs(raw), 100000000000LL) << text;
            continue;
        }
        ++taken;
        const double general = parseAmount(text);
        const double value = amountValue(amount);
        // The value must equal the general parse, and so must the sign bit, so a negative zero
        // must stay negative.
        ASSERT_EQ(value, general) << text;
        ASSERT_EQ(std::signbit(value), std::signbit(general)) << text;
        // Zero is not compared for the shown text.
        if (general == 0) continue;
        std::string shown = "x";
        appendShownAmount(shown, amount);
        ASSERT_EQ(shown, "x" + groupThousands(formatAmount(general))) << text;
    }
    EXPECT_GT(taken, 300000);
}

TEST(AmountText, ShownAmountForms) {
    struct Case {
        const char* text;
        bool taken;
        const char* shown;
    };
    // Only amounts whose last four decimals are zero are taken, so 1.234500 is declined. Grouping
    // commas, a leading blank, a missing integer part, five decimals and an exponent are declined
    // too.
    const Case cases[] = {
        {"1234567.890000", true, "1,234,567.89"},
        {"-1234.500000", true, "-1,234.50"},
        {"-123.450000", true, "-123.45"},
        {"0.050000", true, "0.05"},
        {"999999999.990000", true, "999,999,999.99"},
        {"1000000000.000000", false, ""},
        {"1.234500", false, ""},
        {"12", false, ""},
        {"1,234.500000", false, ""},
        {" 1.000000", false, ""},
        {".500000", false, ""},
        {"1.50000", false, ""},
        {"1e5.000000", false, ""},
    };
    for (const auto& c : cases) {
        Hundredths amount;
        ASSERT_EQ(hundredthsOfSixDecimals(c.text, amount), c.taken) << c.text;
        if (!c.taken) continue;
        std::string shown;
        appendShownAmount(shown, amount);
        EXPECT_EQ(shown, c.shown) << c.text;
        EXPECT_EQ(shown, groupThousands(formatAmount(parseAmount(c.text)))) << c.text;
    }
}

TEST(AmountText, PrintedHundredthsReadBackExactlyBelowTheBound) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 400000; ++i) {
        const long long raw = randomInteger(random, 17);
        // printedHundredths must produce exactly the session's printed text at scale 2.
        const std::string text = printedHundredths(raw);
        ASSERT_EQ(text, printedSixDecimals(raw, 2));
        long long back = 0;
        const bool read = hundredthsOfPrinted(text, back);
        // Below 10^15 hundredths the text reads back exactly. Above that, a text that is read must
        // at least print back to itself.
        if (std::llabs(raw) < 1000000000000000LL) {
            ASSERT_TRUE(read) << text;
            ASSERT_EQ(back, raw) << text;
        } else if (read) {
            ASSERT_EQ(printedHundredths(back), text);
        }
    }
    struct Case {
        const char* text;
        bool read;
        long long hundredths;
    };
    // Reading rounds half away from zero, so 12.345 gives 1235. -12.344999 gives -1234, and a
    // negative zero gives 0.
    const Case cases[] = {
        {"0.000000", true, 0},
        {"-0.000000", true, 0},
        {"12.345000", true, 1235},
        {"-12.344999", true, -1234},
        {"9999999999999.990000", true, 999999999999999LL},
        {"10000000000000.000000", false, 0},
        {"1.00000", false, 0},
        {"1,000.000000", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        long long back = -1;
        ASSERT_EQ(hundredthsOfPrinted(c.text, back), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(back, c.hundredths) << c.text;
        }
    }
}
