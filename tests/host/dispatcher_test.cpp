// Routing of page calls over a real delivered database: what is read, what is written.
#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/view_document.h"
#include "db/gbk.h"
#include "db/sql_tools.h"
#include "db/year_guard.h"
#include "ledger/qzfk.h"
#include "report/spreadsheet.h"
#include "tests/host/view_test_support.h"
#include "tests/support/temp_program_folder.h"

using namespace viewtest;

namespace {

class Dispatcher : public ::testing::Test {
  protected:
    // The session is built before the dispatcher bound to it because it is declared before it.
    Dispatcher() : session_(folder_.openSession()), dispatcher_(*session_, folder_.path()) {}

    // Calls userBeans on `view`; the writes it made land in `writes`.
    bool call(const json& view, const std::string& page, const std::string& bean,
              const std::string& method, const std::string& param, json* writes = nullptr) {
        // Each call gets a new ViewDocument from the json it is given, so anything a later call
        // sees of an earlier one is held by the dispatcher.
        ViewDocument document(view);
        bool result = dispatcher_.userBeans(document, page, bean, method, param);
        if (writes != nullptr) *writes = document.writes();
        return result;
    }

    TempProgramFolder folder_;
    std::unique_ptr<SQLTools> session_;
    BeanDispatcher dispatcher_;
};

// A content page with a form, a div for every output the routes write and the usual inputs.
json contentPage(const std::string& title, json fields) {
    // Returns a frame, not a frameset, so a test may wrap it in frameset or place it among
    // explicit frames; the writes these tests expect name frame [2].
    json elements = json::object();
    for (const char* div : {"main", "listDiv", "msgDiv", "divLB", "openMsg", "bfDiv", "reDiv",
                            "lb1Div", "dwXml", "kmXml", "km2Div", "userList3", "userList4"})
        elements[div] = element("DIV", nullptr);
    for (const char* input : {"message", "DM", "SQL", "SNYE", "YFK_LJ", "YFK_HJ", "FK_HJ",
                              "QMYE_HJ", "EFile_Path", "Field_List", "currentUser"})
        elements[input] = element("INPUT", "hidden");
    return frame(title, json::array({std::move(fields)}), elements);
}

// Points PATH at an empty folder, so that no program can be started to open a file.
class NoOpener {
  public:
    // Saves PATH and QZ_SPREADSHEET, points PATH at an empty folder it creates, and removes
    // QZ_SPREADSHEET for the object's lifetime; both are settings of the whole process.
    explicit NoOpener(const std::string& emptyFolder) {
        const char* path = std::getenv("PATH");
        const char* sheet = std::getenv("QZ_SPREADSHEET");
        path_ = path ? path : "";
        sheet_ = sheet ? std::optional<std::string>(sheet) : std::nullopt;
        std::filesystem::create_directories(emptyFolder);
        setenv("PATH", emptyFolder.c_str(), 1);
        unsetenv("QZ_SPREADSHEET");
    }
    // PATH is put back; QZ_SPREADSHEET is set again only if it was set before, and otherwise stays
    // unset.
    ~NoOpener() {
        setenv("PATH", path_.c_str(), 1);
        if (sheet_) setenv("QZ_SPREADSHEET", sheet_->c_str(), 1);
    }

  private:
    std::string path_;
    std::optional<std::string> sheet_;
};

}  // namespace

