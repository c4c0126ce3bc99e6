// The nine category lists against a delivered database.
#include "beans/category_lists.h"

#include <gtest/gtest.h>

#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Each test has its own TempProgramFolder and session, and LB works on that session, so count()
// sees LB's changes directly.
class CategoryListsTest : public ::testing::Test {
  protected:
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session = folder.openSession();
    LB lb{*session};

    // The query's value as text, so the expectations compare strings such as "1".
    std::string count(const std::string& sql) { return session->queryValue(sql); }
};

// Expected option3 markup for list n: w1 sizes the outer div and the select, and w2 the text box.
std::string option3Html(const std::string& n, int w1, int w2) {
    const std::string a = std::to_string(w1), b = std::to_string(w2);
    return "<div id='lb" + n + "Div' style='POSITION:relative;WIDTH: " + a +
           "px;'>"
           "<select size=1 name=LB" +
           n + "_List id=LB" + n + "_List data-pick=" + n +
           " style='position:absolute;top:-11px; width:" + a +
           "px; height: 0px; left: -1px;' onChange='LB" + n +
           ".value=this.options[this.selectedIndex].value'><option></option>"
           "</select><input name=LB" +
           n + " type=text value='' onpropertychange=\"showOptions(this,document.all('LB" + n +
           "_List'));\" onMouseOver='this.select();this.focus();' style='position:absolute;"
           "top:-11px; width: " +
           b + "px; height:21px; left:-1px;'></div>";
}

}  // namespace

// Only a single digit 1-9 with nothing around it passes: zero, leading zeros, spaces, signs and
// appended SQL are refused.
TEST_F(CategoryListsTest, ListNumberIsOneDigitOneToNine) {
    for (const char* n : {"1", "5", "9"}) EXPECT_TRUE(LB::validListNumber(n)) << n;
    for (const char* n : {"", "0", "10", "01", " 1", "1 ", "a", "1;drop table ACL", "-1"})
        EXPECT_FALSE(LB::validListNumber(n)) << n;
}

// Each entry point returns empty or false for a bad number, and the '2014' row of b_lb5 survives
// every del attempt.
TEST_F(CategoryListsTest, InvalidListNumberIsRefusedByEveryRoute) {
    const FieldMap fields = {{"LB", "2014"}, {"LB2", "x"}};
    for (const char* n : {"0", "10", "5 ", "5 where 1=1"}) {
        EXPECT_EQ(lb.option(n), "") << n;
        EXPECT_EQ(lb.option2(n), "") << n;
        EXPECT_EQ(lb.option3(n), "") << n;
        EXPECT_FALSE(lb.add(n, fields)) << n;
        EXPECT_FALSE(lb.del(n, fields)) << n;
        EXPECT_FALSE(lb.upd(n, fields)) << n;
    }
    EXPECT_EQ(count("select count(*) from b_lb5 where lb='2014'"), "1");
}

// Names come out sorted and HTML-escaped in both value and text: the apostrophe as &#39;, and & <
// > as entities. option and option2 differ only in their opening markup.
TEST_F(CategoryListsTest, OptionListsInNameOrderWithEscaping) {
    ASSERT_TRUE(lb.add("1", {{"LB2", "b&<c>"}}));
    ASSERT_TRUE(lb.add("1", {{"LB2", "a'd"}}));
    const std::string options =
        "<option></option><option value='a&#39;d'>a&#39;d</option>"
        "<option value='b&amp;&lt;c&gt;'>b&amp;&lt;c&gt;</option></select></div>";
    EXPECT_EQ(lb.option("1"), "<div id='divLB'><select name=LB size=16 >" + options);
    EXPECT_EQ(lb.option2("1"), "<div id='lb1Div'><select name=LB1 size=1 >" + options);
}

// The typing box carries no names, only widths that fit the longest one.
TEST_F(CategoryListsTest, Option3WidthsFollowTheLongestGbkName) {
    // The expected numbers fit 7 px per byte of the longest name, with the outer width 17 more: an
    // empty list gives 0 and 17, and the 8-byte GBK name gives 56 and 73.
    EXPECT_EQ(lb.option3("8"), option3Html("8", 17, 0));
    ASSERT_TRUE(lb.add("8", {{"LB2", "工程项目"}}));  // 4 characters, 8 bytes
    ASSERT_TRUE(lb.add("8", {{"LB2", "a&b"}}));       // 3 bytes raw, longer once escaped
    EXPECT_EQ(lb.option3("8"), option3Html("8", 73, 56));
}

