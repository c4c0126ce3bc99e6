// DOM access over a document text, without a database.
#include "beans/xml_tools.h"

#include <gtest/gtest.h>

#include "db/md5.h"

namespace {

// Two level-1 nodes with level-2 children; each name carries its level as a "1." or "2." prefix,
// and each node has a dm attribute.
const char* const kTree =
    "<tree><node name=\"1.应付\" dm=\"DM1A\"><node name=\"2.工程款\" dm=\"DM2B\"></node>"
    "<node name=\"2.材料款\" dm=\"DM2C\"></node></node>"
    "<node name=\"1.应收\" dm=\"DM1D\"><node name=\"2.销售款\" dm=\"DM2E\"></node></node></tree>";

}  // namespace

// The declaration and the whitespace-only text between elements are dropped. Empty elements are
// written with an explicit end tag, the root included.
TEST(XMLTools, WritesEveryElementWithAnEndTagAndNoDeclaration) {
    pugi::xml_document doc;
    ASSERT_TRUE(XMLTools::loadText(
        doc, "<?xml version=\"1.0\"?>\n<tree>\n  <node name=\"1.a\"/>\n</tree>"));
    EXPECT_EQ(XMLTools::xmlText(doc), "<tree><node name=\"1.a\"></node></tree>");

    pugi::xml_document empty;
    ASSERT_TRUE(XMLTools::loadText(empty, "<tree/>"));
    EXPECT_EQ(XMLTools::xmlText(empty), "<tree></tree>");
}

// In the written attribute, & < and " are escaped while > and ' stay literal. Reading the output
// back gives the original value, GBK bytes included.
TEST(XMLTools, KeepsGbkBytesAndEscapesMarkupInAttributes) {
    // A declaration naming another encoding must not make the parser convert the bytes.
    const std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tree></tree>";
    pugi::xml_document doc;
    ASSERT_TRUE(XMLTools::loadText(doc, text));
    pugi::xml_node node = XMLTools::appendChild(doc.document_element(), "node");
    ASSERT_TRUE(XMLTools::setAttribute(node, "name", "2.A&B<C>\"D'应付"));
    const std::string out = XMLTools::xmlText(doc);
    EXPECT_EQ(out, "<tree><node name=\"2.A&amp;B&lt;C>&quot;D'应付\"></node></tree>");

    pugi::xml_document again;
    ASSERT_TRUE(XMLTools::loadText(again, out));
    EXPECT_EQ(XMLTools::attribute(again.document_element().first_child(), "name"),
              "2.A&B<C>\"D'应付");
}

// Empty, blank, unbalanced, non-XML and two-root texts are all refused, and the document is left
// with no element.
TEST(XMLTools, RefusesTextsWithoutADocument) {
    for (const char* text : {"", "   ", "<tree><node></tree>", "plain text", "<a></a><b></b>"}) {
        pugi::xml_document doc;
        EXPECT_FALSE(XMLTools::loadText(doc, text)) << text;
        EXPECT_FALSE(doc.document_element()) << text;
    }
}

// findNode needs the whole attribute value and the element name to match. collectNodes matches a
// prefix and keeps document order. childElements counts direct children only.
TEST(XMLTools, FindsCollectsAndRemovesNodes) {
    pugi::xml_document doc;
    ASSERT_TRUE(XMLTools::loadText(doc, kTree));
    pugi::xml_node root = doc.document_element();

    pugi::xml_node fee = XMLTools::findNode(root, "node", "dm", "DM2C");
    ASSERT_TRUE(fee);
    EXPECT_EQ(XMLTools::attribute(fee, "name"), "2.材料款");
    EXPECT_FALSE(XMLTools::findNode(root, "node", "dm", "DM2"));   // whole value only
    EXPECT_FALSE(XMLTools::findNode(root, "tree", "dm", "DM2C"));  // element name counts
    EXPECT_EQ(XMLTools::attribute(fee, "missing"), "");

    std::vector<std::string> level2;
    for (const pugi::xml_node& n : XMLTools::collectNodes(root, "node", "name", "2."))
        level2.push_back(XMLTools::attribute(n, "name"));
    EXPECT_EQ(level2, (std::vector<std::string>{"2.工程款", "2.材料款", "2.销售款"}));
    EXPECT_EQ(XMLTools::childElements(root, "node").size(), 2u);

    pugi::xml_node payable = XMLTools::findNode(root, "node", "name", "1.应付");
    // removeChild refuses a node that is not a direct child of the given parent.
    EXPECT_FALSE(XMLTools::removeChild(root, fee));  // not a direct child of root
    EXPECT_TRUE(XMLTools::removeChild(payable, fee));
    EXPECT_FALSE(XMLTools::findNode(root, "node", "dm", "DM2C"));
    EXPECT_TRUE(XMLTools::removeChild(root, payable));  // subtree goes with it
    EXPECT_EQ(XMLTools::xmlText(doc),
              "<tree><node name=\"1.应收\" dm=\"DM1D\"><node name=\"2.销售款\" dm=\"DM2E\">"
              "</node></node></tree>");
}

// pathText joins the names from the top level down, putting a "|" after each name. The keys are
// "DM", then the level digit, then sixteen hex characters.
TEST(XMLTools, NodeKeyIsTheMd5SliceOfTheGbkPathText) {
    pugi::xml_document doc;
    ASSERT_TRUE(XMLTools::loadText(doc, kTree));
    pugi::xml_node fee = XMLTools::findNode(doc, "node", "name", "2.工程款");
    EXPECT_EQ(XMLTools::pathText(fee), "1.应付|2.工程款|");
    // Digests computed independently over the GBK bytes of the path texts.
    EXPECT_EQ(treeNodeKey("1.应付|2.工程款|", 2), "DM2886528537CBD3723");
    EXPECT_EQ(treeNodeKey("1.应付|", 1), "DM1B6B3566647702DF8");
}
