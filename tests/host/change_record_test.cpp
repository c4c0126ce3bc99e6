// The record of changes: each change made through the page routes leaves its record (who,
// where, what, which key, the fields before and after) in the change's own transaction.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/view_document.h"
#include "db/gbk.h"
#include "db/md5.h"
#include "db/sql_tools.h"
#include "dispatch/dispatcher.h"
#include "tests/host/view_test_support.h"
#include "tests/support/temp_program_folder.h"

using namespace viewtest;

namespace {

// Builds the path of a file in tests/fixtures from this source file's place, converted with
// utf8ToGbk so it travels like the other GBK field values.
std::string fixture(const char* name) {
    return utf8ToGbk(
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name).string());
}

// A content page whose form holds `fields` (GBK), with the outputs the routes write.
json page(const std::string& title, const FieldMap& fields) {
    // One form holding the given fields, plus every DIV and hidden input that the routes tested
    // here write into, so no write lacks a target.
    json inputs = json::array();
    for (const auto& [name, value] : fields) inputs.push_back(field(name.c_str(), value.c_str()));
    json elements = json::object();
    for (const char* div : {"main", "czlxDiv", "czyhDiv", "userList3", "userList4"})
        elements[div] = element("DIV", nullptr);
    for (const char* input : {"message", "DM", "currentUser"})
        elements[input] = element("INPUT", "hidden");
    return frameset(frame(title, json::array({inputs}), elements));
}

// The fields of the entry page for one line of 2014/03, payables.
FieldMap entry(const FieldMap& changes = {}) {
    // The default line; each entry in changes replaces or adds a field, so entry({{"XZYFK",
    // "150"}}) is the same line with amount 150.
    FieldMap fields = {{"LB5", "2014"},   {"LB6", "03"},   {"LB7", "默认账套"}, {"KM1", "应付"},
                       {"KM2", "工程款"}, {"LB9", "甲方"}, {"DW2", "财务部"},   {"XZYFK", "100"}};
    for (const auto& [name, value] : changes) fields[name] = value;
    return fields;
}

class ChangeRecord : public ::testing::Test {
  protected:
    // The dispatcher is bound to the session and folder, which are built before it because they
    // are declared before it.
    ChangeRecord() : session_(folder_.openSession()), dispatcher_(*session_, folder_.path()) {}

    bool call(const std::string& title, const FieldMap& fields, const std::string& bean,
              const std::string& method, const std::string& param, json* writes = nullptr) {
        // Every call builds a new ViewDocument, so nothing on the page carries from one call to
        // the next; whatever does carry is held by the dispatcher.
        ViewDocument document(page(title, fields));
        const bool result = dispatcher_.userBeans(document, title, bean, method, param);
        if (writes != nullptr) *writes = document.writes();
        return result;
    }
    bool logIn(const std::string& user) {
        // The parameter is "name|password", and these tests send the name as both halves.
        return call("index.htm", {}, "Login", "loginCheck", user + "|" + user);
    }
    // Adds an entry line through the route and answers its key.
    std::string addLine(const FieldMap& changes = {}) {
        json writes;
        EXPECT_TRUE(call("qz_input.htm", entry(changes), "QzFk", "add", "", &writes));
        // The first write's value is taken as the new key and converted back to GBK; with no write
        // at all the key is empty, which the add step below counts as failure.
        return writes.empty() ? std::string() : utf8ToGbk(writes[0]["value"]);
    }
    // The newest record: user, workstation, action, key, before, after.
    TextList lastRecord() {
        // Firebird's "rows 1" keeps only the record with the greatest ID. Row 0 of the table holds
        // the column names, so the record is rows[1], and an empty log gives an empty list.
        const ResultTable rows = session_->queryTable(
            "select CZYH,CZGZZ,CZLX,CZDM,CZQ,CZH from B_CZRZ order by ID desc rows 1");
        return rows.size() > 1 ? rows[1] : TextList();
    }
    std::string count(const std::string& table) {
        // The argument is pasted after "from", so callers may also pass a table followed by a
        // where clause.
        return session_->queryValue("select count(*) from " + table);
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
    BeanDispatcher dispatcher_;
};

}  // namespace

