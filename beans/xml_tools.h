#pragma once
// DOM access for the stored tree documents, over pugixml.
// Texts are GBK bytes; they pass through the parser and the writer unchanged.
#include <pugixml.hpp>
#include <string>
#include <vector>

class XMLTools {
  public:
    // Parses `text` into `document` (replacing what it held). True when the text parsed
    // and has a document element.
    static bool loadText(pugi::xml_document& document, const std::string& text);
    // The node as XML text: no declaration, no indentation, every element with an
    // explicit end tag (`<node ...></node>`), since the text goes into HTML pages.
    static std::string xmlText(const pugi::xml_node& node);

    // First element named `element` anywhere below `scope` (document order) whose
    // attribute `attribute` equals `value` bytewise; an empty node when none.
    static pugi::xml_node findNode(const pugi::xml_node& scope, const std::string& element,
                                   const std::string& attribute, const std::string& value);
    // Value of the attribute, or the empty text when the node does not carry it.
    static std::string attribute(const pugi::xml_node& node, const std::string& name);
    // Sets the attribute, adding it when missing. False on an empty node.
    static bool setAttribute(pugi::xml_node node, const std::string& name,
                             const std::string& value);
    // A new element named `element` appended as the last child of `parent`.
    static pugi::xml_node appendChild(pugi::xml_node parent, const std::string& element);
    // Removes `child` with its subtree from `parent`. False when it is not a child of it.
    static bool removeChild(pugi::xml_node parent, const pugi::xml_node& child);
    // Elements named `element` anywhere below `scope`, in document order, whose
    // attribute `attribute` begins with `prefix`.
    static std::vector<pugi::xml_node> collectNodes(const pugi::xml_node& scope,
                                                    const std::string& element,
                                                    const std::string& attribute,
                                                    const std::string& prefix);
    // Direct child elements of `parent` named `element`, in document order.
    static std::vector<pugi::xml_node> childElements(const pugi::xml_node& parent,
                                                     const std::string& element);

    // Path text of a tree node: each `name` from the top level down, each followed by "|"
    // ("1.应付|2.工程款|"). Only `node` elements count; the walk stops at any other element.
    static std::string pathText(const pugi::xml_node& node);
};
