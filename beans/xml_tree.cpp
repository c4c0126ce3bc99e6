#include "beans/xml_tree.h"

#include <map>

#include "beans/xml_tools.h"
#include "db/change_record.h"
#include "db/html_escape.h"
#include "db/md5.h"
#include "db/sql_tools.h"
#include "db/tree_cipher.h"

namespace {

const char* const kTable = "B_XML";
const char* const kNode = "node";
const char* const kName = "name";
const char* const kKey = "dm";

// A node's name without its level prefix ("1.应付" -> "应付").
std::string withoutPrefix(const std::string& name) {
    return name.size() > 2 ? name.substr(2) : std::string();
}

bool isDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A level as the pages write it: one digit 1 .. 9.
bool isLevel(const std::string& s) {
    return s.size() == 1 && s[0] >= '1' && s[0] <= '9';
}

// An element id or field name prefix: letters, digits and "_" only.
bool isIdentifier(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

std::string trimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string optionTag(const std::string& value, const std::string& text) {
    return "<option value='" + htmlEscape(value) + "'>" + htmlEscape(text) + "</option>";
}

}  // namespace

struct XmlTree::Impl {
    SQLTools& session;
    std::string name;        // "dw" or "km"
    std::string loadedText;  // the document text as read at the start of the call
    pugi::xml_document document;
    pugi::xml_node root;  // the element `tree`; empty when the text did not parse

    Impl(SQLTools& s, const std::string& n) : session(s), name(n) {
        loadedText = readTreeText(session, kTable, name);
        if (XMLTools::loadText(document, loadedText)) {
            pugi::xml_node top = document.document_element();
            if (std::string("tree") == top.name()) root = top;
        }
    }

    // Names of the nodes of a level ("1", "2", ...) keyed by their node key, so that they
    // come out in ascending byte order of the keys.
    std::map<std::string, std::string> levelMap(const std::string& level) const {
        std::map<std::string, std::string> byKey;
        for (const pugi::xml_node& n : XMLTools::collectNodes(root, kNode, kName, level + "."))
            byKey.emplace(XMLTools::attribute(n, kKey), XMLTools::attribute(n, kName));
        return byKey;
    }

    // Stores the undo copy (the text as loaded), the changed document and the record of
    // the change in one transaction: all three or none, so that undo stays exact.
    bool store(const ChangeEntry& change) {
        const std::string changed = XMLTools::xmlText(document);
        return session.inTransaction([&](WriteSteps& steps) {
            writeTreeText(steps, kTable, name + "_re", loadedText);
            writeTreeText(steps, kTable, name, changed);
            recordChange(steps, change);
            return true;
        });
    }