// Steps run in order and build on each other: add fills key for update and delete, audit locks the
// period that release then frees, and each list and tree step acts on what the step before made.
TEST_F(ChangeRecord, EachRouteRecordsItsChangeWithTheFieldsBeforeAndAfter) {
    ASSERT_TRUE(logIn("qz"));
    std::string key;
    const std::string node = treeNodeKey("1.新单位|", 1);
    const std::string period = "2014-03/默认账套/应付";
    // The add's record lists fields the entry never posted, DW1, QMYE and SFJE, and amounts with
    // two decimals: XZYFK 100 is recorded as 100.00, and QMYE takes the same 100.00.
    const std::string added =
        "LB5=2014; LB6=03; LB7=默认账套; KM1=应付; KM2=工程款; LB9=甲方; DW1=总部; "
        "DW2=财务部; XZYFK=100.00; QMYE=100.00; SFJE=0.00";
    struct Step {
        const char* what;
        std::function<bool()> act;
        const char* user;
        const char* action;
        // The key is a function because key is filled only when the add step runs, after this
        // array has been built.
        std::function<std::string()> key;
        std::string before, after;
    } steps[] = {
        {"add", [&] { return !(key = addLine()).empty(); }, "qz", "ADD", [&] { return key; }, "",
         added},
        {"update",
         [&] {
             // The update's record holds only what changed, the amount and the balance that
             // follows it: 100.00 to 150.00 for both.
             return call("qz_input.htm", entry({{"DM", key}, {"XZYFK", "150"}}), "QzFk", "update",
                         "");
         },
         "qz", "UPDATE", [&] { return key; }, "XZYFK=100.00; QMYE=100.00",
         "XZYFK=150.00; QMYE=150.00"},
        {"audit", [&] { return call("qz_lock.htm", entry(), "QzFk", "sh", ""); }, "qz", "AUDIT",
         [&] { return period; }, "", "SH=是; 行数=1"},
        {"release", [&] { return call("qz_lock.htm", entry(), "QzFk", "resh", ""); }, "qz",
         "RELEASE", [&] { return period; }, "", "SH=; 行数=1"},
        {"carry-forward",
         [&] {
             return call("qz_kn.htm", {{"LB5", "2015"}}, "QzFk", "kn", "");
         },
         "qz", "CARRY", [] { return std::string("2015"); }, "LB5=2015; LB6=00; 行数=0",
         "LB5=2015; LB6=00; 行数=1; 上年=2014"},
        {"delete",
         [&] {
             return call("qz_input.htm", {{"LIST", key}}, "QzFk", "del", "");
         },
         "qz", "DELETE", [&] { return key; },
         "LB5=2014; LB6=03; LB7=默认账套; KM1=应付; KM2=工程款; LB9=甲方; DW1=总部; "
         "DW2=财务部; XZYFK=150.00; QMYE=150.00; SFJE=0.00",
         ""},
        {"list add",
         [&] {
             return call("lb1.htm", {{"LB2", "新类别"}}, "LB", "add", "1");
         },
         "qz", "LIST_ADD", [] { return std::string("LB1/新类别"); }, "", "LB=新类别"},
        {"list rename",
         [&] {
             return call("lb1.htm", {{"LB", "新类别"}, {"LB2", "改名"}}, "LB", "upd", "1");
         },
         "qz", "LIST_UPDATE", [] { return std::string("LB1/新类别"); }, "LB=新类别",
         "LB=改名; 明细行数=0"},
        {"list delete",
         [&] {
             return call("lb1.htm", {{"LB", "改名"}}, "LB", "del", "1");
         },
         "qz", "LIST_DELETE", [] { return std::string("LB1/改名"); }, "LB=改名", ""},
        {"tree add",
         [&] {
             return call("dw.htm", {{"GCXM", ""}, {"GCXM2", "新单位"}}, "dw", "add", "");
         },
         "qz", "TREE_ADD", [&] { return node; }, "", "TREE=dw; NAME=1.新单位; PARENT="},
        {"tree delete", [&] { return call("dw.htm", {}, "dw", "del", node); }, "qz", "TREE_DELETE",
         [&] { return node; }, "TREE=dw; NAME=1.新单位; 下级节点数=0", ""},
        {"tree undo", [&] { return call("dw.htm", {}, "dw", "re", ""); }, "qz", "TREE_UNDO",
         [] { return std::string("dw"); }, "TREE=dw; 节点数=6", "TREE=dw; 节点数=7"},
        {"import",
         [&] {
             for (const char* list :
                  {"B_LB9 values ('甲公司')", "B_LB9 values ('乙公司')", "B_LB8 values ('项目甲')"})
                 session_->executeSql(std::string("insert into ") + list);
             // insertPL reads the file path and LB8 from the dispatcher's field map rather than
             // from the page, so the map is set before a call with an empty form; the list rows
             // are inserted first and their results are not checked.
             dispatcher_.fieldMap() = {{"EFile_Path", fixture("ledger_good.xls")}, {"LB8", "应付"}};
             json writes;
             call("qz_import2.htm", {}, "QzFk", "insertPL", "", &writes);
             // Success is judged by the route's message, searched for in UTF-8 because writes hold
             // UTF-8 text.
             return writes.dump().find(gbkToUtf8("共导入 4 行数据")) != std::string::npos;
         },
         "qz", "IMPORT", [] { return std::string(); }, "", "行数=4"},
        {"payee import",
         [&] {
             return call("lb9_pl.htm", {{"EFile_Path", fixture("payees.xls")}}, "QzFk", "insertPL2",
                         "");
         },
         "qz", "LIST_IMPORT", [] { return std::string("LB9"); }, "", "新增名称数=2"},
        {"user add",
         [&] {
             // The admin login runs inside this step, yet the count below still rises by exactly
             // one, so a login leaves no record.
             return logIn("admin") &&
                    call("passwd.htm",
                         {{"newUserName", "u1"}, {"newPassword", "p1"}, {"Password", "p1"}},
                         "Login", "insert", "");
         },
         "admin", "USER_ADD", [] { return std::string("u1"); }, "", "USERNAME=u1"},
        {"password",
         [&] {
             return call("passwd.htm",
                         {{"USER3", "u1"}, {"newPassword3", "p2"}, {"Password3", "p2"}}, "Login",
                         "update", "");
         },
         "admin", "USER_PASSWORD", [] { return std::string("u1"); }, "", "PASSWORD=(已修改)"},
        {"user delete",
         [&] {
             return call("passwd.htm", {{"USER4", "u1"}}, "Login", "del", "");
         },
         "admin", "USER_DELETE", [] { return std::string("u1"); }, "USERNAME=u1", ""},
    };
    const std::string workstation = session_->changeAuthor().workstation;
    // An empty workstation would let every comparison below match an empty column.
    ASSERT_FALSE(workstation.empty());
    long records = 0;
    for (const Step& step : steps) {
        ASSERT_TRUE(step.act()) << step.what;
        // Each step must add exactly one record, so the running count catches a step that records
        // twice or not at all.
        EXPECT_EQ(count("B_CZRZ"), std::to_string(++records)) << step.what;
        EXPECT_EQ(lastRecord(), (TextList{step.user, workstation, step.action, step.key(),
                                          step.before, step.after}))
            << step.what;
    }
}