TEST_F(Dispatcher, CallsOutsideTheTableAnswerFalseAndChangeNothing) {
    json view =
        frameset(contentPage("lb1.htm", json::array({field("LB2", "x"), field("LB", "x")})));
    // A field map the routes must leave alone: any capture or clearing by a refused call would
    // show at the end.
    dispatcher_.fieldMap() = {{"KEEP", "1"}};
    const std::string listRows = session_->queryValue("select count(*) from b_lb1");
    struct Case {
        const char* bean;
        const char* method;
        const char* param;
    } cases[] = {
        {"DeCustom", "tmp", ""},
        {"login", "loginCheck", "qz|qz"},  // bean names are case-sensitive
        {"Login", "logincheck", "qz|qz"},
        {"LB", "add", "0"},  // list numbers are 1 .. 9 only
        {"LB", "add", "10"},
        {"LB", "option", "1 union select 1"},
        {"LB", "del", ""},
        {"SQLTools", "openMB", "../qz.fdb"},  // only files directly in the folder
        {"SQLTools", "openMB", "db/x.xls"},
        {"SQLTools", "openMB", "..\\qz.fdb"},
        {"SQLTools", "openMB", "没有这个文件.xls"},
        {"SQLTools", "openExcel", "select * from ACL"},   // not a statement of the query pages
        {"SQLTools", "openExcel", "delete from B_CZRZ"},  // nor may any touch the record
        {"SQLTools", "backup", "../qz.fdb"},
        {"SQLTools", "Restore", "qz_bak11.fdb"},
        {"session", "get", ""},
        {"QzFk", "Add", ""},
        {"dw", "optionPoint2", "1.应付"},  // that method is the account tree's
        {"km", "optionPoint", "1.DW"},     // and that one the unit tree's
    };
    // Every case must answer false and write nothing; the checks after the loop show that neither
    // map, the list table nor the folder changed, 1.htm being the export's file and db the folder
    // that a path with a directory would reach.
    for (const Case& c : cases) {
        json writes;
        EXPECT_FALSE(call(view, "", c.bean, c.method, c.param, &writes))
            << c.bean << "." << c.method;
        EXPECT_TRUE(writes.empty()) << c.bean << "." << c.method << " " << writes.dump();
    }
    EXPECT_EQ(dispatcher_.fieldMap(), (FieldMap{{"KEEP", "1"}}));
    EXPECT_TRUE(dispatcher_.sessionMap().empty());
    EXPECT_EQ(session_->queryValue("select count(*) from b_lb1"), listRows);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/1.htm"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/db"));
}

TEST_F(Dispatcher, SessionSetAndYsMsg) {
    json view = frameset(contentPage("qz_select2.htm", json::array()));
    json writes;
    // With an empty session, ysMsg answers false, writes an empty msgDiv and leaves an entry for
    // LIST in the session.
    EXPECT_FALSE(call(view, "", "session", "ysMsg", "", &writes));
    EXPECT_EQ(writes,
              json::array({{{"frame", {2}}, {"id", "msgDiv"}, {"html", "<div id=msgDiv></div>"}}}));
    EXPECT_EQ(dispatcher_.sessionMap().count("LIST"), 1u);  // the missing entry now exists

    dispatcher_.fieldMap() = {{"LIST", "DM1234"}, {"LB5", "2014"}};
    // session set copies the field map into the session even for an unknown page, and writes
    // nothing; ysMsg then shows LIST's value.
    EXPECT_FALSE(call(view, "no_such_page.htm", "session", "set", "", &writes));
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(call(view, "", "session", "ysMsg", "", &writes));
    EXPECT_EQ(writes[0]["html"], "<div id=msgDiv>DM1234</div>");
    EXPECT_EQ(dispatcher_.sessionMap()["LB5"], "2014");
}

TEST_F(Dispatcher, MxAdjustsTheViewsOwnFieldMapWhichSessionSetThenCopies) {
    json page = contentPage(
        "qz_input.htm", json::array({field("LB5", "2014"), field("LB6", "05"), field("LB7", "A"),
                                     field("LB9", "payee"), field("LB1", "c1"), field("DW2", "d"),
                                     field("KM2", "k"), field("KM1", "应付")}));
    json writes;
    // mx answers false and writes only the main DIV.
    EXPECT_FALSE(call(frameset(page), "qz_input.htm", "QzFk", "mx", "", &writes));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["id"], "main");
    // session set then stores the map as mx left it: YF holds the month 05 taken from LB6, the
    // listed fields are emptied, and LB5 and LB9 stay.
    EXPECT_FALSE(call(frameset(page), "", "session", "set", ""));
    FieldMap& kept = dispatcher_.sessionMap();
    EXPECT_EQ(kept["YF"], "05");
    for (const char* cleared : {"LB6", "LB1", "LB2", "LB3", "LB4", "DW1", "DW2", "KM2"})
        EXPECT_EQ(kept[cleared], "") << cleared;
    EXPECT_EQ(kept["LB5"], "2014");
    EXPECT_EQ(kept["LB9"], "payee");
}

