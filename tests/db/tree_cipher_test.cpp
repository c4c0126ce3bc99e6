#include "db/tree_cipher.h"

#include <gtest/gtest.h>

#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

TEST(TreeCipher, RoundTripsAsCapitalLetterPairs) {
    for (const std::string plain : {"abc", "<tree><node name=\"1.应付\"></node></tree>", ""}) {
        const std::string letters = encipherTreeText(plain);
        EXPECT_EQ(letters.size(), plain.size() * 2);
        EXPECT_EQ(letters.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
        EXPECT_EQ(decipherTreeText(letters), plain);
    }
    // Whole stored forms, worked out apart from this code: every byte's key depends on the
    // cipher bytes before it, and bytes above 0x7f (GBK) take part unsigned.
    // 'a' (97) ^ (6352 >> 8 = 24) = 121 = 4 * 26 + 17 gives "ER".
    EXPECT_EQ(encipherTreeText("abc"), "ERFWGK");
    EXPECT_EQ(encipherTreeText("1.应付"), "BPFKEQJJAYJJ");
    EXPECT_EQ(decipherTreeText("BPFKEQJJAYJJ"), "1.应付");
}

TEST(TreeCipher, StoredTextReadsBack) {
    TempProgramFolder folder;
    auto session = folder.openSession();
    const std::string text = "<tree><node name=\"1.应收\" dm=\"DM1X\"></node></tree>";
    EXPECT_TRUE(writeTreeText(*session, "B_XML", "km", text));
    EXPECT_EQ(readTreeText(*session, "B_XML", "km"), text);
    EXPECT_EQ(session->queryValue("select xml_str from B_XML where filename='km'"),
              encipherTreeText(text));
    EXPECT_EQ(readTreeText(*session, "B_XML", "none"), "");
    EXPECT_FALSE(writeTreeText(*session, "B_XML where 1=1 --", "km", text));
}
