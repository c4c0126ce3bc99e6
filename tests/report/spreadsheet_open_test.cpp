/*
 * Checks openInSpreadsheet, which starts a program on a file and returns without waiting for it,
 * together with readTextFile and writeTextFile. Each test works in its own mkdtemp folder and may
 * change PATH and QZ_SPREADSHEET, which SetUp saves and TearDown restores. Started programs write
 * what they saw to a .part file and rename it into place, and the test polls for the final name,
 * so it never reads half a record. expectNoChildren then checks that the launch left no process
 * behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "report/spreadsheet.h"
#include "tests/report/report_test_support.h"

using report_test::readBytes;
using report_test::writeBytes;

namespace {

// A temporary folder and a saved environment.
class SpreadsheetOpenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so afterwards pattern holds the created folder's
        // name.
        std::string pattern = (std::filesystem::temp_directory_path() / "qz-open-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // present tells an empty variable from an absent one, so TearDown unsets the variable
        // instead of setting it to empty.
        for (const char* name : {"PATH", "QZ_SPREADSHEET"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? value : "", value != nullptr});
        }
    }
    void TearDown() override {
        for (const auto& s : saved_) {
            if (s.present)
                setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                unsetenv(s.name.c_str());
        }
        std::filesystem::remove_all(folder_);
    }
    // No child of the test process is left, running or as a zombie.
    static void expectNoChildren() {
        errno = 0;
        // With WNOHANG, waitpid returns 0 for a child still running and the pid for a zombie; only
        // with no children at all does it fail with ECHILD.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    struct Saved {
        std::string name, value;
        bool present;
    };
    std::string folder_;
    std::vector<Saved> saved_;
};

TEST_F(SpreadsheetOpenTest, ConfiguredCommandGetsThePathUntouched) {
    // The command carries an argument of its own; the path holds a blank, a quote, "$".
    report_test::RecordingOpener opener(folder_, " --sheet");
    // A shell would split this path at the blank, stop at the quote and expand $HOME. The record
    // shows it arrived as one unchanged argument after the command's own --sheet.
    const std::string path = folder_ + "/it's a $HOME 文件.htm";
    EXPECT_TRUE(openInSpreadsheet(path));
    EXPECT_EQ(opener.arguments(), "--sheet\n" + path + "\n");
    expectNoChildren();
}

TEST_F(SpreadsheetOpenTest, OpenedProgramGetsNoFileOfThisProcess) {
    const std::string record = folder_ + "/fds.txt";
    const std::string script = folder_ + "/fds.sh";
    writeBytes(script,
               "#!/bin/sh\nif [ -e /proc/$$/fd/200 ]; then r=kept; else r=closed; fi\n"
               "echo $r > " +
                   record + ".part; /bin/mv " + record + ".part " + record + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("QZ_SPREADSHEET", script.c_str(), 1);
    // dup2 onto 200 gives a descriptor without close-on-exec, so it would reach the started
    // program unless openInSpreadsheet closes it.
    int fd = open(script.c_str(), O_RDONLY);  // inheritable, like an engine's file
    ASSERT_EQ(dup2(fd, 200), 200);
    close(fd);
    EXPECT_TRUE(openInSpreadsheet(folder_ + "/1.htm"));
    // The test's own copy is closed only after the launch, so the script can see 200 only if the
    // child kept it.
    close(200);
    for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i) usleep(10000);
    EXPECT_EQ(readBytes(record), "closed\n");
}

TEST_F(SpreadsheetOpenTest, OfficeSuiteThenDesktopOpenerThenNothing) {
    // With QZ_SPREADSHEET unset and PATH holding only the empty bin folder, the fallback search
    // sees just the fake programs added below.
    unsetenv("QZ_SPREADSHEET");
    const std::string bin = folder_ + "/bin";
    std::filesystem::create_directories(bin);
    setenv("PATH", bin.c_str(), 1);
    const std::string record = folder_ + "/record.txt";
    auto fakeProgram = [&](const std::string& name) {
        writeBytes(bin + "/" + name, "#!/bin/sh\necho " + name + " \"$@\" > " + record +
                                         ".part; /bin/mv " + record + ".part " + record + "\n");
        std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
    };
    auto recorded = [&] {
        for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i) usleep(10000);
        std::string text = readBytes(record);
        // Removing the record lets the next wait see only the next launch's output.
        std::filesystem::remove(record);
        return text;
    };

    // Nothing on the path: no program can be started.
    EXPECT_FALSE(openInSpreadsheet(folder_ + "/1.htm"));
    expectNoChildren();

    fakeProgram("xdg-open");
    EXPECT_TRUE(openInSpreadsheet(folder_ + "/1.htm"));
    EXPECT_EQ(recorded(), "xdg-open " + folder_ + "/1.htm\n");

    // Once soffice exists it is chosen over xdg-open, and an .htm file gets the HTML import
    // filter.
    fakeProgram("soffice");
    EXPECT_TRUE(openInSpreadsheet(folder_ + "/1.htm"));
    EXPECT_EQ(recorded(), "soffice --calc --infilter=HTML (StarCalc) " + folder_ + "/1.htm\n");
    // A workbook opens with its own filter.
    EXPECT_TRUE(openInSpreadsheet(folder_ + "/t.xls"));
    EXPECT_EQ(recorded(), "soffice --calc " + folder_ + "/t.xls\n");
    expectNoChildren();
}

TEST_F(SpreadsheetOpenTest, TextFilesDropLineBreaksAndEndWithAZeroByte) {
    const std::string path = folder_ + "/t.htm";
    writeBytes(path, "<a>\r\n<b> x\n\nlast");
    // Carriage returns and line feeds are dropped wherever they fall, and a missing file reads as
    // empty.
    EXPECT_EQ(readTextFile(path), "<a><b> xlast");
    EXPECT_EQ(readTextFile(folder_ + "/missing.htm"), "");

    EXPECT_TRUE(writeTextFile(path, "abc"));
    // writeTextFile adds one zero byte after the text, even after an empty one, and returns false
    // when the folder does not exist.
    EXPECT_EQ(readBytes(path), std::string("abc\0", 4));
    EXPECT_TRUE(writeTextFile(path, ""));
    EXPECT_EQ(readBytes(path), std::string(1, '\0'));
    EXPECT_FALSE(writeTextFile(folder_ + "/no-such-folder/x.htm", "abc"));
}

}  // namespace
