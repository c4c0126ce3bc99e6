// Login check and user administration against a delivered database.
#include "beans/login.h"

#include <gtest/gtest.h>

#include "db/sql_quote.h"
#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Each test gets a fresh program folder, a session on its database and a Login acting as "admin".
// Members are built in declaration order, so the folder must come before the session and the
// session before the Login made from it.
class LoginTest : public ::testing::Test {
  protected:
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session = folder.openSession();
    Login login{*session, "admin"};

    // Clears the whole ACL table before inserting, so after a call exactly one user exists; tests
    // that need a second user add it with a plain insert afterwards. An ASSERT failing here only
    // leaves this helper, and gtest still marks the test as failed.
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

// The parameter is split at the first bar only, so the stored password "Secret|1" matches the
// whole rest. Name and password must match byte for byte: case, leading or trailing blanks and a
// missing part all fail.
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
    // The parameter is streamed into the failure message so that a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(login.loginCheck(c.param), c.ok) << c.param;
}

// A user stored with an empty password logs in with or without the separator; an unknown name
// fails even with nothing after it.
TEST_F(LoginTest, EmptyPasswordOnlyForAUserThatHasOne) {
    addUser("guest", "");
    EXPECT_TRUE(login.loginCheck("guest|"));
    EXPECT_TRUE(login.loginCheck("guest"));  // no separator: the whole text is the name
    EXPECT_FALSE(login.loginCheck("guest|x"));
    EXPECT_FALSE(login.loginCheck("other"));
}

// Quotes in the stored name and password must match literally. The password text shaped as an
// always-true condition is still only a wrong password.
TEST_F(LoginTest, NamesWithQuotesAndDoubleByteBarsLogIn) {
    addUser("O'Brien", "p'w");
    EXPECT_TRUE(login.loginCheck("O'Brien|p'w"));
    EXPECT_FALSE(login.loginCheck("O'Brien|x' or '1'='1"));
    // "|" (0x7C) is the second byte of some GBK characters; only a character "|" separates.
    const std::string name = "\x81\x7C";
    // addUser replaces the previous user, so only the two-byte name is present for this check.
    addUser(name, "pw");
    EXPECT_TRUE(login.loginCheck(name + "|pw"));
}

