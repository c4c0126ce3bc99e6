// Unit and account trees stored in a delivered database.
// Delivered trees: km = 应付{工程款,材料款,设备款}, 应收{销售款,服务款};
//                  dw = 总部{财务部,工程部}, 分公司{一分公司,二分公司}.
// The keys below are MD5 slices of the GBK path texts, computed independently.
#include "beans/xml_tree.h"

#include <gtest/gtest.h>

#include "db/sql_tools.h"
#include "db/tree_cipher.h"
#include "tests/support/temp_program_folder.h"

namespace {

const char* const kPayable = "DM1B6B3566647702DF8";     // 1.应付|
const char* const kProjectFee = "DM2886528537CBD3723";  // 1.应付|2.工程款|
const char* const kLabourFee = "DM25CD80AF9E564ACF8";   // 1.应付|2.劳务款|
const char* const kTestTop = "DM1B27A5A2DB73CBC8C";     // 1.测试|
const char* const kHeadOffice = "DM113BC28917EE88253";  // 1.总部|
const char* const kFinance = "DM204C1F54807064365";     // 1.总部|2.财务部|

// stored and store read and write tree texts in B_XML by name; the "_re" names hold the one-step
// undo copy. add passes the parent key as GCXM and the new text as GCXM2.
class XmlTreeTest : public ::testing::Test {
  protected:
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session = folder.openSession();

