#pragma once
// Views as the host script reports them, built in tests.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "db/gbk.h"

namespace viewtest {

using nlohmann::json;

// A field; nullptr stands for the browser giving no string.
inline json field(const char* name, const char* value) {
    return {{"name", name ? json(gbkToUtf8(name)) : json(nullptr)},
            {"value", value ? json(gbkToUtf8(value)) : json(nullptr)}};
}

inline json element(const char* tag, const char* type) {
    return {{"tag", tag}, {"type", type ? json(type) : json(nullptr)}};
}

inline json frame(const std::string& title, json forms = json::array(),
                  json elements = json::object(), json frames = json::array()) {
    return {{"title", title},
            {"forms", std::move(forms)},
            {"elements", std::move(elements)},
            {"frames", std::move(frames)}};
}

// The page set's frameset: top bar, menu, content frame holding `content`.
inline json frameset(json content) {
    return {{"frames", json::array({frame("top.htm"), frame("menu"), std::move(content)})}};
}

}  // namespace viewtest
