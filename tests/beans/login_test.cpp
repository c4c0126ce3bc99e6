// Login check and user administration against a delivered database.
#include "beans/login.h"

#include <gtest/gtest.h>

#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

class LoginTest : public ::testing::Test {
  protected:
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session = folder.openSession();
    Login login{*session};

    void addUser(const std::string& name, const std::string& password) {
        ASSERT_TRUE(session->executeSql("delete from ACL"));
        ASSERT_TRUE(session->executeSql("insert into ACL (username,password) values (" +
                                        sqlQuote(name) + "," + sqlQuote(password) + ")"));
    }
    std::string passwordOf(const std::string& name) {
        ResultTable t =
            session->queryTable("select password from ACL where username=" + sqlQuote(name));
        return t.size() > 1 ? t[1][0] : "<none>";
    }
};

}  // namespace

TEST_F(LoginTest, CheckComparesNameAndPasswordExactly) {
    addUser("Zhang", "Secret|1");
    struct Case {
        const char* param;
        bool ok;
    };
    const Case cases[] = {
        {"Zhang|Secret|1", true},    // the password is everything after the first "|"
        {"Zhang|secret|1", false},   // password case
        {"zhang|Secret|1", false},   // user name case
        {"Zhang |Secret|1", false},  // the engine ignores trailing blanks, the check does not
        {"Zhang|Secret|1 ", false}, {"Zhang|", false}, {"Zhang", false}, {"Nobody|", false},
        {"Nobody", false},          {"|", false},      {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(login.loginCheck(c.param), c.ok) << c.param;
}

TEST_F(LoginTest, EmptyPasswordOnlyForAUserThatHasOne) {
    addUser("guest", "");
    EXPECT_TRUE(login.loginCheck("guest|"));
    EXPECT_TRUE(login.loginCheck("guest"));  // no separator: the whole text is the name
    EXPECT_FALSE(login.loginCheck("guest|x"));
    EXPECT_FALSE(login.loginCheck("other"));
}

TEST_F(LoginTest, NamesWithQuotesAndDoubleByteBarsLogIn) {
    addUser("O'Brien", "p'w");
    EXPECT_TRUE(login.loginCheck("O'Brien|p'w"));
    EXPECT_FALSE(login.loginCheck("O'Brien|x' or '1'='1"));
    // "|" (0x7C) is the second byte of some GBK characters; only a character "|" separates.
    const std::string name = "\x81\x7C";
    addUser(name, "pw");
    EXPECT_TRUE(login.loginCheck(name + "|pw"));
}

TEST_F(LoginTest, ListsShowUsersEscaped) {
    addUser("a<b>&'c", "p\"w");
    EXPECT_EQ(login.userList3(),
              "<div id=userList><select size=1 name='USER3' id='USER3'>"
              "<option "
              "value='a&lt;b&gt;&amp;&#39;c'>用户名：a&lt;b&gt;&amp;&#39;c，密码：p&quot;w</option>"
              "</select></div>");
    EXPECT_EQ(
        login.userList4(),
        "<div id='USER4'><select name=USER4 size=1 ><option></option>"
        "<option value='a&lt;b&gt;&amp;&#39;c'>a&lt;b&gt;&amp;&#39;c</option></select></div>");
    ASSERT_TRUE(session->executeSql("delete from ACL"));
    EXPECT_EQ(login.userList3(),
              "<div id=userList><select size=1 name='USER3' id='USER3'></select></div>");
    EXPECT_EQ(login.userList4(),
              "<div id='USER4'><select name=USER4 size=1 ><option></option></select></div>");
}

TEST_F(LoginTest, InsertChecksTheNameBeforeThePasswords) {
    addUser("admin", "admin");
    std::string message;
    EXPECT_FALSE(
        login.insert({{"newUserName", "admin"}, {"newPassword", "a"}, {"Password", "b"}}, message));
    EXPECT_EQ(message, "这个用户名系统已经存在，请更换用户名...");
    EXPECT_FALSE(
        login.insert({{"newUserName", "li"}, {"newPassword", "a"}, {"Password", "b"}}, message));
    EXPECT_EQ(message, "新密码和确认密码不相同，请重新输入...");
    EXPECT_EQ(passwordOf("li"), "<none>");

    EXPECT_TRUE(login.insert(
        {{"newUserName", "l'i&<"}, {"newPassword", "x'y"}, {"Password", "x'y"}}, message));
    EXPECT_EQ(message, "用户和密码增加成功！");
    EXPECT_EQ(passwordOf("l'i&<"), "x'y");
    EXPECT_TRUE(login.loginCheck("l'i&<|x'y"));
    EXPECT_NE(login.userList3().find("用户名：l&#39;i&amp;&lt;，密码：x&#39;y"), std::string::npos);

    // The name column refuses a text longer than it holds: the statement fails.
    const std::string longName(80, 'n');
    EXPECT_FALSE(login.insert({{"newUserName", longName}, {"newPassword", "p"}, {"Password", "p"}},
                              message));
    EXPECT_EQ(message, "用户和密码增加失败！");
}

TEST_F(LoginTest, UpdateAndDelete) {
    addUser("wang", "old");
    std::string message;
    EXPECT_FALSE(
        login.update({{"USER3", "wang"}, {"newPassword3", "n1"}, {"Password3", "n2"}}, message));
    EXPECT_EQ(message, "新密码和确认密码不相同，请重新输入...");
    EXPECT_EQ(passwordOf("wang"), "old");

    EXPECT_TRUE(
        login.update({{"USER3", "wang"}, {"newPassword3", "n'1"}, {"Password3", "n'1"}}, message));
    EXPECT_EQ(message, "用户和密码修改成功！");
    EXPECT_EQ(passwordOf("wang"), "n'1");
    // A name that matches no row still counts as done, and changes nothing else.
    EXPECT_TRUE(login.update({{"USER3", "x' or '1'='1"}, {"newPassword3", "z"}, {"Password3", "z"}},
                             message));
    EXPECT_EQ(passwordOf("wang"), "n'1");
    EXPECT_FALSE(login.update({{"USER3", "wang"},
                               {"newPassword3", std::string(80, 'p')},
                               {"Password3", std::string(80, 'p')}},
                              message));
    EXPECT_EQ(message, "用户和密码修改失败！");

    EXPECT_TRUE(login.del({{"USER4", "x' or '1'='1"}}, message));
    EXPECT_EQ(message, "用户和删除修改成功！");
    EXPECT_EQ(passwordOf("wang"), "n'1");
    EXPECT_TRUE(login.del({{"USER4", "wang"}}, message));
    EXPECT_EQ(passwordOf("wang"), "<none>");
}
