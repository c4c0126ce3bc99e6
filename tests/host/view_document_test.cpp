// Page documents over a reported View: finding the document, reading fields, writing.
#include "app/view_document.h"

#include <gtest/gtest.h>

#include "tests/host/view_test_support.h"

using namespace viewtest;

namespace {

// Two forms both carry "message", and DM has no value. The elements mix tags and input types so
// the write tests can tell which kinds accept values.
json entryPage() {
    return frame("qz_input.htm",
                 json::array({json::array({field("LB5", "2014"), field("message", "first")}),
                              json::array({field("message", "second"), field("DM", nullptr)})}),
                 {{"message", element("INPUT", "hidden")},
                  {"LB5", element("INPUT", "text")},
                  {"Password", element("INPUT", "password")},
                  {"BZ", element("INPUT", "text")},
                  {"main", element("DIV", nullptr)},
                  {"LB6", element("SELECT", "select-one")}});
}

}  // namespace

TEST(ViewDocument, FindsDocumentsByTitleWithFallbackToTheLastFrameVisited) {
    ViewDocument document(frameset(entryPage()));
    using Path = std::vector<std::size_t>;
    // frameset() places top.htm, menu and the content page at indexes 0, 1 and 2.
    EXPECT_EQ(document.findPageDocument("menu"), Path({1}));
    EXPECT_EQ(document.findPageDocument("qz_input.htm"), Path({2}));
    // An empty, unknown or differently cased title is not matched and falls back to the last frame
    // visited, index 2 here.
    EXPECT_EQ(document.findPageDocument(""), Path({2}));
    EXPECT_EQ(document.findPageDocument("no_such_page.htm"), Path({2}));
    EXPECT_EQ(document.findPageDocument("QZ_INPUT.HTM"), Path({2}));  // falls back, not matched
    EXPECT_EQ(document.findPageDocument("top.htm"), Path({0}));

    // One nested level: the nested frames' titles are compared, not the holder's.
    json nested = {{"frames", json::array({frame("outer.htm", json::array(), json::object(),
                                                 json::array({frame("a.htm"), frame("b.htm")})),
                                           frame("c.htm")})}};
    ViewDocument twoLevels(nested);
    EXPECT_EQ(twoLevels.findPageDocument("b.htm"), Path({0, 1}));
    // outer.htm only holds frames, so its title is not compared; the lookup falls back to c.htm at
    // {1}.
    EXPECT_EQ(twoLevels.findPageDocument("outer.htm"), Path({1}));  // last visited: c.htm
}

TEST(ViewDocument, LoginPageWithoutFramesHasNoDocument) {
    ViewDocument document(json{{"frames", json::array()}});
    // Without frames there is no document, so reads are empty, writes are refused and nothing is
    // recorded.
    EXPECT_FALSE(document.findPageDocument("").has_value());
    EXPECT_TRUE(document.readPageFields("").empty());
    EXPECT_FALSE(document.setElementHtml("", "main", "x"));
    EXPECT_TRUE(document.writes().empty());
    // Input that is not an object still gives an empty read rather than an exception.
    ViewDocument malformed(json("not a view"));
    EXPECT_TRUE(malformed.readPageFields("").empty());
}

TEST(ViewDocument, ReadsEveryFieldOfEveryFormLaterNamesWinning) {
    json page =
        frame("lb1.htm", json::array({json::array({field(nullptr, "one"), field("BTN", "增 加"),
                                                   field(nullptr, "two"), field("EMPTY", nullptr)}),
                                      json::array({field("LB2", "项目甲")})}));
    ViewDocument document(frameset(page));
    FieldMap fields = document.readPageFields("lb1.htm");
    // Nameless fields are gathered under "NULL", and the later one wins ("two" over "one"). A
    // field without a value reads as an empty string, and fields of all forms are merged into one
    // map.
    EXPECT_EQ(fields,
              (FieldMap{{"NULL", "two"}, {"BTN", "增 加"}, {"EMPTY", ""}, {"LB2", "项目甲"}}));

    ViewDocument entry(frameset(entryPage()));
    FieldMap entryFields = entry.readPageFields("");
    EXPECT_EQ(entryFields["message"], "second");  // the second form's field replaces the first's
    EXPECT_EQ(entryFields["LB5"], "2014");
    EXPECT_EQ(entryFields.count("DM"), 1u);
    EXPECT_EQ(entryFields["DM"], "");
}

TEST(ViewDocument, GbkTextCrossesTheEdgeUnchanged) {
    const std::string gbk = "应付\xA1\xA2";  // GBK bytes as the program holds them
    ViewDocument document(frameset(frame(
        "x.htm", json::array({json::array({json{{"name", "LB8"}, {"value", gbkToUtf8(gbk)}}})}),
        {{"main", element("DIV", nullptr)}})));
    // The view holds UTF-8; reads hand back the program's GBK bytes, and writes convert GBK back
    // to UTF-8.
    EXPECT_EQ(document.readPageFields("x.htm")["LB8"], gbk);
    ASSERT_TRUE(document.setElementHtml("x.htm", "main", "<b>" + gbk + "</b>"));
    EXPECT_EQ(document.writes()[0]["html"], gbkToUtf8("<b>" + gbk + "</b>"));
}

TEST(ViewDocument, WritesOnlyTextAndHiddenInputs) {
    struct Case {
        const char* id;
        bool written;
    } cases[] = {{"message", true}, {"BZ", true},    {"Password", false},
                 {"LB6", false},    {"main", false}, {"absent", false}};
    for (const Case& c : cases) {
        // Each case uses a fresh document, so the write count reflects that case alone.
        ViewDocument document(frameset(entryPage()));
        EXPECT_EQ(document.setInputValue("qz_input.htm", c.id, "v"), c.written) << c.id;
        // Only text and hidden INPUTs take a value. Password and select inputs, a DIV and an
        // absent id are refused with nothing recorded.
        EXPECT_EQ(document.writes().size(), c.written ? 1u : 0u) << c.id;
    }
    // Tag and type are compared without regard to letter case.
    ViewDocument lower(
        frameset(frame("p.htm", json::array(), {{"x", element("input", "Hidden")}})));
    EXPECT_TRUE(lower.setInputValue("p.htm", "x", "v"));
}

TEST(ViewDocument, WritesAreCollectedInOrderAndSeenByLaterReads) {
    ViewDocument document(frameset(entryPage()));
    EXPECT_TRUE(document.setElementHtml("", "main", "<table></table>"));
    // A write to a missing id fails and adds nothing to the list.
    EXPECT_FALSE(document.setElementHtml("", "nowhere", "x"));
    EXPECT_TRUE(document.setInputValue("", "LB5", "新"));
    json expected = json::array({{{"frame", {2}}, {"id", "main"}, {"html", "<table></table>"}},
                                 {{"frame", {2}}, {"id", "LB5"}, {"value", gbkToUtf8("新")}}});
    EXPECT_EQ(document.writes(), expected);
    // The written value is applied to the held view, so a later read returns it.
    EXPECT_EQ(document.readPageFields("")["LB5"], "新");
}