// The line added after the backup, and its record, go with the database the restore replaces; only
// the restore's own record is expected afterwards.
TEST_F(ChangeRecord, ARestoreIsRecordedInTheRestoredDatabase) {
    ASSERT_TRUE(logIn("admin"));
    ASSERT_TRUE(call("dbbak.htm", {}, "SQLTools", "backup", "qz_bak1.fdb"));
    addLine();  // recorded in the live database only; the restore replaces it
    ASSERT_TRUE(call("dbbak.htm", {}, "SQLTools", "Restore", "qz_bak1.fdb"));
    EXPECT_EQ(count("B_CZRZ"), "1");
    const TextList record = lastRecord();
    ASSERT_EQ(record.size(), 6u);
    EXPECT_EQ(record[0], "admin");
    EXPECT_EQ(record[2], "RESTORE");
    EXPECT_EQ(record[3], "qz_bak1.fdb");
    EXPECT_EQ(record[5], "备份文件=qz_bak1.fdb");
}

// A change the engine refuses leaves no record; a record the engine refuses takes its change
// back with it.
TEST_F(ChangeRecord, ChangeAndRecordAreCommittedTogetherOrNotAtAll) {
    // Once the period is audited, update, delete and add on its lines must fail and leave the
    // record count as it was.
    ASSERT_TRUE(logIn("admin"));
    const std::string key = addLine();
    ASSERT_TRUE(call("qz_lock.htm", entry(), "QzFk", "sh", ""));
    const std::string records = count("B_CZRZ");
    EXPECT_FALSE(call("qz_input.htm", entry({{"DM", key}, {"XZYFK", "7"}}), "QzFk", "update", ""));
    EXPECT_FALSE(call("qz_input.htm", {{"LIST", key}}, "QzFk", "del", ""));
    EXPECT_FALSE(call("qz_input.htm", entry(), "QzFk", "add", ""));  // the period is audited
    EXPECT_EQ(count("B_CZRZ"), records);

    // From here on the engine refuses every record.
    ASSERT_TRUE(session_->executeSql("alter table B_CZRZ add constraint CK_REFUSED check (ID<0)"));
    struct Case {
        const char* what;
        std::function<bool()> act;
        const char* table;  // where the change would show
    } cases[] = {
        {"add",
         [&] {
             return call("qz_input.htm", entry({{"LB6", "04"}}), "QzFk", "add", "");
         },
         "B_CYFKB"},
        {"release", [&] { return call("qz_lock.htm", entry(), "QzFk", "resh", ""); },
         "B_CYFKB where sh is null"},
        {"carry-forward",
         [&] {
             return call("qz_kn.htm", {{"LB5", "2015"}}, "QzFk", "kn", "");
         },
         "B_CYFKB where lb6='00'"},
        {"list add",
         [&] {
             return call("lb1.htm", {{"LB2", "x"}}, "LB", "add", "1");
         },
         "B_LB1"},
        {"tree add",
         [&] {
             return call("dw.htm", {{"GCXM", ""}, {"GCXM2", "x"}}, "dw", "add", "");
         },
         "B_XML where filename='dw_re' and xml_str=(select xml_str from B_XML where "
         "filename='dw')"},
        {"user add",
         [&] {
             return call("passwd.htm",
                         {{"newUserName", "u2"}, {"newPassword", "p"}, {"Password", "p"}}, "Login",
                         "insert", "");
         },
         "ACL"},
    };
    // Each case must fail and leave its table's count unchanged, which shows the change went back
    // with its refused record; the release and carry-forward cases count only the rows they would
    // have touched.
    for (const Case& c : cases) {
        const std::string before = count(c.table);
        EXPECT_FALSE(c.act()) << c.what;
        EXPECT_EQ(count(c.table), before) << c.what;
    }
    // Reading still works under the check constraint, and the record count is the one taken before
    // the refused audited-period calls.
    EXPECT_EQ(count("B_CZRZ"), records);
}