// Both lists escape <, >, & and ' in the option value and the label, and neither shows the
// password. userList3 puts a label prefix before the name. userList4 starts with an empty option,
// and that option remains even when the table has no users.
TEST_F(LoginTest, ListsShowUsersEscapedAndNoPassword) {
    addUser("a<b>&'c", "p\"w");
    EXPECT_EQ(login.userList3(),
              "<div id=userList><select size=1 name='USER3' id='USER3'>"
              "<option value='a&lt;b&gt;&amp;&#39;c'>用户名：a&lt;b&gt;&amp;&#39;c</option>"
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

// Two acting users are tried: a plain user and an empty name. Neither sees admin in userList3,
// userList4 offers nobody, and insert, update and delete are all refused with the same admin-only
// message before anything is written.
TEST_F(LoginTest, OthersSeeOnlyThemselvesAndManageNobody) {
    addUser("admin", "admin");
    ASSERT_TRUE(session->executeSql("insert into ACL (username,password) values ('qz','qz')"));
    for (const char* acting : {"qz", ""}) {
        Login other(*session, acting);
        std::string list3 = other.userList3();
        EXPECT_EQ(list3.find("admin"), std::string::npos) << acting;
        // The quoted form matches the option value, so this finds the acting user's own entry only
        // when the acting name is "qz"; the empty name sees no one.
        EXPECT_EQ(list3.find("'qz'") != std::string::npos, std::string(acting) == "qz");
        EXPECT_EQ(other.userList4(),
                  "<div id='USER4'><select name=USER4 size=1 ><option></option></select></div>");
        std::string message;
        EXPECT_FALSE(other.insert({{"newUserName", "li"}, {"newPassword", "p"}, {"Password", "p"}},
                                  message));
        EXPECT_EQ(message, "只有管理员admin可以增加、删除用户和修改其他用户的密码。");
        EXPECT_FALSE(other.update({{"USER3", "admin"},
                                   {"oldPassword3", "admin"},
                                   {"newPassword3", "x"},
                                   {"Password3", "x"}},
                                  message));
        EXPECT_EQ(message, "只有管理员admin可以增加、删除用户和修改其他用户的密码。");
        EXPECT_FALSE(other.del({{"USER4", "admin"}}, message));
        EXPECT_EQ(message, "只有管理员admin可以增加、删除用户和修改其他用户的密码。");
    }
    // Checked after both rounds: admin's password is untouched and the refused insert left no row.
    EXPECT_EQ(passwordOf("admin"), "admin");
    EXPECT_EQ(passwordOf("li"), "<none>");
}

TEST_F(LoginTest, OwnPasswordNeedsTheOldOneAndNoPasswordIsEmpty) {
    addUser("admin", "admin");
    ASSERT_TRUE(session->executeSql("insert into ACL (username,password) values ('qz','qz')"));
    Login own(*session, "qz");
    struct Case {
        const char* old;
        const char* first;
        const char* second;
        const char* message;
    };
    // The refusals are checked in this order: a wrong old password, including an empty one or one
    // differing only in case, then an empty new password, then a mismatched confirmation.
    const Case refused[] = {
        {"", "n", "n", "原密码不对，请重新输入..."},
        {"QZ", "n", "n", "原密码不对，请重新输入..."},
        {"qz", "", "", "密码不能为空，请重新输入..."},
        {"qz", "n1", "n2", "新密码和确认密码不相同，请重新输入..."},
    };
    std::string message;
    for (const auto& c : refused) {
        EXPECT_FALSE(own.update({{"USER3", "qz"},
                                 {"oldPassword3", c.old},
                                 {"newPassword3", c.first},
                                 {"Password3", c.second}},
                                message));
        EXPECT_EQ(message, c.message) << c.old << "/" << c.first;
    }
    // None of the refused updates changed the stored password.
    EXPECT_EQ(passwordOf("qz"), "qz");
    EXPECT_TRUE(own.update(
        {{"USER3", "qz"}, {"oldPassword3", "qz"}, {"newPassword3", "n"}, {"Password3", "n"}},
        message));
    // The successful update is checked through loginCheck, not just the table.
    EXPECT_TRUE(own.loginCheck("qz|n"));

    // admin sets another user's password without the old one, never an empty one, and
    // adds no user without a password.
    EXPECT_FALSE(login.update({{"USER3", "qz"}, {"newPassword3", ""}, {"Password3", ""}}, message));
    EXPECT_EQ(message, "密码不能为空，请重新输入...");
    EXPECT_TRUE(
        login.update({{"USER3", "qz"}, {"newPassword3", "m"}, {"Password3", "m"}}, message));
    EXPECT_EQ(passwordOf("qz"), "m");
    // Even admin must give the right old password for its own record; a wrong one gives the
    // old-password message.
    EXPECT_FALSE(login.update(
        {{"USER3", "admin"}, {"oldPassword3", "x"}, {"newPassword3", "m"}, {"Password3", "m"}},
        message));
    EXPECT_EQ(message, "原密码不对，请重新输入...");
    EXPECT_FALSE(
        login.insert({{"newUserName", "li"}, {"newPassword", ""}, {"Password", ""}}, message));
    EXPECT_EQ(message, "密码不能为空，请重新输入...");
    EXPECT_EQ(passwordOf("li"), "<none>");
    // Deleting admin is refused with its own message, and the row stays.
    EXPECT_FALSE(login.del({{"USER4", "admin"}}, message));
    EXPECT_EQ(message, "admin是管理员权限，不能删除。");
    EXPECT_EQ(passwordOf("admin"), "admin");
}

// A duplicate name is reported even when the two passwords differ, so the name is checked first. A
// new name with differing passwords is then refused and leaves no row.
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

    // Quote, ampersand and angle characters are stored as given; only the list output escapes
    // them.
    EXPECT_TRUE(login.insert(
        {{"newUserName", "l'i&<"}, {"newPassword", "x'y"}, {"Password", "x'y"}}, message));
    EXPECT_EQ(message, "用户和密码增加成功！");
    EXPECT_EQ(passwordOf("l'i&<"), "x'y");
    EXPECT_TRUE(login.loginCheck("l'i&<|x'y"));
    EXPECT_NE(login.userList3().find("用户名：l&#39;i&amp;&lt;</option>"), std::string::npos);

    // The name column refuses a text longer than it holds: the statement fails.
    const std::string longName(80, 'n');
    EXPECT_FALSE(login.insert({{"newUserName", longName}, {"newPassword", "p"}, {"Password", "p"}},
                              message));
    EXPECT_EQ(message, "用户和密码增加失败！");
}

// Admin changes another user's password without an old one, but the two new texts must still
// match.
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
    // An 80-character password fails the statement and gives the change-failure message.
    EXPECT_FALSE(login.update({{"USER3", "wang"},
                               {"newPassword3", std::string(80, 'p')},
                               {"Password3", std::string(80, 'p')}},
                              message));
    EXPECT_EQ(message, "用户和密码修改失败！");

    // A delete that matches no row also returns true, and the existing user stays.
    EXPECT_TRUE(login.del({{"USER4", "x' or '1'='1"}}, message));
    EXPECT_EQ(message, "用户和删除修改成功！");
    EXPECT_EQ(passwordOf("wang"), "n'1");
    EXPECT_TRUE(login.del({{"USER4", "wang"}}, message));
    EXPECT_EQ(passwordOf("wang"), "<none>");
}