TEST_F(Dispatcher, GetListCopiesThePageIntoTheSessionKeepingOtherEntries) {
    // The session holds an entry the page lacks and an older LB5; getList overwrites LB5 with the
    // page's 2014 and keeps the other entry.
    dispatcher_.sessionMap() = {{"ONLY_IN_SESSION", "kept"}, {"LB5", "2000"}};
    json page = contentPage("qz_input.htm", json::array({field("LB5", "2014"), field("LB6", "05"),
                                                         field("LB7", "A"), field("LB9", "p")}));
    json writes;
    EXPECT_FALSE(call(frameset(page), "qz_input.htm", "QzFk", "getList", "", &writes));
    EXPECT_EQ(dispatcher_.sessionMap()["ONLY_IN_SESSION"], "kept");
    EXPECT_EQ(dispatcher_.sessionMap()["LB5"], "2014");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["id"], "listDiv");
    const std::string html = writes[0]["html"];
    EXPECT_EQ(html.rfind("<div id=listDiv>", 0), 0u) << html;
    // The size check comes first because compare throws std::out_of_range when its position lies
    // beyond the string.
    EXPECT_TRUE(html.size() >= 6 && html.compare(html.size() - 6, 6, "</div>") == 0) << html;
}

TEST_F(Dispatcher, GetList2ListsTheSessionCriteriaNotThePage) {
    QzFk ledger(*session_, folder_.path());
    std::string wanted, other;
    // Two lines of the same month that differ only in payee and amount, stored through QzFk
    // directly.
    ASSERT_TRUE(ledger.add({{"LB5", "2014"}, {"LB6", "03"}, {"LB9", "p"}, {"XZYFK", "5"}}, wanted));
    ASSERT_TRUE(ledger.add({{"LB5", "2014"}, {"LB6", "03"}, {"LB9", "q"}, {"XZYFK", "6"}}, other));
    // The session asks for payee p while the field map and the page say q: the list must hold p's
    // line only.
    dispatcher_.sessionMap() = {{"LB5", "2014"}, {"LB9", "p"}};
    dispatcher_.fieldMap() = {{"LB9", "q"}};
    json page = contentPage("qz_input.htm", json::array({field("LB5", "2014"), field("LB9", "q")}));
    json writes;
    EXPECT_FALSE(call(frameset(page), "qz_input.htm", "QzFk", "getList2", "", &writes));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["id"], "listDiv");
    const std::string html = writes[0]["html"];
    EXPECT_NE(html.find("<option value='" + wanted + "' "), std::string::npos) << html;
    EXPECT_EQ(html.find(other), std::string::npos) << html;
    // Neither map takes the page's fields.
    EXPECT_EQ(dispatcher_.fieldMap(), (FieldMap{{"LB9", "q"}}));
    EXPECT_EQ(dispatcher_.sessionMap(), (FieldMap{{"LB5", "2014"}, {"LB9", "p"}}));
}

TEST_F(Dispatcher, GetExcelFieldsWritesThePostedPathAndItsFieldList) {
    const std::filesystem::path fixtures =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
    const std::string good = utf8ToGbk((fixtures / "ledger_good.xls").string());
    // The expected field list is what workbookFieldList reads from the same good file.
    const std::string firstRow = workbookFieldList(good, folder_.path());
    ASSERT_FALSE(firstRow.empty());
    struct Case {
        std::string path, list;
    } cases[] = {
        {good, firstRow},
        {utf8ToGbk((fixtures / "damaged.xls").string()), ""},  // no readable workbook
        {folder_.path() + "/missing.xls", ""},
        {"", ""},
    };
    // The path comes from the posted form, not from the page's own field.
    json view = frameset(contentPage("qz_import.htm", json::array({field("EFile_Path", "x")})));
    // Each case posts its path through the field map; the route writes the path back, then the
    // list, which is empty for a damaged file, a missing one and an empty path.
    for (const Case& c : cases) {
        dispatcher_.fieldMap() = {{"EFile_Path", c.path}};
        json writes;
        EXPECT_FALSE(call(view, "qz_import.htm", "SQLTools", "getExcelFields", "", &writes));
        EXPECT_EQ(
            writes,
            json::array({{{"frame", {2}}, {"id", "EFile_Path"}, {"value", gbkToUtf8(c.path)}},
                         {{"frame", {2}}, {"id", "Field_List"}, {"value", gbkToUtf8(c.list)}}}))
            << c.path;
    }
}

TEST_F(Dispatcher, LbAddWithEmptyPageReadsTheContentFrame) {
    // The menu frame has an LB2 too, with another value; with no page named, the route must read
    // the content frame, the third.
    json menu = frame("menu", json::array({json::array({field("LB2", "menu value")})}));
    json view = {
        {"frames", json::array({frame("top.htm"), menu,
                                contentPage("lb1.htm", json::array({field("LB2", "新类别")}))})}};
    EXPECT_TRUE(call(view, "", "LB", "add", "1"));
    EXPECT_EQ(session_->queryValue("select count(*) from b_lb1 where lb='新类别'"), "1");
    EXPECT_EQ(dispatcher_.fieldMap()["LB2"], "新类别");
}

