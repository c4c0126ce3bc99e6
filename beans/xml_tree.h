#pragma once
// The unit tree ("dw") and the account tree ("km"), each one stored XML document.
#include <memory>
#include <string>

#include "db/text_types.h"

class SQLTools;

class XmlTree {
  public:
    // Loads the stored document `name` ("dw" or "km") for this call.
    XmlTree(SQLTools& session, const std::string& name);
    ~XmlTree();

    std::string isLand();              // for "dwXml" / "kmXml"
    bool add(const FieldMap& fields);  // GCXM parent key, GCXM2 text
    bool del(const std::string& key);
    bool re();
    std::string option2(const std::string& level);          // for name + level + "Div"
    std::string optionPoint2(const std::string& fullName);  // for "km2Div"
    // "option" and "optionPoint": param is level + "." + prefix; targetId gets the element id.
    std::string option(const std::string& param, std::string& targetId);
    std::string optionPoint(const std::string& param, std::string& targetId);

    // Parent's name without its prefix, for the node named `fullName` ("" when none).
    std::string parentText(const std::string& fullName);
    // Names of the level's nodes in key order, without their prefix.
    TextList levelTexts(const std::string& level);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
