#include "app/resources.h"

#include <cstring>

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

const EmbeddedResource* findResource(const std::string& name) {
    std::string key = lower(name);
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i)
        if (key == kEmbeddedResources[i].name) return &kEmbeddedResources[i];
    return nullptr;
}
