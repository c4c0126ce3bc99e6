// Entry, audit and carry-forward at once. Afterwards the ledger must hold what one
// bookkeeper alone could leave: no open line in an audited month, every acknowledged line
// present, carried balances equal to the lines they sum.
#include "db/year_guard.h"
#include "tests/ledger/concurrent_fixture.h"

namespace {

using namespace concurrent_test;

std::string periodOf(const std::string& year, const std::string& month) {
    return "lb5=" + sqlQuote(year) + " and lb6=" + sqlQuote(month) +
           " and lb7='默认账套' and km1='应付'";
}

// Every add that answered true left its line; every refusal handed back no key and says
// why when it was not the audit lock (and an audit lock refuses only an audited month).
void expectHonestAnswers(const std::vector<AddAnswer>& answers,
                         const std::function<int(const std::string&)>& linesWithKey,
                         const std::function<bool(const std::string&)>& audited) {
    for (const AddAnswer& answer : answers) {
        if (answer.stored) {
            EXPECT_EQ(linesWithKey(answer.key), 1) << answer.key;
            EXPECT_EQ(answer.refusal, "");
            continue;
        }
        EXPECT_EQ(answer.key, "");
        if (answer.refusal.empty())
            EXPECT_TRUE(audited(answer.month)) << "refused in open month " << answer.month;
        else
            EXPECT_EQ(answer.refusal, kBusyYearMessage);
    }
}

TEST_F(ConcurrentLedger, AuditedMonthTakesNoLineAddedMeanwhile) {
    // A month without lines cannot be audited: each month starts with one.
    for (const char* month : kMonths) {
        std::string key;
        ASSERT_TRUE(first_->bean.add(entryPage({{"LB6", month}}), key));
    }
    std::vector<AddAnswer> answersA, answersB;
    std::vector<std::string> audited;
    std::vector<std::string> auditRefusals;
    std::atomic<int> added{0};
    std::thread a = adder("2014", 60, answersA, added);
    std::thread b = adder("2014", 60, answersB, added);
    std::thread auditor([&, clerk = bookkeeper()] {
        for (size_t m = 0; m < std::size(kMonths); ++m) {
            awaitAdds(added, static_cast<int>(6 + 15 * m));
            FieldMap fields = entryPage({{"LB6", kMonths[m]}});
            if (clerk->bean.sh(fields))
                audited.push_back(kMonths[m]);
            else
                auditRefusals.push_back(clerk->bean.refusal());
        }
    });
    a.join();
    b.join();
    auditor.join();

    for (const std::string& refusal : auditRefusals) EXPECT_EQ(refusal, kBusyYearMessage);
    EXPECT_FALSE(audited.empty());
    for (const std::string& month : audited)
        EXPECT_EQ(count(periodOf("2014", month) + " and sh is null"), 0) << "month " << month;
    auto isAudited = [&](const std::string& month) {
        return std::find(audited.begin(), audited.end(), month) != audited.end();
    };
    auto linesWithKey = [&](const std::string& key) { return count("dm=" + sqlQuote(key)); };
    expectHonestAnswers(answersA, linesWithKey, isAudited);
    expectHonestAnswers(answersB, linesWithKey, isAudited);
}

// The carried balances equal the previous year's lines committed before the carry-forward:
// keys are drawn in turn by the writers of a year, so those are the lines with a smaller key
// than the carried ones.
TEST_F(ConcurrentLedger, CarryForwardSumsExactlyTheLinesCommittedBeforeIt) {
    for (int i = 0; i < 8; ++i) {
        std::string key;
        ASSERT_TRUE(first_->bean.add(
            entryPage({{"LB9", i % 2 ? "甲方" : "乙方"}, {"XZYFK", std::to_string(100 + i)}}),
            key));
    }
    std::vector<AddAnswer> answersA, answersB;
    std::atomic<int> added{0};
    bool carried = false;
    std::string carryRefusal;
    std::thread a = adder("2014", 40, answersA, added);
    std::thread b = adder("2014", 40, answersB, added);
    std::thread carrier([&, clerk = bookkeeper()] {
        awaitAdds(added, 20);
        carried = clerk->bean.kn({{"LB5", "2015"}});
        carryRefusal = clerk->bean.refusal();
    });
    a.join();
    b.join();
    carrier.join();

    if (!carried) {
        EXPECT_EQ(carryRefusal, kBusyYearMessage);
        EXPECT_EQ(count("lb5='2015'"), 0);
        return;
    }
    const std::string firstCarried = value("select min(dm) from B_CYFKB where lb5='2015'");
    const std::string lastCarried = value("select max(dm) from B_CYFKB where lb5='2015'");
    ASSERT_NE(firstCarried, "");
    // No line of 2014 took a key while the carry-forward drew its keys.
    EXPECT_EQ(count("lb5='2014' and dm between " + sqlQuote(firstCarried) + " and " +
                    sqlQuote(lastCarried)),
              0);
    const std::string before = "lb5='2014' and dm<" + sqlQuote(firstCarried);
    EXPECT_GT(count("lb5='2014' and dm>" + sqlQuote(lastCarried)) + count(before), 8);
    const ResultTable sums = first_->session->queryTable(
        "select lb9, sum(qmye) from B_CYFKB where " + before + " group by lb9 order by lb9");
    const ResultTable opening = first_->session->queryTable(
        "select lb9, sum(qmye) from B_CYFKB where lb5='2015' and lb6='00' group by lb9 order by "
        "lb9");
    EXPECT_EQ(sums, opening);
    auto linesWithKey = [&](const std::string& key) { return count("dm=" + sqlQuote(key)); };
    auto never = [](const std::string&) { return false; };
    expectHonestAnswers(answersA, linesWithKey, never);
    expectHonestAnswers(answersB, linesWithKey, never);
}

// While another user's transaction holds the year, every write route into it answers false
// after the lock timeout, changes nothing and says why.
TEST_F(ConcurrentLedger, EveryWriteRouteTellsWhenAnotherUserHoldsTheYear) {
    ASSERT_TRUE(first_->session->executeSql("insert into B_LB9 values ('甲公司')"));
    std::string key;
    ASSERT_TRUE(first_->bean.add(entryPage({{"LB9", "甲公司"}}), key));
    auto clerk = bookkeeper();
    QzFk& bean = clerk->bean;
    const std::string book = workbook(clerk->folder, "busy", {"03"}, 3);
    struct Case {
        const char* route;
        std::function<bool(std::string& why)> run;
    } cases[] = {
        {"add",
         [&](std::string& why) {
             std::string newKey;
             const bool stored = bean.add(entryPage(), newKey);
             why = bean.refusal();
             return stored || !newKey.empty();
         }},
        {"update",
         [&](std::string& why) {
             const bool stored = bean.update(entryPage({{"DM", key}, {"XZYFK", "5"}}));
             why = bean.refusal();
             return stored;
         }},
        {"del",
         [&](std::string& why) {
             return bean.del({{"LIST", key}}, why);
         }},
        {"sh",
         [&](std::string& why) {
             const bool audited = bean.sh(entryPage());
             why = bean.refusal();
             return audited;
         }},
        {"kn",
         [&](std::string& why) {
             const bool carried = bean.kn({{"LB5", "2015"}});
             why = bean.refusal();
             return carried;
         }},
        {"insertPL",
         [&](std::string& why) {
             const std::string html = bean.insertPL({{"EFile_Path", book}});
             why = html.find(kBusyYearMessage) != std::string::npos ? kBusyYearMessage : html;
             return html.find("数据增加成功!") != std::string::npos;
         }},
    };
    for (const Case& c : cases) {
        bool done = true;
        std::string why;
        first_->session->write([&](WriteSteps& steps) {
            claimYearGuards(steps, {"2014"});
            done = c.run(why);
            return false;
        });
        EXPECT_FALSE(done) << c.route;
        EXPECT_EQ(why, kBusyYearMessage) << c.route;
    }
    EXPECT_EQ(count("1=1"), 1);
    EXPECT_EQ(count("dm=" + sqlQuote(key) + " and sh is null and xzyfk is null"), 1);
}

}  // namespace