// pick lists names that start with the typed text first, then names that contain it elsewhere,
// each group sorted and the whole cut at `most`. With nothing typed it returns the first `most`
// names, and a bad list number gives none.
TEST_F(CategoryListsTest, PickOffersBeginningsFirstThenContainedNames) {
    for (const char* name : {"华东建材", "华东物流", "上海华东", "北京", "O'Neil华东", "华南"})
        ASSERT_TRUE(lb.add("9", {{"LB2", name}}));
    struct Case {
        const char* typed;
        size_t most;
        TextList names;
    } cases[] = {
        {"华东", 10, {"华东建材", "华东物流", "O'Neil华东", "上海华东"}},
        {"华东", 2, {"华东建材", "华东物流"}},
        {"华东", 3, {"华东建材", "华东物流", "O'Neil华东"}},
        {"华", 10, {"华东建材", "华东物流", "华南", "O'Neil华东", "上海华东"}},
        {"O'N", 10, {"O'Neil华东"}},
        {"", 3, {"O'Neil华东", "北京", "华东建材"}},
        {"西安", 10, {}},
        {"华东", 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lb.pick("9", c.typed, c.most), c.names) << c.typed;
    EXPECT_EQ(lb.pick("9 or 1=1", "", 5), TextList{});
}

// The apostrophe reaches the database intact, since it is queried back as O''Neil. Quoted
// condition text given to del matches no row, so the count stays at two.
TEST_F(CategoryListsTest, AddDeleteAndTheirFailures) {
    EXPECT_TRUE(lb.add("3", {{"LB2", "O'Neil"}}));
    EXPECT_EQ(count("select count(*) from b_lb3 where lb='O''Neil'"), "1");
    EXPECT_FALSE(lb.add("3", {{"LB2", "O'Neil"}}));  // the list refuses a name twice
    EXPECT_TRUE(lb.add("3", {}));                    // an empty name is a name
    EXPECT_EQ(count("select count(*) from b_lb3"), "2");

    EXPECT_TRUE(lb.del("3", {{"LB", "missing' or '1'='1"}}));  // no row affected
    EXPECT_EQ(count("select count(*) from b_lb3"), "2");
    EXPECT_TRUE(lb.del("3", {{"LB", "O'Neil"}}));
    EXPECT_EQ(count("select count(*) from b_lb3 where lb='O''Neil'"), "0");
}

// List 5 holds years: only four ASCII digits pass, so full-width digits, the letter O, padding and
// suffixes are refused and the row count does not change.
TEST_F(CategoryListsTest, YearsAreFourDigits) {
    const std::string before = count("select count(*) from b_lb5");
    for (const char* refused : {"", "26", "20266", "２０２６", "2O26", " 2026", "2026年"})
        EXPECT_FALSE(lb.add("5", {{"LB2", refused}})) << refused;
    EXPECT_EQ(count("select count(*) from b_lb5"), before);
    EXPECT_TRUE(lb.add("5", {{"LB2", "2031"}}));
    EXPECT_EQ(count("select count(*) from b_lb5 where lb='2031'"), "1");
    EXPECT_EQ(std::stoi(count("select count(*) from b_lb5")), std::stoi(before) + 1);
}

// Renaming in list 2 rewrites LB2 of the B_CYFKB rows holding the old name, while LB1, LB3 and BZ
// of the same row keep it, and row k3 with another value is left alone.
TEST_F(CategoryListsTest, RenameCascadesIntoItsOwnLedgerColumnOnly) {
    ASSERT_TRUE(lb.add("2", {{"LB2", "A&'<"}}));
    ASSERT_TRUE(lb.add("2", {{"LB2", "kept"}}));
    ASSERT_TRUE(session->executeBatch({
        "insert into B_CYFKB (DM, LB1, LB2, LB3, BZ) values ('k1', 'A&''<', 'A&''<', 'A&''<', "
        "'A&''<')",
        "insert into B_CYFKB (DM, LB2) values ('k2', 'A&''<')",
        "insert into B_CYFKB (DM, LB2) values ('k3', 'other')",
    }));
    EXPECT_TRUE(lb.upd("2", {{"LB", "A&'<"}, {"LB2", "B'>"}}));
    EXPECT_EQ(count("select count(*) from b_lb2 where lb='B''>'"), "1");
    EXPECT_EQ(count("select count(*) from b_lb2 where lb='A&''<'"), "0");
    EXPECT_EQ(session->queryRowText("select lb1, lb2, lb3, bz from B_CYFKB where dm='k1'", ""),
              "A&'<|B'>|A&'<|A&'<");
    EXPECT_EQ(count("select count(*) from B_CYFKB where lb2='B''>'"), "2");
    EXPECT_EQ(count("select lb2 from B_CYFKB where dm='k3'"), "other");
    EXPECT_NE(lb.option2("2").find("<option value='B&#39;&gt;'>B&#39;&gt;</option>"),
              std::string::npos);

    // Renaming onto a name the list already holds fails, and nothing changes anywhere.
    EXPECT_FALSE(lb.upd("2", {{"LB", "B'>"}, {"LB2", "kept"}}));
    // Both the list and the ledger still show only the earlier rename.
    EXPECT_EQ(count("select count(*) from b_lb2 where lb='B''>'"), "1");
    EXPECT_EQ(count("select count(*) from B_CYFKB where lb2='B''>'"), "2");
}