// No route changes a record once written: not by text pasted into a field, not through the
// export's statement, not through the log page's filters; and the engine itself refuses.
TEST_F(ChangeRecord, HostileCallsCannotChangeTheRecord) {
    ASSERT_TRUE(logIn("admin"));
    addLine();
    ASSERT_TRUE(call("lb1.htm", {{"LB2", "甲"}}, "LB", "add", "1"));
    // All columns, the time included, so any change at all to a written record shows.
    const std::string all = "select ID,CZSJ,CZYH,CZGZZ,CZLX,CZDM,CZQ,CZH from B_CZRZ order by ID";
    const ResultTable written = session_->queryTable(all);
    // The text closes a quoted value and appends a delete and an update of the record; it goes
    // below into names, keys, filters and the tree parameter.
    const char* const injected =
        "x'); delete from B_CZRZ; update B_CZRZ set CZYH='y' where ('1'='1";
    struct Case {
        const char* title;
        FieldMap fields;
        const char* bean;
        const char* method;
        const char* param;
    } cases[] = {
        {"lb1.htm", {{"LB2", injected}}, "LB", "add", "1"},
        {"lb1.htm", {{"LB", injected}}, "LB", "del", "1"},
        {"lb1.htm", {{"LB", "甲"}, {"LB2", injected}}, "LB", "upd", "1"},
        {"qz_input.htm", {{"LIST", injected}}, "QzFk", "del", ""},
        {"qz_input.htm", entry({{"DM", injected}}), "QzFk", "update", ""},
        {"qz_lock.htm", entry({{"LB6", injected}}), "QzFk", "sh", ""},
        {"qz_log.htm", {{"CZDM", injected}, {"CZYH", injected}}, "ReportQZ", "czrz", ""},
        {"qz_log.htm", {{"CZRQ1", "2024-01-01' or 1=1 --"}}, "ReportQZ", "czrz", ""},
        {"qz_log.htm", {{"CZLX", "ADD' or 1=1 --"}}, "ReportQZ", "czrz", ""},
        {"qz_select2.htm", {}, "SQLTools", "openExcel", "delete from B_CZRZ"},
        {"qz_select2.htm", {}, "SQLTools", "openExcel", "select * from b_czrz"},
        {"passwd.htm",
         {{"newUserName", injected}, {"newPassword", "p"}, {"Password", "p"}},
         "Login",
         "insert",
         ""},
        {"passwd.htm", {{"USER4", injected}}, "Login", "del", ""},
        {"dw.htm", {}, "dw", "del", injected},
    };
    // Results are ignored: some calls may succeed and add records of their own, which is why the
    // table may grow and only rows written before are compared.
    for (const Case& c : cases) call(c.title, c.fields, c.bean, c.method, c.param);
    const ResultTable after = session_->queryTable(all);
    ASSERT_GE(after.size(), written.size());
    for (size_t row = 0; row < written.size(); ++row) EXPECT_EQ(after[row], written[row]) << row;
    // Neither openExcel call may run its statement, as running one would leave the export file
    // 1.htm.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/1.htm"));

    // The engine keeps every record as written, whoever asks.
    EXPECT_FALSE(session_->executeSql("update B_CZRZ set CZYH='y'"));
    EXPECT_FALSE(session_->executeSql("delete from B_CZRZ"));
    EXPECT_EQ(session_->queryTable(all), after);
}