    std::string stored(const std::string& name) { return readTreeText(*session, "B_XML", name); }
    void store(const std::string& name, const std::string& text) {
        ASSERT_TRUE(writeTreeText(*session, "B_XML", name, text));
    }
    bool add(const std::string& tree, const std::string& parent, const std::string& text) {
        return XmlTree(*session, tree).add({{"GCXM", parent}, {"GCXM2", text}});
    }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

// Builds the expected unescaped option list, so it only suits names without markup characters.
std::string options(std::initializer_list<const char*> texts) {
    std::string html;
    for (const char* t : texts) html += std::string("<option value='") + t + "'>" + t + "</option>";
    return html;
}

}  // namespace

// isLand wraps the stored text in an XML element whose id is the tree name plus "Xml". A text that
// does not parse is passed through unchanged.
TEST_F(XmlTreeTest, IslandCarriesTheStoredText) {
    const std::string km = stored("km");
    ASSERT_EQ(km.rfind("<tree><node name=\"1.应付\" dm=\"" + std::string(kPayable) + "\">", 0), 0u);
    EXPECT_TRUE(has(km, std::string("<node name=\"2.工程款\" dm=\"") + kProjectFee + "\"></node>"));
    EXPECT_EQ(XmlTree(*session, "km").isLand(), "<XML id=\"kmXml\">" + km + "</XML>");

    store("dw", "<tree><node");  // does not parse: written as read
    EXPECT_EQ(XmlTree(*session, "dw").isLand(), "<XML id=\"dwXml\"><tree><node</XML>");
}

// A successful add first saves the old text to km_re, so km_re holds the state before the latest
// change. The blanks around the text are trimmed and the level prefix is added. The new node
// becomes the parent's last child, with a key taken from its path.
TEST_F(XmlTreeTest, AddKeysTheNodeByItsPathAndRefusesDuplicates) {
    const std::string before = stored("km");
    EXPECT_TRUE(add("km", kPayable, "  劳务款 "));
    const std::string after = stored("km");
    EXPECT_EQ(stored("km_re"), before);
    EXPECT_TRUE(has(after, std::string("<node name=\"2.劳务款\" dm=\"") + kLabourFee +
                               "\"></node></node><node name=\"1.应收\""));

    // The same text under the same parent: refused, nothing stored.
    EXPECT_FALSE(add("km", kPayable, "工程款"));
    // Trimming happens before the duplicate check, so the text with a leading blank is also a
    // duplicate.
    EXPECT_FALSE(add("km", kPayable, " 劳务款"));
    EXPECT_EQ(stored("km"), after);
    EXPECT_EQ(stored("km_re"), before);

    // A top-level node; a second level under it keys with its own path.
    EXPECT_TRUE(add("km", "", "测试"));
    EXPECT_TRUE(has(stored("km"),
                    std::string("<node name=\"1.测试\" dm=\"") + kTestTop + "\"></node></tree>"));
    EXPECT_EQ(stored("km_re"), after);
    // The same name under a different parent is allowed; parentText then reports the first match
    // in document order.
    EXPECT_TRUE(add("km", kTestTop, "工程款"));
    EXPECT_EQ(XmlTree(*session, "km").parentText("2.工程款"), "应付");  // first in document order

    // Unknown or malformed parents and empty texts store nothing.
    const std::string last = stored("km");
    // An unknown key, a key too short to parse, a wrong prefix or a non-digit level is each
    // refused, as is a blank text.
    for (const char* parent :
         {"DM2FFFFFFFFFFFFFFFF", "DM1", "XX1B6B3566647702DF8", "DMxB6B3566647702DF8"})
        EXPECT_FALSE(add("km", parent, "新")) << parent;
    EXPECT_FALSE(add("km", kPayable, "   "));
    EXPECT_EQ(stored("km"), last);
}

// Deleting a level-1 node removes its children with it, and dw_re receives the delivered text for
// re to copy back.
TEST_F(XmlTreeTest, DeleteRemovesTheSubtreeAndReUndoesOneStep) {
    const std::string delivered = stored("dw");
    EXPECT_TRUE(XmlTree(*session, "dw").del(kHeadOffice));
    const std::string deleted = stored("dw");
    EXPECT_FALSE(has(deleted, "总部"));
    EXPECT_FALSE(has(deleted, kFinance));
    EXPECT_TRUE(has(deleted, "2.二分公司"));
    EXPECT_EQ(XmlTree(*session, "dw").levelTexts("2"),
              (TextList{"二分公司", "一分公司"}));  // DM2BEC.. before DM2CCD..

    EXPECT_TRUE(XmlTree(*session, "dw").re());
    EXPECT_EQ(stored("dw"), delivered);
    EXPECT_EQ(XmlTree(*session, "dw").parentText("2.财务部"), "总部");
    EXPECT_TRUE(XmlTree(*session, "dw").re());  // a second undo changes nothing
    EXPECT_EQ(stored("dw"), delivered);

    // A key that no node has: false, nothing stored.
    store("dw_re", deleted);
    EXPECT_FALSE(XmlTree(*session, "dw").del("DM2FFFFFFFFFFFFFFFF"));
    EXPECT_FALSE(XmlTree(*session, "dw").del(""));
    EXPECT_EQ(stored("dw"), delivered);
    EXPECT_EQ(stored("dw_re"), deleted);

    // A level-2 node goes alone.
    EXPECT_TRUE(XmlTree(*session, "dw").del(kFinance));
    EXPECT_EQ(XmlTree(*session, "dw").levelTexts("1"), (TextList{"分公司", "总部"}));
    EXPECT_EQ(XmlTree(*session, "dw").parentText("2.工程部"), "总部");
    EXPECT_EQ(XmlTree(*session, "dw").parentText("2.财务部"), "");
}

// option2 and levelTexts order a level by key, not by name or document order.
TEST_F(XmlTreeTest, ListsOrderedByKeyWithEscapedNames) {
    XmlTree km(*session, "km");
    // By key: 销售款 DM2001A.., 材料款 DM2347D.., 工程款 DM28865.., 设备款 DM28DB3.., 服务款
    // DM2ECFE..
    EXPECT_EQ(km.option2("2"), "<div id=km2Div><select size=1 name=KM2><option></option>" +
                                   options({"销售款", "材料款", "工程款", "设备款", "服务款"}) +
                                   "</select></div>");
    EXPECT_EQ(km.levelTexts("2"), (TextList{"销售款", "材料款", "工程款", "设备款", "服务款"}));
    EXPECT_EQ(XmlTree(*session, "dw").option2("1"),
              "<div id=dw1Div><select size=1 name=DW1><option></option>" +
                  options({"分公司", "总部"}) + "</select></div>");
    // Empty, zero, three, multi-digit and padded levels each give an empty string, not an empty
    // select.
    for (const char* level : {"", "0", "3", "12", "1 "}) EXPECT_EQ(km.option2(level), "") << level;

    // optionPoint2 takes the parent's full prefixed name and lists its children in document order.
    // An unknown parent gives an empty select.
    EXPECT_EQ(km.optionPoint2("1.应付"),
              "<div id=km2Div><select size=1 name=KM2><option></option>" +
                  options({"工程款", "材料款", "设备款"}) + "</select></div>");
    EXPECT_EQ(km.optionPoint2("1.无此项"),
              "<div id=km2Div><select size=1 name=KM2><option></option></select></div>");
    EXPECT_EQ(km.parentText("2.设备款"), "应付");
    EXPECT_EQ(km.parentText("1.应付"), "");
    EXPECT_EQ(km.parentText("2.无此项"), "");

    // Option values and labels escape &, <, > and ', while isLand shows the stored XML, where only
    // & and < are escaped. parentText takes the raw name.
    ASSERT_TRUE(add("km", kPayable, "A&B<C>'D"));
    XmlTree again(*session, "km");
    EXPECT_TRUE(has(again.optionPoint2("1.应付"),
                    "<option value='设备款'>设备款</option><option value='A&amp;B&lt;C&gt;&#39;D'>"
                    "A&amp;B&lt;C&gt;&#39;D</option></select>"));
    EXPECT_TRUE(has(again.option2("2"), "<option value='A&amp;B&lt;C&gt;&#39;D'>"));
    EXPECT_TRUE(has(again.isLand(), "name=\"2.A&amp;B&lt;C>'D\""));  // XML markup as stored
    EXPECT_EQ(again.parentText("2.A&B<C>'D"), "应付");
}

// The parameter is "level.PREFIX": the select is named PREFIX plus the level, its onChange points
// at the next level, and the values are node keys. The div id is written to target.
TEST_F(XmlTreeTest, LevelAndChildSelectsForFieldPrefixes) {
    XmlTree dw(*session, "dw");
    std::string target = "x";
    EXPECT_EQ(dw.option("1.DW", target),
              "<div id=DW1Div>1.<select size=1 name=DW1 onChange='gc(this,DW2)'><option></option>"
              "<option value='DM1001F8ADD17670691'>分公司</option>"
              "<option value='DM113BC28917EE88253'>总部</option></select></div>");
    EXPECT_EQ(target, "DW1Div");
    // optionPoint adds ".parentLevel.parentName" to pick the children of one named node.
    EXPECT_EQ(dw.optionPoint("2.DW.1.总部", target),
              "<div id=DW2Div>2.<select size=1 name=DW2 onChange='gc(this,DW3)'><option></option>"
              "<option value='DM204C1F54807064365'>财务部</option>"
              "<option value='DM2AE2A0D37D2D1A7EC'>工程部</option></select></div>");
    EXPECT_EQ(target, "DW2Div");
    // A missing level, a non-digit or zero level, a prefix containing a quote or angle bracket, or
    // a comma instead of a dot returns "" and clears target.
    for (const char* param : {"", "1", "1.", "x.DW", "1.D'W", "1.DW>", "0.DW", "1,DW"}) {
        target = "x";
        EXPECT_EQ(dw.option(param, target), "") << param;
        EXPECT_EQ(target, "") << param;
        EXPECT_EQ(dw.optionPoint(param, target), "") << param;
        EXPECT_EQ(target, "") << param;
    }
}

// An unbalanced stored text makes add and del fail and the lists empty. Neither the tree nor its
// undo copy is rewritten.
TEST_F(XmlTreeTest, DamagedDocumentsChangeNothing) {
    const std::string damaged = "<tree><node name=\"1.a\" dm=\"DM1A\">";
    store("dw", damaged);
    const std::string undo = stored("dw_re");
    XmlTree dw(*session, "dw");
    EXPECT_FALSE(dw.add({{"GCXM", ""}, {"GCXM2", "新"}}));
    EXPECT_FALSE(dw.del("DM1A"));
    EXPECT_EQ(dw.option2("1"),
              "<div id=dw1Div><select size=1 name=DW1><option></option></select></div>");
    EXPECT_EQ(dw.levelTexts("1"), TextList{});
    EXPECT_EQ(dw.parentText("1.a"), "");
    EXPECT_EQ(stored("dw"), damaged);
    EXPECT_EQ(stored("dw_re"), undo);

    // A root other than `tree` is no tree document either.
    store("dw", "<other><node name=\"1.a\" dm=\"DM1A\"></node></other>");
    EXPECT_FALSE(XmlTree(*session, "dw").add({{"GCXM", ""}, {"GCXM2", "新"}}));
    EXPECT_EQ(XmlTree(*session, "dw").levelTexts("1"), TextList{});

    // An undo copy that is not a tree document is not copied back.
    store("dw", undo);
    // An empty, unbalanced or non-tree undo copy makes re return false and leaves the current tree
    // unchanged.
    for (const char* bad : {"", "<tree><node", "<other></other>"}) {
        store("dw_re", bad);
        EXPECT_FALSE(XmlTree(*session, "dw").re()) << bad;
        EXPECT_EQ(stored("dw"), undo) << bad;
    }
}
