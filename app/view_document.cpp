/*
 * Answers the beans' page reads and writes against one JSON view. findPageDocument picks a frame
 * path by comparing titles after converting them to GBK, frameAt follows that path into view_, and
 * elementOf looks up an id in that frame's "elements" object. Reads collect the frame's form
 * fields as GBK text. Writes are checked against the reported elements and queued in writes_ as
 * UTF-8 JSON. setInputValue also patches view_, so later reads in the same call see the new value.
 */
#include "app/view_document.h"

#include <utility>

#include "db/gbk.h"
#include "db/text_types.h"

using nlohmann::json;

namespace {

// Returns null for a non-object or a missing key, so callers can probe any JSON value without
// exceptions.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Text of a member that is a string; nothing for null, absent or any other type.
std::optional<std::string> textOf(const json& object, const char* key) {
    const json* m = member(object, key);
    if (m == nullptr || !m->is_string()) return std::nullopt;
    return m->get<std::string>();
}

// A static empty array is returned when "frames" is missing or not an array, so callers can call
// empty() and iterate on the result unconditionally.
const json& framesOf(const json& frameOrView) {
    static const json none = json::array();
    const json* f = member(frameOrView, "frames");
    return f != nullptr && f->is_array() ? *f : none;
}

// The title is converted to GBK because page names arrive in GBK. An untitled frame compares as
// the empty text.
bool titleIs(const json& frame, const std::string& page) {
    return utf8ToGbk(textOf(frame, "title").value_or("")) == page;
}

}  // namespace

ViewDocument::ViewDocument(json view) : view_(std::move(view)) {}

// Only two levels are searched: top frames, and the frames of a top frame that has any. In that
// case the top frame itself is never compared. Example: frames [A, B{frames [C, D]}] with no equal
// title give [1, 1], the path of D.
std::optional<std::vector<std::size_t>> ViewDocument::findPageDocument(
    const std::string& page) const {
    const json& frames = framesOf(view_);
    if (frames.empty()) return std::nullopt;
    std::vector<std::size_t> last;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const json& nested = framesOf(frames[i]);
        if (!nested.empty()) {
            // A frame holding frames of its own: its frames' documents are compared instead.
            for (std::size_t j = 0; j < nested.size(); ++j) {
                last = {i, j};
                if (titleIs(nested[j], page)) return last;
            }
        } else {
            last = {i};
            if (titleIs(frames[i], page)) return last;
        }
    }
    // Falling back to the last frame visited means a call naming an unknown page still reads and
    // writes some document.
    return last;
}

// operator[] on the non-const JSON would create members, so the path must come from
// findPageDocument on this same view, which yields only indices that exist.
json* ViewDocument::frameAt(const std::vector<std::size_t>& path) {
    json* frame = &view_;
    for (std::size_t index : path) frame = &(*frame)["frames"][index];
    return frame;
}

const json* ViewDocument::elementOf(json& frame, const std::string& idUtf8) {
    const json* elements = member(frame, "elements");
    if (elements == nullptr) return nullptr;
    const json* element = member(*elements, idUtf8.c_str());
    return element != nullptr && element->is_object() ? element : nullptr;
}

// Every form's fields land in one map keyed by GBK name. A field without a text name is keyed
// "NULL", a non-text value reads as empty, and a later field of the same name overwrites an
// earlier one.
FieldMap ViewDocument::readPageFields(const std::string& page) {
    FieldMap fields;
    auto path = findPageDocument(page);
    if (!path) return fields;
    const json* forms = member(*frameAt(*path), "forms");
    if (forms == nullptr || !forms->is_array()) return fields;
    for (const json& form : *forms) {
        if (!form.is_array()) continue;
        for (const json& field : form) {
            if (!field.is_object()) continue;
            auto name = textOf(field, "name");
            auto value = textOf(field, "value");
            fields[name ? utf8ToGbk(*name) : std::string("NULL")] =
                value ? utf8ToGbk(*value) : std::string();
        }
    }
    return fields;
}

bool ViewDocument::setElementHtml(const std::string& page, const std::string& id,
                                  const std::string& html) {
    auto path = findPageDocument(page);
    if (!path) return false;
    std::string idUtf8 = gbkToUtf8(id);
    // Nothing is queued when the view has no frames or the chosen frame reports no element with
    // that id.
    if (elementOf(*frameAt(*path), idUtf8) == nullptr) return false;
    // Built member by member, so that the converted page text is moved, not copied.
    json write = json::object();
    write["frame"] = *path;
    write["id"] = std::move(idUtf8);
    write["html"] = gbkToUtf8(html);
    writes_.push_back(std::move(write));
    return true;
}

bool ViewDocument::setInputValue(const std::string& page, const std::string& id,
                                 const std::string& value) {
    auto path = findPageDocument(page);
    if (!path) return false;
    json& frame = *frameAt(*path);
    std::string idUtf8 = gbkToUtf8(id);
    const json* element = elementOf(frame, idUtf8);
    if (element == nullptr) return false;
    // Only text and hidden inputs take a value; tag and type are compared after ASCII
    // upper-casing, so "input" and "Text" pass.
    if (asciiUpperCased(textOf(*element, "tag").value_or("")) != "INPUT") return false;
    std::string type = asciiUpperCased(textOf(*element, "type").value_or(""));
    if (type != "TEXT" && type != "HIDDEN") return false;
    std::string valueUtf8 = gbkToUtf8(value);
    writes_.push_back({{"frame", *path}, {"id", idUtf8}, {"value", valueUtf8}});
    // A later read in the same call sees the written value: the first form field of that name.
    if (json* forms = frame.is_object() && frame.contains("forms") ? &frame["forms"] : nullptr;
        forms != nullptr && forms->is_array()) {
        for (json& form : *forms) {
            if (!form.is_array()) continue;
            for (json& field : form) {
                if (textOf(field, "name") == idUtf8) {
                    field["value"] = valueUtf8;
                    return true;
                }
            }
        }
    }
    // True even when no form field carries the id, since the write was already queued.
    return true;
}