// The log page: admin only; newest first; each filter narrows; a wrong date is refused.
TEST_F(ChangeRecord, TheLogPageListsNewestFirstByFilterForAdminOnly) {
    ASSERT_TRUE(logIn("qz"));
    const std::string first = addLine(), second = addLine({{"LB9", "乙方"}});
    ASSERT_TRUE(call("lb1.htm", {{"LB2", "甲"}}, "LB", "add", "1"));
    json writes;
    // qz is not admin: the route answers false and writes only the page's message, and the options
    // route is refused as well.
    EXPECT_FALSE(call("qz_log.htm", {}, "ReportQZ", "czrz", "", &writes));
    EXPECT_EQ(writes, json::array({{{"frame", {2}},
                                    {"id", "message"},
                                    {"value", gbkToUtf8("只有管理员admin可以查看操作日志。")}}}));
    EXPECT_FALSE(call("qz_log.htm", {}, "ReportQZ", "czrzOption", "", &writes));

    ASSERT_TRUE(logIn("admin"));
    // The data rows' keys (column 5) in the grid's order.
    const auto keysShown = [&](const FieldMap& filters) {
        json out;
        EXPECT_TRUE(call("qz_log.htm", filters, "ReportQZ", "czrz", "", &out));
        const std::string html = out.empty() ? "" : utf8ToGbk(out[0].value("html", ""));
        TextList keys;
        for (size_t at = html.find("DM-n"); at != std::string::npos; at = html.find("DM-n", at + 1))
            keys.push_back(html.substr(at, 19));
        for (size_t at = html.find("LB1/"); at != std::string::npos; at = html.find("LB1/", at + 1))
            keys.push_back(html.substr(at, 6));
        return keys;
    };
    // Firebird's current_date cast to text gives the date in the form the filters take, so a range
    // of one day covers all three changes.
    const std::string today =
        session_->queryValue("select cast(current_date as varchar(10)) from rdb$database");
    struct Case {
        FieldMap filters;
        TextList keys;
    } cases[] = {
        {{}, {second, first, "LB1/甲"}},
        {{{"CZLX", "ADD"}}, {second, first}},
        {{{"CZDM", first}}, {first}},
        {{{"CZYH", "qz"}, {"CZRQ1", today}, {"CZRQ2", today}}, {second, first, "LB1/甲"}},
        {{{"CZYH", "admin"}}, {}},
        {{{"CZRQ2", "2000-01-01"}}, {}},
    };
    // Filtering on admin matches nothing because a login leaves no record, and an upper bound
    // before any change matches nothing either.
    for (const Case& c : cases) EXPECT_EQ(keysShown(c.filters), c.keys) << c.filters.size();
    // The texts are in the grid, newest first: the list's entry before the lines.
    EXPECT_TRUE(call("qz_log.htm", {}, "ReportQZ", "czrz", "", &writes));
    const std::string html = utf8ToGbk(writes[0].value("html", ""));
    // The list entry was made last, so newest first puts its text before that of the lines.
    EXPECT_LT(html.find("增加类别"), html.find("增加明细"));
    EXPECT_NE(html.find("LB9=乙方"), std::string::npos);

    // Each malformed date is refused with a single write, to the message field.
    for (const char* wrong : {"2024-13-01", "2024/01/01", "yesterday"}) {
        EXPECT_FALSE(call("qz_log.htm", {{"CZRQ1", wrong}}, "ReportQZ", "czrz", "", &writes));
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0]["id"], "message") << wrong;
    }
}

