#pragma once
// The page documents as the browser reported them for one call (a View), with the
// writes that the beans make collected for the host script to apply.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/page_document.h"

class ViewDocument : public PageDocument {
  public:
    // `view` is {"frames": [Frame, ...]} with UTF-8 texts; anything else reads as no frames.
    explicit ViewDocument(nlohmann::json view);

    FieldMap readPageFields(const std::string& page) override;
    bool setElementHtml(const std::string& page, const std::string& id,
                        const std::string& html) override;
    bool setInputValue(const std::string& page, const std::string& id,
                       const std::string& value) override;

    // Frame path ([i] or [i, j]) of the document titled `page`, the last frame visited
    // when no title is equal, nothing when the view has no frames.
    std::optional<std::vector<std::size_t>> findPageDocument(const std::string& page) const;

    // The writes made so far, in order: {"frame", "id", "html"} or {"frame", "id", "value"}.
    const nlohmann::json& writes() const { return writes_; }
    const nlohmann::json& view() const { return view_; }

  private:
    nlohmann::json* frameAt(const std::vector<std::size_t>& path);
    const nlohmann::json* elementOf(nlohmann::json& frame, const std::string& idUtf8);

    nlohmann::json view_;
    nlohmann::json writes_ = nlohmann::json::array();
};
