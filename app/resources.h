#pragma once
// The pages, scripts, style sheets and images compiled into the program.
#include <cstddef>
#include <string>

struct EmbeddedResource {
    const char* name;  // lower case
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;

// The resource called `name`, compared without regard to letter case; nullptr when none.
const EmbeddedResource* findResource(const std::string& name);

// `text` with the letters A-Z in lower case; every other byte (GBK included) unchanged.
std::string lowerAscii(std::string text);
