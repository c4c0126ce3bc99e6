/*
 * Checks the bean's option list and running sums against lines added through the fixture's
 * addLine. getList gets entry pages built by entryPage, and its output is compared as exact HTML,
 * so escaping, order and which criteria narrow the result all count. getSum is checked first
 * against fixed expected texts. It is then checked against sums computed straight from B_CYFKB in
 * SQL for many month and project pairs, so any change in how the bean filters, orders or formats
 * amounts fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/amount.h"
#include "tests/ledger/ledger_fixture.h"

using ledger_test::entryPage;
using ledger_test::LedgerTest;

namespace {

// Every expected list starts with this exact select tag and an empty first option; lists are
// compared as whole strings, so spacing matters.
const std::string kListStart =
    "<select name=LIST  size=10 onchange=onSelect() onclick=onSelect()><option></option>";

// An option of the list: its key, the grid's cells (tab-separated) and its text.
std::string option(const std::string& key, const std::string& cells, const std::string& text) {
    // Key and cells are placed without escaping, so expected cells must already carry the escaping
    // the bean writes, as the tagged case shows.
    return "<option value='" + key + "' data-cells='" + cells + "'>" + text + "</option>";
}

// Empty values stay as empty tab-separated cells, 100 is shown as 100.00, and the trailing tab
// leaves an empty last cell.
const std::string kBareCells = "2014\t03\t默认账套\t工程款\t乙方\t\t\t\t\t\t\t\t\t\t100.00\t";

TEST_F(LedgerTest, ListOptionsOfOnePeriod) {
    // DW2 is cleared so no department shows; the option text lists only non-empty values, each
    // followed by ", ".
    const std::string bare = addLine({{"LB9", "乙方"}, {"XZYFK", "100"}, {"DW2", ""}});
    // 900.5 must come back as 900.50, since amounts are shown with two decimals.
    const std::string full = addLine({{"LB8", "工程一"},
                                      {"LB1", "类一"},
                                      {"LB4", "类四"},
                                      {"HTJE", "1000"},
                                      {"JSJE", "900.5"},
                                      {"XZYFK", "50"},
                                      {"XZFK", "20"}});
    // A counterparty made of markup characters checks that both cells and text escape <, >, &, the
    // double quote and the single quote.
    const std::string tagged = addLine({{"LB9", "<b>&\"'"}, {"XZFK", "1"}});
    // These three lines differ from the criteria in month, side or year and must stay out of both
    // lists.
    addLine({{"LB6", "04"}, {"XZYFK", "1"}});
    addLine({{"KM1", "应收"}, {"XZYFK", "1"}});
    addLine({{"LB5", "2015"}, {"XZYFK", "1"}});

    // Clearing LB9 widens the search to every counterparty of the period.
    FieldMap criteria = entryPage({{"LB9", ""}});
    // Ordered by month, then counterparty (bytewise: "<b>.." before 甲方 before 乙方).
    EXPECT_EQ(bean_.getList(criteria),
              kListStart +
                  option(tagged,
                         "2014\t03\t默认账套\t工程款\t&lt;b&gt;&amp;&quot;&#39;\t\t财务部\t\t\t\t"
                         "\t\t\t\t\t1.00",
                         "2014, 03, 默认账套, 工程款, &lt;b&gt;&amp;&quot;&#39;, 财务部, 1.00, ") +
                  option(full,
                         "2014\t03\t默认账套\t工程款\t甲方\t工程一\t财务部\t类一\t\t\t类四\t"
                         "1000.00\t900.50\t\t50.00\t20.00",
                         "2014, 03, 默认账套, 工程款, 甲方, 工程一, 财务部, 类一, 类四, "
                         "1000.00, 900.50, 50.00, 20.00, ") +
                  option(bare, kBareCells, "2014, 03, 默认账套, 工程款, 乙方, 100.00, ") +
                  "</select>");

    // Naming a counterparty narrows the same criteria to that one line.
    criteria["LB9"] = "乙方";
    EXPECT_EQ(bean_.getList(criteria),
              kListStart + option(bare, kBareCells, "2014, 03, 默认账套, 工程款, 乙方, 100.00, ") +
                  "</select>");
}

TEST_F(LedgerTest, ListWithoutMatchesOrCriteria) {
    addLine({{"XZYFK", "1"}});
    const std::string empty = kListStart + "</select>";
    EXPECT_EQ(bean_.getList(entryPage({{"LB9", "丙方"}})), empty);
    // A quote inside a criterion must simply match nothing.
    EXPECT_EQ(bean_.getList(entryPage({{"LB9", "O'Brien"}})), empty);
    // No criterion at all must not list the whole ledger.
    EXPECT_EQ(bean_.getList({}), empty);
    // Criteria that are present but all empty count as no criterion.
    EXPECT_EQ(
        bean_.getList(entryPage({{"LB5", ""}, {"LB6", ""}, {"LB7", ""}, {"KM1", ""}, {"LB9", ""}})),
        empty);
    // Any one criterion is enough.
    EXPECT_NE(bean_.getList({{"KM1", "应付"}}), empty);
}

TEST_F(LedgerTest, RunningSumsOfOneCounterparty) {
    // Month 00 carries SNYE; the later months carry XZYFK and XZFK.
    addLine({{"LB6", "00"}, {"SNYE", "500"}, {"LB8", "工程一"}});
    addLine({{"LB6", "02"}, {"XZYFK", "100"}, {"XZFK", "30"}, {"LB8", "工程一"}});
    addLine({{"LB6", "03"}, {"XZYFK", "50"}, {"LB8", "工程二"}});
    addLine({{"LB6", "05"}, {"XZYFK", "1000"}, {"LB8", "工程一"}});
    // Lines of others, other years, sides and books do not count.
    addLine({{"LB6", "02"}, {"XZYFK", "7"}, {"LB9", "乙方"}});
    addLine({{"LB6", "02"}, {"XZYFK", "7"}, {"LB5", "2013"}});
    addLine({{"LB6", "02"}, {"XZYFK", "7"}, {"KM1", "应收"}});
    addLine({{"LB6", "02"}, {"XZYFK", "7"}, {"LB7", "二账"}});

    // The five texts are SNYE of month 00, XZYFK over months after 00 up to the month, those two
    // added, XZFK over the same months, and the running balance; a zero is written 0. For month 03
    // with no project: 500, 100+50=150, 650, 30, 650-30=620.
    struct Case {
        const char *month, *project;
        TextList sums;
    } cases[] = {
        {"03", "", {"500.00", "150.00", "650.00", "30.00", "620.00"}},
        {"00", "", {"500.00", "0", "500.00", "0", "500.00"}},
        {"12", "", {"500.00", "1150.00", "1650.00", "30.00", "1620.00"}},
        {"03", "工程二", {"0", "50.00", "50.00", "0", "50.00"}},
        {"03", "工程一", {"500.00", "100.00", "600.00", "30.00", "570.00"}},
        {"03", "工程三", {"0", "0", "0", "0", "0"}},
        {"00", "工程一", {"500.00", "0", "500.00", "0", "500.00"}},
        {"00", "工程二", {"0", "0", "0", "0", "0"}},
    };
    // Month 12 takes months 02, 03 and 05: XZYFK is 100+50+1000=1150, and the balance is
    // 500+1150-30=1620.
    for (const Case& c : cases)
        EXPECT_EQ(bean_.getSum(entryPage({{"LB6", c.month}, {"LB8", c.project}})), c.sums)
            << c.month << " " << c.project;
    // An unknown counterparty yields five zeros rather than empty texts.
    EXPECT_EQ(bean_.getSum(entryPage({{"LB9", "O'Brien"}})), TextList({"0", "0", "0", "0", "0"}));
}

// The sums equal those of one query per value, for every month and project.
TEST_F(LedgerTest, RunningSumsAgreeWithOneQueryPerValue) {
    const char* projects[] = {"", "工程一", "工程二"};
    for (int month = 0; month <= 12; ++month) {
        // Two-digit months make the string comparisons on LB6 below order them as numbers.
        const std::string m = (month < 10 ? "0" : "") + std::to_string(month);
        // Amounts differ by month, XZYFK carries a .25 part, and the lines rotate through the
        // three projects.
        addLine({{"LB6", m},
                 {"LB8", projects[month % 3]},
                 {"SNYE", std::to_string(month * 7)},
                 {"XZYFK", std::to_string(month * 13) + ".25"},
                 {"XZFK", std::to_string(month * 5)},
                 {"BZ", m}});
    }
    // A second month-00 line with a negative SNYE makes the opening value a sum of several lines.
    addLine({{"LB6", "00"}, {"SNYE", "-40.5"}, {"LB8", "工程二"}});
    for (const char* project : projects) {
        // With the empty month, every month condition except the SNYE one matches nothing.
        for (const char* month : {"", "00", "01", "06", "11", "12"}) {
            const std::string where =
                "LB5='2014' and LB7='默认账套' and KM1='应付' and LB9='甲方'" +
                std::string(*project ? " and LB8='" + std::string(project) + "'" : "");
            // The reference is one plain SQL sum per column, passed through the same parse and
            // format as the bean's values.
            auto sum = [&](const std::string& column, const std::string& months) {
                return session_->queryValue("select sum(" + column + ") from B_CYFKB where " +
                                            where + " and " + months);
            };
            const std::string m = month;
            const std::string snye = sum("snye", "LB6='00'");
            const std::string due = sum("xzyfk", "LB6>'00' and LB6<='" + m + "'");
            // qmye is summed from month 00 on, while XZYFK and XZFK start after 00.
            const TextList expected = {
                formatAmount(parseAmount(snye)), formatAmount(parseAmount(due)),
                formatAmount(parseAmount(snye) + parseAmount(due)),
                formatAmount(parseAmount(sum("xzfk", "LB6>'00' and LB6<='" + m + "'"))),
                formatAmount(parseAmount(sum("qmye", "LB6<='" + m + "'")))};
            EXPECT_EQ(bean_.getSum(entryPage({{"LB6", month}, {"LB8", project}})), expected)
                << month << " " << project;
        }
    }
}

}  // namespace