TEST_F(Dispatcher, LoginRoutesReadAndWritePasswdWhateverThePageSays) {
    json passwd = contentPage("passwd.htm",
                              json::array({field("newUserName", "u1"), field("newPassword", "p1"),
                                           field("Password", "p2")}));
    // passwd.htm is the third frame and other.htm the fourth; the Login routes read and write
    // passwd.htm even when another page is named.
    json view = {{"frames", json::array({frame("top.htm"), frame("menu"), passwd,
                                         contentPage("other.htm", json::array())})}};
    json writes;
    // Before anybody logged in, nobody manages users.
    EXPECT_FALSE(call(view, "other.htm", "Login", "insert", "", &writes));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["value"],
              gbkToUtf8("只有管理员admin可以增加、删除用户和修改其他用户的密码。"));

    // A failed check keeps the acting user; a passed one makes admin the acting user.
    EXPECT_FALSE(call(view, "", "Login", "loginCheck", "admin|wrong"));
    EXPECT_FALSE(call(view, "other.htm", "Login", "insert", "", &writes));
    EXPECT_EQ(writes[0]["value"],
              gbkToUtf8("只有管理员admin可以增加、删除用户和修改其他用户的密码。"));
    // After admin logs in, insert gets as far as the password check, which refuses p1 against p2
    // and writes to the third frame's message.
    EXPECT_TRUE(call(view, "", "Login", "loginCheck", "admin|admin"));
    EXPECT_FALSE(call(view, "other.htm", "Login", "insert", "", &writes));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["frame"], json::array({2}));
    EXPECT_EQ(writes[0]["id"], "message");
    EXPECT_EQ(writes[0]["value"], gbkToUtf8("新密码和确认密码不相同，请重新输入..."));

    // option writes both user lists and then the acting user's name.
    EXPECT_FALSE(call(view, "", "Login", "option", "", &writes));
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0]["id"], "userList3");
    EXPECT_EQ(writes[1]["id"], "userList4");
    EXPECT_EQ(writes[1]["frame"], json::array({2}));
    EXPECT_EQ(writes[2]["id"], "currentUser");
    EXPECT_EQ(writes[2]["value"], "admin");

    // Another user who logs in afterwards acts as that user.
    EXPECT_TRUE(call(view, "", "Login", "loginCheck", "qz|qz"));
    EXPECT_FALSE(call(view, "", "Login", "option", "", &writes));
    EXPECT_EQ(writes[2]["value"], "qz");
}

TEST_F(Dispatcher, OpeningThatCannotStartTellsThePage) {
    // With PATH empty and no spreadsheet setting, openMB cannot start a program and instead tells
    // the page where the file is.
    NoOpener noOpener(folder_.path() + "/empty-bin");
    { std::ofstream(folder_.path() + "/" + gbkToUtf8("付(收)明细_导入格式.xls")) << "x"; }
    json view = frameset(contentPage("qz_import.htm", json::array()));
    json writes;
    // The parameter is GBK, while the file on disk was named in UTF-8.
    EXPECT_FALSE(call(view, "", "SQLTools", "openMB", "付(收)明细_导入格式.xls", &writes));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["id"], "openMsg");
    EXPECT_EQ(writes[0]["html"], gbkToUtf8("没有找到可以打开表格文件的程序，文件已保存为：") +
                                     folder_.path() + "/" + gbkToUtf8("付(收)明细_导入格式.xls"));

    // The export runs a statement only after the query page built it in this run.
    dispatcher_.fieldMap() = {{"LB5", "2014"}, {"KM1", "应付"}};
    json select2 = frameset(contentPage("qz_select2.htm", json::array()));
    // select writes the grid into main and its statement into SQL, the statement that openExcel
    // then demands.
    EXPECT_FALSE(call(select2, "qz_select2.htm", "QzFk", "select", "", &writes));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0]["id"], "main");
    EXPECT_EQ(writes[1]["id"], "SQL");
    const std::string statement = utf8ToGbk(writes[1]["value"].get<std::string>());
    ASSERT_FALSE(statement.empty());
    // One trailing space is enough for a refusal: the statement must be exactly the one the query
    // page built, and nothing is exported.
    EXPECT_FALSE(call(select2, "", "SQLTools", "openExcel", statement + " ", &writes));
    EXPECT_TRUE(writes.empty());
    EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/1.htm"));
    // The exact statement is exported to 1.htm, and as no program can open it, the page gets the
    // openMsg note.
    EXPECT_FALSE(call(select2, "", "SQLTools", "openExcel", statement, &writes));
    EXPECT_TRUE(std::filesystem::exists(folder_.path() + "/1.htm"));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["id"], "openMsg");
}

