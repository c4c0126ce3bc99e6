#include "app/http_answer.h"

#include <httplib.h>

#include <memory>

#include "app/gzip_body.h"
#include "db/gbk.h"

using nlohmann::json;

namespace {

// Answers longer than this travel gzip-compressed to a browser that accepts it.
constexpr std::size_t kCompressedFrom = 8192;

}  // namespace

std::string dumpJson(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void sendText(const httplib::Request& req, httplib::Response& res, std::string text,
              const char* type) {
    if (text.size() >= kCompressedFrom &&
        req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
        std::string packed = gzipped(text);
        if (!packed.empty()) {
            res.set_header("Content-Encoding", "gzip");
            text = std::move(packed);
        }
    }
    if (text.empty()) {
        res.set_content(text, type);  // a provider of nothing would never finish
        return;
    }
    auto body = std::make_shared<std::string>(std::move(text));
    res.set_content_provider(
        body->size(), type,
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        });
}

void sendJson(httplib::Response& res, const json& value) {
    res.set_content(dumpJson(value), "application/json; charset=utf-8");
}

void refuse(httplib::Response& res, const Refusal& refusal) {
    res.status = refusal.status;
    // The body, if any, stays unread: the connection cannot carry another request.
    res.set_header("Connection", "close");
    res.set_content(gbkToUtf8(refusal.message), "text/plain; charset=utf-8");
}
