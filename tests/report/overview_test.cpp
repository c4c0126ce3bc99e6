/*
 * Checks that overviewJson's numbers match sums the database computes directly over the same
 * lines. The JSON arrives in GBK, so it is converted to UTF-8 for parsing, and each text is
 * converted back to GBK for comparison. For each side, the test checks the balance, the due and
 * paid amounts of months 1 to 12, and a top list of counterparties in descending balance order. It
 * also checks an ageing chart equal to buildAgingTable's totals as of the side's latest month,
 * followed by the advance.
 */
#include "report/overview.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "db/amount.h"
#include "db/gbk.h"
#include "db/sql_tools.h"
#include "report/aging_report.h"
#include "report/counterparty_months.h"
#include "tests/report/report_test_support.h"
#include "tests/support/temp_program_folder.h"

using report_test::insertLine;

namespace {

class OverviewTest : public ::testing::Test {
  protected:
    void SetUp() override { session_ = folder_.openSession(); }

    // Due amounts get ".25" so sums carry hundredths. For due 100 and paid 0, the line holds XZYFK
    // 100.25, XZFK 0 and QMYE 100.25.
    void line(const std::string& side, const std::string& month, const std::string& payee,
              long long due, long long paid, const std::string& year = "2014") {
        insertLine(*session_, {{"LB5", year},
                               {"LB6", month},
                               {"LB7", "总账"},
                               {"KM1", side},
                               {"LB9", payee},
                               {"XZYFK", std::to_string(due) + ".25"},
                               {"XZFK", std::to_string(paid)},
                               {"QMYE", std::to_string(due - paid) + ".25"}});
    }
    // The engine's own sum over the year's lines of the side meeting `condition`, as the
    // overview writes amounts.
    std::string engine(const std::string& column, const std::string& side,
                       const std::string& condition = "1=1") {
        // The raw SQL sum goes through sumHundredths and hundredthsText, so both sides of each
        // comparison use the same format.
        return hundredthsText(sumHundredths(session_->queryValue(
            "select sum(" + column + ") from B_CYFKB where lb5='2014' and lb7='总账' and km1='" +
            side + "' and " + condition)));
    }
    nlohmann::json overview() {
        return nlohmann::json::parse(gbkToUtf8(overviewJson(*session_, "2014", "总账")));
    }
    static std::string text(const nlohmann::json& value) {
        return utf8ToGbk(value.get<std::string>());
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
};

TEST_F(OverviewTest, EveryNumberIsTheEnginesSum) {
    const char* names[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸", "子", "丑"};
    for (int i = 0; i < 12; ++i) {
        // Counterparties alternate between months 07 and 03 on the payable side. On the receivable
        // side, 1 + i % 9 gives months 01 to 09, with 09 for i = 8.
        line("应付", i % 2 ? "03" : "07", names[i], 100 * (i + 1), 30 * i);
        line("应收", "0" + std::to_string(1 + i % 9), names[i], 7 * i, 50);
    }
    line("应付", "11", "", 5, 0);            // no counterparty: in the sums, in no ranking
    line("应付", "00", "甲", 40, 0);         // opening line
    line("应付", "05", "甲", 1, 0, "2013");  // another year
    const nlohmann::json data = overview();
    ASSERT_EQ(data["sides"].size(), 2u);
    for (const auto& side : data["sides"]) {
        const std::string km = text(side["side"]);
        SCOPED_TRACE(km);
        EXPECT_EQ(text(side["balance"]), engine("qmye", km));
        for (int m = 1; m <= 12; ++m) {
            const std::string month =
                std::string("lb6='") + (m < 10 ? "0" : "") + std::to_string(m) + "'";
            EXPECT_EQ(text(side["due"][m - 1]), engine("xzyfk", km, month)) << m;
            EXPECT_EQ(text(side["paid"][m - 1]), engine("xzfk", km, month)) << m;
        }
        // Twelve counterparties exist on each side, but only ten are listed.
        ASSERT_EQ(side["top"].size(), 10u);
        std::string previous;
        for (const auto& entry : side["top"]) {
            const std::string name = text(entry["name"]);
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(text(entry["balance"]), engine("qmye", km, "lb9='" + name + "'"));
            if (!previous.empty()) {
                // Each balance is compared with the one before it to check the descending order.
                EXPECT_GE(parseAmount(previous), parseAmount(text(entry["balance"])));
            }
            previous = text(entry["balance"]);
        }
        // The ageing chart is the ageing table's totals as of the latest month.
        const int asOf = side["asOf"].get<int>();
        // The latest month on the payable side is 11, from the line without a counterparty, so
        // that line also sets the as-of month.
        EXPECT_EQ(asOf, km == "应付" ? 11 : 9);
        AgingTable table;
        std::string message;
        const std::string month = (asOf < 10 ? "0" : "") + std::to_string(asOf);
        ASSERT_TRUE(buildAgingTable(*session_,
                                    {{"LB5", "2014"}, {"LB6", month}, {"LB7", "总账"}, {"KM1", km}},
                                    table, message));
        // The chart holds one entry per bucket plus a final entry for the advance.
        ASSERT_EQ(side["aging"].size(), table.totals.buckets.size() + 1);
        for (size_t i = 0; i < table.totals.buckets.size(); ++i)
            EXPECT_EQ(text(side["aging"][i]), hundredthsText(table.totals.buckets[i])) << i;
        EXPECT_EQ(text(side["aging"].back()), hundredthsText(table.totals.advance));
        EXPECT_EQ(text(side["agingCaptions"].back()), km == "应付" ? "预付" : "预收");
    }
}

TEST_F(OverviewTest, NamesKeepQuotesBackslashesAndDoubleByteCharacters) {
    // 誠 ends in the byte of a backslash in GBK; it must pass unescaped.
    const std::string name = "A\"B\\C誠";
    line("应付", "02", name, 10, 0);
    const nlohmann::json data = overview();
    ASSERT_EQ(data["sides"][0]["top"].size(), 1u);
    EXPECT_EQ(text(data["sides"][0]["top"][0]["name"]), name);
    // The receivable side has no lines but is still present, with a balance of "0".
    EXPECT_EQ(text(data["sides"][1]["balance"]), "0");
}

}  // namespace