// Long work runs on a session of its own, from the state of the page's dispatcher: its
// changes name the same user.
TEST_F(ChangeRecord, WorkOnAnotherSessionRecordsTheUserWhoLoggedIn) {
    ASSERT_TRUE(logIn("qz"));
    addLine();
    std::unique_ptr<SQLTools> other = folder_.openSession();
    BeanDispatcher longWork(*other, folder_.path());
    // adoptState hands the logged-in user to a dispatcher on a second session, so its
    // carry-forward is recorded as qz.
    longWork.adoptState(dispatcher_.state());
    ViewDocument document(page("qz_kn.htm", {{"LB5", "2015"}}));
    ASSERT_TRUE(longWork.userBeans(document, "qz_kn.htm", "QzFk", "kn", ""));
    const TextList record = lastRecord();
    ASSERT_EQ(record.size(), 6u);
    EXPECT_EQ(record[0], "qz");
    EXPECT_EQ(record[2], "CARRY");
}

// A long record is a paged grid; once another user logs in, its blocks are no longer sent.
// The user list offers a user whose account is gone but whose changes are recorded.
TEST_F(ChangeRecord, ALongLogIsPagedForAdminAloneAndListsFormerUsers) {
    // 600 records go straight into the table with IDs 0 to 599, all by a user without an account;
    // the engine takes these inserts even though it refuses updates and deletes.
    ASSERT_TRUE(session_->executeSql(
        "execute block as declare i int = 0; begin while (i < 600) do begin"
        " insert into B_CZRZ (ID,CZYH,CZLX,CZDM) values (:i,'former','ADD','DM-' || :i);"
        " i = i + 1; end end"));
    ASSERT_TRUE(logIn("admin"));
    json writes;
    ASSERT_TRUE(call("qz_log.htm", {}, "ReportQZ", "czrzOption", "", &writes));
    ASSERT_EQ(writes.size(), 2u);
    // The second write is the user list, which must offer "former" though no account of that name
    // exists.
    EXPECT_NE(writes[1]["html"].get<std::string>().find("<option value='former'>"),
              std::string::npos);
    ASSERT_TRUE(call("qz_log.htm", {}, "ReportQZ", "czrz", "", &writes));
    const std::string shell = writes[0]["html"];
    // The shell carries the row count, and its data-grid number names the grid that gridRows pages
    // through; "data-grid=" is ten characters, so the number starts at at + 10.
    ASSERT_NE(shell.find("data-rows=600"), std::string::npos);
    const size_t at = shell.find("data-grid=");
    ASSERT_NE(at, std::string::npos);
    const int grid = std::stoi(shell.substr(at + 10));
    std::string rows;
    // Two rows from 0 are the two greatest IDs, 599 and 598, and nothing beyond them.
    ASSERT_TRUE(dispatcher_.gridRows(grid, 0, 2, rows));
    // Newest (greatest number) first.
    EXPECT_LT(rows.find("DM-599"), rows.find("DM-598"));
    EXPECT_EQ(rows.find("DM-597"), std::string::npos);
    ASSERT_TRUE(dispatcher_.gridRows(grid, 599, 1, rows));
    // Row 599, the last, is the oldest record, DM-0; the "<" checks that its cell ends right after
    // the key.
    EXPECT_NE(rows.find("DM-0<"), std::string::npos) << rows;

    ASSERT_TRUE(logIn("qz"));
    // Once qz has logged in, the admin's grid is no longer served.
    EXPECT_FALSE(dispatcher_.gridRows(grid, 0, 2, rows));
}
