// Exact amounts: the value the engine stores for an entered text, read without the engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/amount.h"
#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

// The success flag is ignored. A text that is no number leaves the value at 0, so it prints "0".
std::string storedText(const std::string& text) {
    ExactHundredths value = 0;
    storedHundredths(text, value);
    return hundredthsText(value);
}

// Wherever the engine takes a text into a two-decimal column, the reading agrees with what
// it stored, halves and exponents included.
TEST(StoredAmount, AgreesWithTheEngine) {
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session = folder.openSession();
    const char* const texts[] = {
        "1.005",       "-1.005",    "2.675",      "-2.675",    "0.004999",
        "0.005",       "-0.005",    "1e2",        "1.5E-2",    "-2.5e-3",
        " 7 ",         "+3.1",      ".5",         "5.",        "0.125",
        "1000.5",      "100.00",    "0",          "-0",        "12345678901234567.89",
        "1234567.895", "9.9999999", "0000012.34", "1.2345e+3", "-99999999999999.995",
    };
    int taken = 0;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(session->executeSql("delete from B_CYFKB"));
        // The text is passed as a quoted literal, so the engine does its own conversion. A refused
        // text is skipped here, but the final count then fails the test.
        if (!session->executeSql("insert into B_CYFKB (DM, HTJE) values ('x', " + sqlQuote(text) +
                                 ")"))
            continue;
        ++taken;
        const std::string engine =
            session->queryValue("select cast(HTJE as varchar(40)) from B_CYFKB");
        ExactHundredths value = 0, stored = 0;
        EXPECT_TRUE(storedHundredths(text, value));
        // Both sides are parsed to exact hundredths, so differing formats such as "100.00" and
        // "100" still compare equal.
        ASSERT_TRUE(storedHundredths(engine, stored)) << engine;
        EXPECT_TRUE(value == stored) << engine << " / " << hundredthsText(value);
    }
    EXPECT_EQ(taken, static_cast<int>(std::size(texts)));
}

// Every non-number answers false and resets the value to zero, even from 7. That includes exponent
// overflow and a twenty-digit integer.
TEST(StoredAmount, TextsThatAreNoNumberCountAsZero) {
    for (const char* text : {"", "  ", "abc", "100元", "1.2.3", "-", ".", "e5", "1e", "1e+", "--1",
                             "1-2", "1e99999", "99999999999999999999"}) {
        ExactHundredths value = 7;
        EXPECT_FALSE(storedHundredths(text, value)) << text;
        EXPECT_TRUE(value == 0) << text;
    }
    // 1000.505 lies exactly halfway, so rounding half away from zero gives 1000.51.
    EXPECT_EQ(storedText("1,000.505"), "1000.51");  // commas are read past, as parseAmount does
}

// The percent is taken off and the result rounded half away from zero. 10.05 less 50% is 5.025,
// giving 5.03. 0.03 less 50% is 0.015, giving 0.02. 1 less 33.33% is 0.6667, giving 0.67. A
// negative percent adds, and 100% leaves "0".
TEST(StoredAmount, DiscountAndText) {
    struct Case {
        const char *amount, *percent, *discounted;
    } cases[] = {
        {"200", "5", "190.00"},    {"10.05", "50", "5.03"},
        {"-10.05", "50", "-5.03"}, {"0.01", "50", "0.01"},
        {"0.01", "49.99", "0.01"}, {"0.03", "50", "0.02"},
        {"100", "100", "0"},       {"100", "-10", "110.00"},
        {"1", "33.33", "0.67"},    {"12345678901234567.89", "0.01", "12344444333344444.43"},
    };
    for (const Case& c : cases) {
        ExactHundredths amount = 0, percent = 0;
        ASSERT_TRUE(storedHundredths(c.amount, amount) && storedHundredths(c.percent, percent));
        EXPECT_EQ(hundredthsText(discountedHundredths(amount, percent)), c.discounted)
            << c.amount << " less " << c.percent << "%";
    }
    // -0.004 rounds to zero and prints "0" with no sign. Other values print with two decimals.
    EXPECT_EQ(storedText("-0.004"), "0");
    EXPECT_EQ(storedText("0.07"), "0.07");
    EXPECT_EQ(storedText("-1234.5"), "-1234.50");
}

}  // namespace