// The entry page's form holding `fields`.
json entryPage(const FieldMap& fields) {
    json form = json::array();
    for (const auto& [name, value] : fields) form.push_back(field(name.c_str(), value.c_str()));
    return frameset(contentPage("qz_input.htm", form));
}

FieldMap entryLine(const FieldMap& changes) {
    // DM and LIST are present but empty by default, so each test sets only the key it needs.
    FieldMap fields = {{"LB5", "2014"}, {"LB6", "03"},  {"LB7", "默认账套"}, {"KM1", "应付"},
                       {"LB9", "甲方"}, {"XZYFK", "5"}, {"DM", ""},          {"LIST", ""}};
    for (const auto& [name, value] : changes) fields[name] = value;
    return fields;
}

// What an entry route wrote into the page field `id` (GBK), or "none".
std::string written(const json& writes, const std::string& id) {
    // Answers the first write to id, converted to GBK; "none" tells a missing write apart from a
    // write of an empty value.
    for (const json& write : writes)
        if (write["id"] == id) return utf8ToGbk(write["value"].get<std::string>());
    return "none";
}

// A line of an audited month is neither moved by update nor deleted, and the page is
// told why the delete did not happen.
TEST_F(Dispatcher, EntryRoutesOnALineOfAnAuditedMonth) {
    json writes;
    ASSERT_TRUE(call(entryPage(entryLine({})), "qz_input.htm", "QzFk", "add", "", &writes));
    // The new line's key is what add wrote into the page's DM field.
    const std::string key = written(writes, "DM");
    ASSERT_TRUE(call(entryPage(entryLine({})), "qz_lock.htm", "QzFk", "sh", ""));
    const std::string lines = "select count(*) from B_CYFKB";

    // Moving the line to month 04 after its month was audited is refused, and the line stays in
    // month 03.
    EXPECT_FALSE(call(entryPage(entryLine({{"DM", key}, {"LB6", "04"}, {"XZYFK", "9"}})),
                      "qz_input.htm", "QzFk", "update", ""));
    EXPECT_EQ(session_->queryValue(lines), "1");
    EXPECT_EQ(session_->queryValue("select lb6 from B_CYFKB where dm='" + key + "'"), "03");

    struct Case {
        std::string key;
        bool deleted;
        std::string message;
        const char* linesLeft;
    } cases[] = {
        {key, false, "这条记录所在月份的数据已经审核，不能删除。", "1"},
        {"DM-n000000000000099", false, "这条记录已经不存在，请重新查找。", "1"},
    };
    // Both the audited line and an unknown key are refused, each with its own message, and no line
    // goes.
    for (const Case& c : cases) {
        EXPECT_EQ(call(entryPage(entryLine({{"LIST", c.key}})), "qz_input.htm", "QzFk", "del", "",
                       &writes),
                  c.deleted)
            << c.key;
        EXPECT_EQ(written(writes, "message"), c.message) << c.key;
        EXPECT_EQ(session_->queryValue(lines), c.linesLeft) << c.key;
    }
    // After release the same delete succeeds, and the message field is written empty rather than
    // left alone.
    ASSERT_TRUE(call(entryPage(entryLine({})), "qz_lock.htm", "QzFk", "resh", ""));
    EXPECT_TRUE(
        call(entryPage(entryLine({{"LIST", key}})), "qz_input.htm", "QzFk", "del", "", &writes));
    EXPECT_EQ(written(writes, "message"), "");
    EXPECT_EQ(session_->queryValue(lines), "0");
}