    // "TREE=dw; NAME=2.text" and more fields of a node, for the record.
    std::string nodeText(const pugi::xml_node& node,
                         std::vector<std::pair<std::string, std::string>> more = {}) const {
        more.insert(more.begin(), {{"TREE", name}, {"NAME", XMLTools::attribute(node, kName)}});
        return fieldsText(more);
    }
};

XmlTree::XmlTree(SQLTools& session, const std::string& name)
    : impl_(std::make_unique<Impl>(session, name)) {}

XmlTree::~XmlTree() = default;

std::string XmlTree::isLand() {
    return "<XML id=\"" + impl_->name + "Xml\">" + impl_->loadedText + "</XML>";
}

bool XmlTree::add(const FieldMap& fields) {
    if (!impl_->root) return false;
    const std::string parentKey = fieldOf(fields, "GCXM");
    const std::string text = trimBlanks(fieldOf(fields, "GCXM2"));
    if (text.empty()) return false;

    // The parent's level is written in its key: "DM" + level + 16 digits.
    pugi::xml_node parent = impl_->root;
    int level = 1;
    if (!parentKey.empty()) {
        if (parentKey.size() <= 18 || parentKey.compare(0, 2, "DM") != 0) return false;
        const std::string parentLevel = parentKey.substr(2, parentKey.size() - 18);
        if (!isDigits(parentLevel)) return false;
        parent = XMLTools::findNode(impl_->root, kNode, kKey, parentKey);
        if (!parent) return false;
        level = std::stoi(parentLevel) + 1;
    }

    pugi::xml_node node = XMLTools::appendChild(parent, kNode);
    XMLTools::setAttribute(node, kName, std::to_string(level) + "." + text);
    const std::string key = treeNodeKey(XMLTools::pathText(node), level);
    // The same text under the same parent gives the same key: refused.
    if (XMLTools::findNode(impl_->root, kNode, kKey, key)) return false;
    XMLTools::setAttribute(node, kKey, key);
    const std::string parentName = parentKey.empty() ? "" : XMLTools::attribute(parent, kName);
    return impl_->store(
        {change_action::kTreeAdd, key, {}, impl_->nodeText(node, {{"PARENT", parentName}})});
}

bool XmlTree::del(const std::string& key) {
    if (!impl_->root || key.empty()) return false;
    pugi::xml_node node = XMLTools::findNode(impl_->root, kNode, kKey, key);
    if (!node) return false;
    const size_t below = XMLTools::collectNodes(node, kNode, kName, "").size();
    const ChangeEntry change{change_action::kTreeDelete,
                             key,
                             impl_->nodeText(node, {{"下级节点数", std::to_string(below)}}),
                             {}};
    if (!XMLTools::removeChild(node.parent(), node)) return false;
    return impl_->store(change);
}

bool XmlTree::re() {
    const std::string undo = readTreeText(impl_->session, kTable, impl_->name + "_re");
    // Only a tree document is copied back: an empty or damaged undo copy would wipe the tree.
    pugi::xml_document check;
    if (!XMLTools::loadText(check, undo) || std::string("tree") != check.document_element().name())
        return false;
    const auto nodeCount = [](const pugi::xml_node& root) {
        return std::to_string(XMLTools::collectNodes(root, kNode, kName, "").size());
    };
    const ChangeEntry change{
        change_action::kTreeUndo, impl_->name,
        fieldsText({{"TREE", impl_->name}, {"节点数", nodeCount(impl_->root)}}),
        fieldsText({{"TREE", impl_->name}, {"节点数", nodeCount(check.document_element())}})};
    return impl_->session.inTransaction([&](WriteSteps& steps) {
        writeTreeText(steps, kTable, impl_->name, undo);
        recordChange(steps, change);
        return true;
    });
}

std::string XmlTree::option2(const std::string& level) {
    if (level != "1" && level != "2") return std::string();
    std::string html = "<div id=" + impl_->name + level + "Div><select size=1 name=";
    for (char c : impl_->name) html += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    html += level + "><option></option>";
    for (const auto& [key, name] : impl_->levelMap(level)) {
        const std::string text = withoutPrefix(name);
        html += optionTag(text, text);
    }
    html += "</select></div>";
    return html;
}

std::string XmlTree::optionPoint2(const std::string& fullName) {
    std::string html = "<div id=km2Div><select size=1 name=KM2><option></option>";
    pugi::xml_node parent = XMLTools::findNode(impl_->root, kNode, kName, fullName);
    for (const pugi::xml_node& child : XMLTools::childElements(parent, kNode)) {
        const std::string text = withoutPrefix(XMLTools::attribute(child, kName));
        html += optionTag(text, text);
    }
    html += "</select></div>";
    return html;
}

// Shape shared by "option" and "optionPoint": a division named prefix + level + "Div"
// with the level's caption and a select whose change hands the choice to the page's
// function gc for the next level's field. Options carry the node key as value.
static std::string levelSelect(const std::string& level, const std::string& prefix,
                               const std::string& options) {
    const std::string next = std::to_string(std::stoi(level) + 1);
    return "<div id=" + prefix + level + "Div>" + level + ".<select size=1 name=" + prefix + level +
           " onChange='gc(this," + prefix + next + ")'><option></option>" + options +
           "</select></div>";
}

// param: level digit + "." + field prefix, such as "1.DW".
std::string XmlTree::option(const std::string& param, std::string& targetId) {
    targetId.clear();
    const std::string level = param.substr(0, 1);
    const std::string prefix = param.size() > 2 ? param.substr(2) : std::string();
    if (!isLevel(level) || param.size() < 3 || param[1] != '.' || !isIdentifier(prefix))
        return std::string();
    std::string options;
    for (const auto& [key, name] : impl_->levelMap(level))
        options += optionTag(key, withoutPrefix(name));
    targetId = prefix + level + "Div";
    return levelSelect(level, prefix, options);
}

// param: level digit + "." + field prefix + "." + full name of the parent node, such as
// "2.DW.1.工程部"; the options are that node's children, keys as values.
std::string XmlTree::optionPoint(const std::string& param, std::string& targetId) {
    targetId.clear();
    if (param.size() < 3 || param[1] != '.') return std::string();
    const std::string level = param.substr(0, 1);
    const size_t dot = param.find('.', 2);
    const std::string prefix =
        param.substr(2, dot == std::string::npos ? std::string::npos : dot - 2);
    const std::string parentName = dot == std::string::npos ? std::string() : param.substr(dot + 1);
    if (!isLevel(level) || !isIdentifier(prefix)) return std::string();
    pugi::xml_node parent = XMLTools::findNode(impl_->root, kNode, kName, parentName);
    std::string options;
    for (const pugi::xml_node& child : XMLTools::childElements(parent, kNode))
        options += optionTag(XMLTools::attribute(child, kKey),
                             withoutPrefix(XMLTools::attribute(child, kName)));
    targetId = prefix + level + "Div";
    return levelSelect(level, prefix, options);
}

std::string XmlTree::parentText(const std::string& fullName) {
    pugi::xml_node node = XMLTools::findNode(impl_->root, kNode, kName, fullName);
    if (!node) return std::string();
    pugi::xml_node parent = node.parent();
    if (std::string(kNode) != parent.name()) return std::string();
    return withoutPrefix(XMLTools::attribute(parent, kName));
}

TextList XmlTree::levelTexts(const std::string& level) {
    TextList texts;
    for (const auto& [key, name] : impl_->levelMap(level)) texts.push_back(withoutPrefix(name));
    return texts;
}
