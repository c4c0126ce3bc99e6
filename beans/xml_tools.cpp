/*
 * Static helpers over pugixml nodes for the stored tree documents. loadText fills a document that
 * the other helpers then search (findNode, collectNodes, childElements), read and edit (attribute,
 * setAttribute, appendChild, removeChild) and print (xmlText, pathText). Helpers given an empty
 * node answer with an empty node, text, list or false instead of failing.
 */
#include "beans/xml_tools.h"

#include <sstream>

bool XMLTools::loadText(pugi::xml_document& document, const std::string& text) {
    document.reset();
    // The bytes are taken as they are: a GBK document must not be converted by an
    // encoding guess (a declaration may name gb2312 or anything else).
    pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        // A failed parse leaves the document emptied rather than half filled.
        document.reset();
        return false;
    }
    // A document has exactly one element at its top (the parser would accept a fragment).
    int elements = 0;
    // Only element nodes are counted, so comments or processing instructions beside the root are
    // allowed. Text with no element, such as an empty or comment-only text, fails just as two
    // elements do.
    for (pugi::xml_node n = document.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) ++elements;
    if (elements != 1) {
        document.reset();
        return false;
    }
    return true;
}

std::string XMLTools::xmlText(const pugi::xml_node& node) {
    std::ostringstream out;
    // The indent is empty and format_raw writes no line breaks between nodes.
    node.print(out, "",
               pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags,
               pugi::encoding_utf8);
    return out.str();
}

pugi::xml_node XMLTools::findNode(const pugi::xml_node& scope, const std::string& element,
                                  const std::string& attribute, const std::string& value) {
    if (!scope) return pugi::xml_node();
    // find_node searches the descendants of scope, not scope itself, and stops at the first match.
    return scope.find_node([&](const pugi::xml_node& n) {
        if (n.type() != pugi::node_element || element != n.name()) return false;
        pugi::xml_attribute a = n.attribute(attribute.c_str());
        return a && value == a.value();
    });
}

std::string XMLTools::attribute(const pugi::xml_node& node, const std::string& name) {
    if (!node) return std::string();
    return node.attribute(name.c_str()).value();
}

bool XMLTools::setAttribute(pugi::xml_node node, const std::string& name,
                            const std::string& value) {
    if (!node || node.type() != pugi::node_element) return false;
    pugi::xml_attribute a = node.attribute(name.c_str());
    // An existing attribute keeps its place; a new one is added last.
    if (!a) a = node.append_attribute(name.c_str());
    return a && a.set_value(value.c_str());
}

pugi::xml_node XMLTools::appendChild(pugi::xml_node parent, const std::string& element) {
    if (!parent) return pugi::xml_node();
    return parent.append_child(element.c_str());
}

bool XMLTools::removeChild(pugi::xml_node parent, const pugi::xml_node& child) {
    // The parent check refuses a node of another parent, including a deeper descendant of this
    // one.
    if (!parent || !child || child.parent() != parent) return false;
    return parent.remove_child(child);
}

std::vector<pugi::xml_node> XMLTools::collectNodes(const pugi::xml_node& scope,
                                                   const std::string& element,
                                                   const std::string& attribute,
                                                   const std::string& prefix) {
    // The walker holds references to the caller's texts, valid for this call. An empty prefix
    // matches every element that carries the attribute at all.
    struct Collector : pugi::xml_tree_walker {
        const std::string& element;
        const std::string& attribute;
        const std::string& prefix;
        std::vector<pugi::xml_node> found;
        Collector(const std::string& e, const std::string& a, const std::string& p)
            : element(e), attribute(a), prefix(p) {}
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_element && element == n.name()) {
                pugi::xml_attribute a = n.attribute(attribute.c_str());
                if (a && std::string(a.value()).compare(0, prefix.size(), prefix) == 0)
                    found.push_back(n);
            }
            return true;
        }
    } collector(element, attribute, prefix);
    if (!scope) return {};
    // traverse needs a non-const node, hence the copy. It visits the descendants of scope, not
    // scope itself.
    pugi::xml_node walkFrom = scope;
    walkFrom.traverse(collector);
    return collector.found;
}

std::vector<pugi::xml_node> XMLTools::childElements(const pugi::xml_node& parent,
                                                    const std::string& element) {
    std::vector<pugi::xml_node> children;
    if (!parent) return children;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && element == c.name()) children.push_back(c);
    return children;
}

std::string XMLTools::pathText(const pugi::xml_node& node) {
    std::string path;
    // The loop walks upward, prepending each name with its "|": a node b under a node a gives
    // "b|", then "a|b|". A start that is not a node element gives the empty text.
    for (pugi::xml_node n = node;
         n && n.type() == pugi::node_element && std::string("node") == n.name(); n = n.parent())
        path = std::string(n.attribute("name").value()) + "|" + path;
    return path;
}
