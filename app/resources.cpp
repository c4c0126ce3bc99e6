/*
 * Finds compiled-in resources by a linear scan, lower-casing the asked name so that it matches the
 * table's lower-case names.
 */
#include "app/resources.h"

#include <cstring>

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const EmbeddedResource* findResource(const std::string& name) {
    std::string key = lowerAscii(name);
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i)
        if (key == kEmbeddedResources[i].name) return &kEmbeddedResources[i];
    return nullptr;
}