// What search leaves in the page is what was stored: texts as typed, separators carried.
TEST_F(Dispatcher, SearchWritesTheLineAsStored) {
    json writes;
    // The values test storage: a numeric payee, a comma in a text, an amount with three decimals,
    // a day with a leading zero and a pipe in the note.
    ASSERT_TRUE(call(entryPage(entryLine({{"LB9", "123"},
                                          {"LB8", "2014-05"},
                                          {"LB1", "1,000"},
                                          {"XZYFK", "1.005"},
                                          {"FKRQ", "2014-11-05"},
                                          {"BZ", "a|b"}})),
                     "qz_input.htm", "QzFk", "add", "", &writes));
    const std::string key = written(writes, "DM");
    EXPECT_FALSE(
        call(entryPage(entryLine({{"LIST", key}})), "qz_input.htm", "QzFk", "search", "", &writes));
    // The message is the stored line with fields joined by "|": 1.005 comes back as 1.01,
    // 2014-11-05 as 2014-11-5, and the note's pipe as %7C so it cannot split a field; the key ends
    // the line.
    EXPECT_EQ(written(writes, "message"),
              "2014|03|默认账套||123|2014-05||1,000||||||1.01||2014-11-5||a%7Cb|" + key);
}

TEST_F(Dispatcher, FormCaptureFindsTheFirstTitlePairAnywhere) {
    json view = frameset(contentPage("qz_sum.htm", json::array({field("LB5", "2014")})));
    // One document serves every case; its form's LB5 is 2014, so 2014 rather than the body's 2013
    // shows that fields come from the page.
    ViewDocument document(view);
    struct Case {
        const char* body;
        FieldMap expected;
    } cases[] = {
        {"LB5=2013&title=qz_sum.htm&HZTJ=LB7", {{"LB5", "2014"}}},  // fields from the page
        {"title=no_such.htm&x=1", {{"LB5", "2014"}}},               // unknown: content frame
        {"LB5=2013&title=qz_sum.htm", {{"LB5", "2014"}}},           // no "&" after it: empty name
        {"LB5=2013&x=1", {{"OLD", "1"}}},                           // no title pair: unchanged
        {"", {{"OLD", "1"}}},
    };
    for (const Case& c : cases) {
        // The map is reset before each case so that an unchanged result can be told apart from a
        // capture.
        dispatcher_.fieldMap() = {{"OLD", "1"}};
        dispatcher_.capturePostedForm(document, c.body);
        EXPECT_EQ(dispatcher_.fieldMap(), c.expected) << c.body;
    }
    // A login page with no frames: the map ends empty rather than keeping OLD.
    ViewDocument login(json{{"frames", json::array()}});
    dispatcher_.fieldMap() = {{"OLD", "1"}};
    dispatcher_.capturePostedForm(login, "UserName=qz&title=index.htm&Password=x");
    EXPECT_TRUE(dispatcher_.fieldMap().empty());
}

// While another user's transaction holds the year, a write route answers false after the
// lock timeout and leaves in the page's "message" why, for the page to show.
TEST_F(Dispatcher, WriteRoutesTellThePageWhenAnotherUserHoldsTheYear) {
    json writes;
    ASSERT_TRUE(call(entryPage(entryLine({})), "qz_input.htm", "QzFk", "add", "", &writes));
    const std::string key = written(writes, "DM");
    // Only the route's session gets the one-second lock timeout; the other session holds the
    // guard.
    session_->setLockTimeout(1);
    auto other = folder_.openSession();
    struct Case {
        const char *page, *method;
        FieldMap fields;
    } cases[] = {
        {"qz_input.htm", "add", entryLine({})},
        {"qz_input.htm", "update", entryLine({{"DM", key}, {"XZYFK", "9"}})},
        {"qz_lock.htm", "sh", entryLine({})},
        {"qz_kn.htm", "kn", {{"LB5", "2015"}}},
    };
    for (const Case& c : cases) {
        bool answered = true;
        // Inside other's transaction the guard row of year 2014 is claimed first; the route then
        // runs on the first session and must wait out its timeout. Returning false rolls back
        // other's transaction, which frees the guard for the next case.
        other->write([&](WriteSteps& steps) {
            steps.executeWhenFree("update B_NDSD set CLAIMS=CLAIMS+1 where SLOT=" +
                                  std::to_string(yearGuardSlot("2014")));
            answered = call(entryPage(c.fields), c.page, "QzFk", c.method, "", &writes);
            return false;
        });
        EXPECT_FALSE(answered) << c.method;
        EXPECT_EQ(written(writes, "message"), "另一位用户正在修改同一年份的数据，请稍后再试。")
            << c.method;
    }
    // Of all the attempts only the first line is left, unaudited: the count 1 joined with its
    // amount 5.00 gives "15.00".
    EXPECT_EQ(session_->queryValue("select count(*) || max(xzyfk) from B_CYFKB where sh is null"),
              "15.00");
}
