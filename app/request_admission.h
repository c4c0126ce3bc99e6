#pragma once
// What the page server accepts before it reads a request's body: its own host name once,
// the secret path prefix, and a body no larger than the endpoint needs.
#include <cstddef>
#include <string>
#include <vector>

// Largest bodies, by endpoint.
constexpr std::size_t kUploadBodyLimit = 256u * 1024 * 1024;  // a workbook of any real size
constexpr std::size_t kBridgeBodyLimit = 32u * 1024 * 1024;   // the View of the largest page
constexpr std::size_t kFormBodyLimit = 1024u * 1024;          // every field of a form, encoded
constexpr std::size_t kOtherBodyLimit = 64u * 1024;

struct RequestFacts {
    std::string method;
    std::string path;
    std::vector<std::string> hosts;  // every Host header, in order
    bool hasLength = false;          // a Content-Length header was sent
    unsigned long long length = 0;   // its value
    bool chunked = false;            // the body comes in chunks of announced length
};

// Status 0 when admitted; else the status and a message for the user (GBK).
struct Refusal {
    int status = 0;
    std::string message;
    explicit operator bool() const { return status != 0; }
};

// The largest body accepted for `rest`, the path after the prefix.
std::size_t bodyLimit(const std::string& method, const std::string& rest);
// The refusal of a body over `limit` bytes.
Refusal bodyTooLarge(const std::string& rest, std::size_t limit);
// Checks Host (exactly one, "127.0.0.1:PORT" or "localhost:PORT"), the prefix "/TOKEN/" and
// the announced length; a chunked body only for POST, whose bodies are read with a bound. `rest`
// receives the path after the prefix.
Refusal admitRequest(const RequestFacts& request, int port, const std::string& prefix,
                     std::string& rest);
