// Amount rules, MD5, SQL and HTML quoting, GBK conversion.
#include <gtest/gtest.h>

#include "db/amount.h"
#include "db/gbk.h"
#include "db/html_escape.h"
#include "db/md5.h"
#include "db/sql_quote.h"

// Blank text parses to zero and still counts as an amount. Commas are dropped. "2014-3-7" yields
// its leading 2014 and counts as numeric. A trailing unit or letters give 0 and count as not
// numeric.
TEST(Amount, ParseCases) {
    struct Case {
        const char* text;
        double value;
        bool numeric;
    };
    const Case cases[] = {
        {"", 0, true},
        {"  ", 0, true},
        {"1,234.50", 1234.5, true},
        {" -12.5 ", -12.5, true},
        {"100元", 0, false},
        {"abc", 0, false},
        {"2014-3-7", 2014, true},
        {"1,000,000", 1e6, true},
        {"0.001", 0.001, true},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(parseAmount(c.text), c.value) << c.text;
        EXPECT_EQ(isAmount(c.text), c.numeric) << c.text;
    }
}

// The double nearest 2.675 lies just below it, yet it formats as "2.68". Rounding here is half
// away from zero on the decimal value. Small positives print "0.00", while exact zero and
// negatives that round to zero print "0".
TEST(Amount, FormatRoundsHalfAwayFromZeroAndHidesNegativeZero) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},          {0.001, "0.00"},     {-0.001, "0"},     {70, "70.00"},
        {190, "190.00"},   {2.675, "2.68"},     {-2.675, "-2.68"}, {0.125, "0.13"},
        {-0.125, "-0.13"}, {1234.5, "1234.50"}, {-0.004, "0"},     {0.005, "0.01"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatAmount(c.value), c.text) << c.value;
}

// Digits of the integer part are grouped in threes, counting left from the point. The sign stays
// outside the groups, so "-123456.00" becomes "-123,456.00" and "-999.50" is unchanged.
TEST(Amount, GroupThousands) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"1234567.89", "1,234,567.89"}, {"-123456.00", "-123,456.00"}, {"1234.50", "1,234.50"},
        {"999.50", "999.50"},           {"-999.50", "-999.50"},        {"0", "0"},
        {"100000.00", "100,000.00"},    {"-1000.00", "-1,000.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(groupThousands(c.in), c.out) << c.in;
}

// `md5Hex` gives 32 lower-case hexadecimal digits. The cases run from empty input to an
// 80-character input, which is longer than one 64-byte block.
TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        const char* in;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5Hex(c.in), c.digest) << c.in;
}

// `sqlQuote` doubles every single quote and wraps the result, so the injected text stays one
// literal. A plain number has an optional leading minus, digits and at most one point, and needs
// at least one digit. `sqlNumber` leaves plain numbers bare and quotes anything else.
TEST(SqlQuote, QuotesAndNumbers) {
    EXPECT_EQ(sqlQuote("O'Brien"), "'O''Brien'");
    EXPECT_EQ(sqlQuote(""), "''");
    EXPECT_EQ(sqlQuote("x' or '1'='1"), "'x'' or ''1''=''1'");
    struct Case {
        const char* in;
        bool plain;
    };
    const Case cases[] = {{"12", true},   {"-12.50", true},  {".5", true},  {"1.", true},
                          {"", false},    {"-", false},      {".", false},  {"1,000.00", false},
                          {"1e5", false}, {"1;drop", false}, {"1 ", false}, {"--1", false}};
    for (const auto& c : cases) EXPECT_EQ(isPlainNumber(c.in), c.plain) << c.in;
    EXPECT_EQ(sqlNumber("1,000.00"), "'1,000.00'");
    EXPECT_EQ(sqlNumber("7.25"), "7.25");
}

// Only the five markup characters are replaced. GBK bytes pass through untouched.
TEST(HtmlEscape, EscapesMarkupCharactersOnly) {
    EXPECT_EQ(htmlEscape("<a href=\"x\">'&'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    EXPECT_EQ(htmlEscape("工程款"), "工程款");
}

// Three GBK characters take 6 bytes and become 9 bytes of UTF-8. Converting back restores the
// exact bytes.
TEST(Gbk, RoundTripAndReplacement) {
    const std::string gbk = "工程款";  // a GBK literal
    EXPECT_EQ(gbk.size(), 6u);
    EXPECT_EQ(gbkToUtf8(gbk), std::string(u8"工程款", u8"工程款" + 9).c_str());
    EXPECT_EQ(utf8ToGbk(gbkToUtf8(gbk)), gbk);
    // A character outside GBK becomes "?"; its neighbours survive.
    EXPECT_EQ(utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
              "a?b");
    // A broken GBK sequence does not swallow the rest.
    EXPECT_EQ(gbkToUtf8(std::string("x\x81", 2)), "x?");
}
