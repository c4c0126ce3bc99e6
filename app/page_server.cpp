#include "app/page_server.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/connection_pool.h"
#include "app/gzip_body.h"
#include "app/help_viewer.h"
#include "app/request_admission.h"
#include "app/resources.h"
#include "app/upload_store.h"
#include "app/view_document.h"
#include "db/gbk.h"

using nlohmann::json;

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// 128 bits from the system's random source, as 32 hexadecimal digits.
std::string newToken() {
    unsigned char bytes[16] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (!random) throw std::runtime_error("cannot read /dev/urandom");
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

std::string contentType(const std::string& name) {
    const std::string n = lowerAscii(name);
    if (endsWith(n, ".htm") || endsWith(n, ".html")) return "text/html; charset=gb2312";
    if (endsWith(n, ".js")) return "application/javascript; charset=gb2312";
    if (endsWith(n, ".css")) return "text/css; charset=gb2312";
    if (endsWith(n, ".xsl") || endsWith(n, ".xml")) return "text/xml; charset=gb2312";
    if (endsWith(n, ".jpg") || endsWith(n, ".jpeg")) return "image/jpeg";
    if (endsWith(n, ".gif")) return "image/gif";
    if (endsWith(n, ".png")) return "image/png";
    if (endsWith(n, ".ico")) return "image/x-icon";
    if (endsWith(n, ".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string dumpJson(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Answers longer than this travel gzip-compressed to a browser that accepts it.
constexpr std::size_t kCompressedFrom = 8192;

// Sends `text` without another copy of it: compressed when it is long and the browser
// accepts gzip, else handed to the server from where it lies.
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

// The host script, and the program's icon (so that no page asks for a missing one).
const char* const kHostScriptTag =
    "<script src=\"~host/external.js\"></script><link rel=\"icon\" href=\"~host/favicon.png\">";

// Threads for connections at once; beyond them connections wait for a free one.
constexpr std::size_t kMaxConnectionThreads = 256;

void refuse(httplib::Response& res, const Refusal& refusal) {
    res.status = refusal.status;
    // The body, if any, stays unread: the connection cannot carry another request.
    res.set_header("Connection", "close");
    res.set_content(gbkToUtf8(refusal.message), "text/plain; charset=utf-8");
}

RequestFacts factsOf(const httplib::Request& req) {
    RequestFacts facts;
    facts.method = req.method;
    facts.path = req.path;
    auto [first, last] = req.headers.equal_range("Host");
    for (auto it = first; it != last; ++it) facts.hosts.push_back(it->second);
    if (req.has_header("Content-Length")) {
        facts.hasLength = true;
        facts.length = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
    }
    facts.chunked = req.has_header("Transfer-Encoding");
    return facts;
}

// The body through `reader`, up to `limit` bytes; false when it is longer or breaks off.
bool readBody(const httplib::ContentReader& reader, std::size_t limit, std::string& body) {
    bool fits = true;
    const bool read = reader([&](const char* data, std::size_t length) {
        fits = body.size() + length <= limit;
        if (fits) body.append(data, length);
        return fits;
    });
    return read && fits;
}

}  // namespace

std::string PageServer::pageWithHostScript(const std::string& html) {
    // Insert as the first child of <head>; without a head, right after <html>, else first.
    const std::string l = lowerAscii(html);
    for (const char* tag : {"<head", "<html"}) {
        std::size_t at = 0;
        while ((at = l.find(tag, at)) != std::string::npos) {
            char next = at + 5 < l.size() ? l[at + 5] : '\0';
            if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n') {
                std::size_t close = l.find('>', at);
                if (close == std::string::npos) break;
                return html.substr(0, close + 1) + kHostScriptTag + html.substr(close + 1);
            }
            at += 5;
        }
    }
    return kHostScriptTag + html;
}

PageServer::PageServer(SQLTools& session, std::string programFolder, std::function<void()> onClose)
    : session_(session),
      programFolder_(std::move(programFolder)),
      onClose_(std::move(onClose)),
      token_(newToken()),
      dispatcher_(session_, programFolder_),
      longWork_(dispatcher_, mutex_, programFolder_),
      uploads_(UploadStore::defaultTempRoot()) {}

PageServer::~PageServer() {
    stop();
}

std::string PageServer::url(const std::string& page) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + token_ + "/" + page;
}

bool PageServer::start(int port) {
    server_ = std::make_unique<httplib::Server>();
    server_->set_tcp_nodelay(true);
    server_->set_keep_alive_max_count(100000);
    server_->set_keep_alive_timeout(1);  // idle connections end soon, so shutdown is quick
    // A client that stalls in the middle of a request is dropped after a second; one that
    // keeps trickling holds only its own thread.
    server_->set_read_timeout(1);
    server_->new_task_queue = [] { return new ConnectionPool(kMaxConnectionThreads); };
    server_->set_payload_max_length(kUploadBodyLimit);
    UploadStore::removeLeftovers(UploadStore::defaultTempRoot());
    install();
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
    } else {
        if (!server_->bind_to_port("127.0.0.1", port)) return false;
        port_ = port;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void PageServer::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

void PageServer::install() {
    const std::string prefix = "/" + token_ + "/";

    // Only requests for this server's own name and port, under the secret prefix, with a
    // body the endpoint can take: checked on the headers, before any body is read.
    server_->set_pre_routing_handler(
        [this, prefix](const httplib::Request& req, httplib::Response& res) {
            std::string rest;
            const Refusal refusal = admitRequest(factsOf(req), port_, prefix, rest);
            if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
            refuse(res, refusal);
            return httplib::Server::HandlerResponse::Handled;
        });
    auto restOf = [prefix](const httplib::Request& req) { return req.path.substr(prefix.size()); };

    auto serve = [](const std::string& name, httplib::Response& res) {
        const EmbeddedResource* resource = findResource(name);
        if (resource == nullptr) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        std::string bytes(reinterpret_cast<const char*>(resource->data), resource->size);
        const std::string type = contentType(name);
        if (type.rfind("text/html", 0) == 0) bytes = pageWithHostScript(bytes);
        res.set_header("Cache-Control", "no-store");
        res.set_content(bytes, type.c_str());
    };

    server_->Get(".*", [restOf, serve](const httplib::Request& req, httplib::Response& res) {
        serve(restOf(req), res);
    });

    server_->Post(".*", [this, restOf, serve](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
        const std::string name = restOf(req);
        if (name == "~host/upload") {
            receiveUpload(req, reader, res);
            return;
        }
        std::string received;
        if (!readBody(reader, bodyLimit(req.method, name), received)) {
            refuse(res, bodyTooLarge(name, bodyLimit(req.method, name)));
            return;
        }
        if (answeredWhileWorking(name, received, res)) return;
        if (name == "~host/userBeans") {
            json body = json::parse(received, nullptr, false);
            if (!body.is_object()) {
                res.status = 400;
                return;
            }
            auto text = [&](const char* key) {
                auto it = body.find(key);
                return it != body.end() && it->is_string() ? utf8ToGbk(it->get<std::string>())
                                                           : std::string();
            };
            auto view = body.find("view");
            ViewDocument document(view != body.end() ? *view : json::object());
            bool result = false;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                try {
                    result = dispatcher_.userBeans(document, text("page"), text("bean"),
                                                   text("method"), text("param"));
                } catch (const std::exception& e) {
                    std::cerr << "qz: " << text("bean") << "." << text("method")
                              << " failed: " << gbkToUtf8(e.what()) << "\n";
                    result = false;
                }
            }
            // The writes are dumped where they lie, not copied into an answer object.
            std::string answer =
                result ? "{\"result\":true,\"writes\":" : "{\"result\":false,\"writes\":";
            answer += dumpJson(document.writes());
            answer += "}";
            sendText(req, res, std::move(answer), "application/json; charset=utf-8");
        } else if (name == "~host/pick") {
            answerPick(received, res);
        } else if (name == "~host/gridRows") {
            answerGridRows(req, received, res);
        } else if (name == "~host/beforePost") {
            json body = json::parse(received, nullptr, false);
            std::lock_guard<std::mutex> guard(mutex_);
            postedView_ = body.is_object() && body.contains("view") ? body["view"] : json();
            sendJson(res, json::object());
        } else if (name == "~host/closeWindow") {
            sendJson(res, json::object());
            if (onClose_) onClose_();
        } else if (name == "~host/help") {
            sendJson(res, {{"opened", openHelp(programFolder_)}});
        } else if (name.rfind("~host/", 0) == 0) {
            res.status = 404;
        } else {
            // A form posted to a page: capture the posting page's fields, then serve the
            // page (only the page while a restore replaces the database).
            if (longWork_.refusal("", "").empty()) {
                std::lock_guard<std::mutex> guard(mutex_);
                ViewDocument document(postedView_.is_object() ? postedView_ : json::object());
                postedView_ = json();
                dispatcher_.capturePostedForm(document, received);
            }
            serve(name, res);
        }
    });
}

// The long-work endpoints, and the calls refused while long work runs that must not run
// beside it (a restore: every bean call; nothing is kept for a form post). True when
// the request is answered here.
bool PageServer::answeredWhileWorking(const std::string& name, const std::string& body,
                                      httplib::Response& res) {
    const bool start = name == "~host/startWork";
    if (start || name == "~host/workStatus") {
        json call = json::parse(body, nullptr, false);
        if (!call.is_object())
            res.status = 400;
        else
            sendJson(res, start ? longWork_.start(call) : longWork_.status(call));
        return true;
    }
    if (!longWork_.running()) return false;
    if (name == "~host/userBeans") {
        json call = json::parse(body, nullptr, false);
        auto text = [&](const char* key) {
            auto it = call.is_object() ? call.find(key) : call.end();
            return it != call.end() && it->is_string() ? utf8ToGbk(it->get<std::string>())
                                                       : std::string();
        };
        const std::string refusal = longWork_.refusal(text("bean"), text("method"));
        if (refusal.empty()) return false;
        sendJson(res, {{"result", false}, {"writes", json::array()}, {"refused", refusal}});
        return true;
    }
    if (longWork_.refusal("", "").empty()) return false;
    if (name == "~host/beforePost") {
        sendJson(res, json::object());  // nothing to capture while the database is replaced
        return true;
    }
    return false;
}

void PageServer::receiveUpload(const httplib::Request& req, const httplib::ContentReader& reader,
                               httplib::Response& res) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        path = uploads_.newFile(percentDecode(req.get_header_value("X-File-Name")));
    }
    std::ofstream out;
    if (!path.empty()) out.open(path, std::ios::binary);
    std::size_t size = 0;
    bool fits = true;
    // Written as it arrives: the file is never held in memory.
    const bool read = reader([&](const char* data, std::size_t length) {
        size += length;
        fits = size <= kUploadBodyLimit;
        if (fits && out) out.write(data, static_cast<std::streamsize>(length));
        return fits;
    });
    out.close();
    if (read && fits && !path.empty() && out) {
        sendJson(res, {{"path", path}});
        return;
    }
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
    if (!fits)
        refuse(res, bodyTooLarge("~host/upload", kUploadBodyLimit));
    else
        refuse(res, {500, "所选文件不能保存到临时文件夹，不能上传。"});
}

// {"list", "text", "most"}: {"names": [...]}, the names of a category list that match
// what is typed into its box.
void PageServer::answerPick(const std::string& body, httplib::Response& res) {
    constexpr long kMostNames = 100;
    json request = json::parse(body, nullptr, false);
    if (!request.is_object() || !request.contains("list") || !request["list"].is_string() ||
        !request.contains("text") || !request["text"].is_string() || !request.contains("most") ||
        !request["most"].is_number_integer()) {
        res.status = 400;
        return;
    }
    const long most = request["most"].get<long>();
    TextList names;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        names = dispatcher_.pickNames(request["list"].get<std::string>(),
                                      utf8ToGbk(request["text"].get<std::string>()),
                                      static_cast<size_t>(std::clamp(most, 0L, kMostNames)));
    }
    json list = json::array();
    for (const std::string& name : names) list.push_back(gbkToUtf8(name));
    sendJson(res, {{"names", list}});
}

// {"grid", "from", "count"}: the rows as the grid's HTML, sent in the pages' own encoding
// just as the dispatcher made them; 404 when the grid is no longer kept.
void PageServer::answerGridRows(const httplib::Request& req, const std::string& body,
                                httplib::Response& res) {
    constexpr long kMostRows = 1000;
    json request = json::parse(body, nullptr, false);
    auto number = [&](const char* key) {
        auto it = request.is_object() ? request.find(key) : request.end();
        return it != request.end() && it->is_number_integer() ? it->get<long>() : -1L;
    };
    const long grid = number("grid"), from = number("from"), count = number("count");
    if (grid < 0 || from < 0 || count < 0 || count > kMostRows) {
        res.status = 400;
        return;
    }
    std::string html;
    bool kept = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        kept = dispatcher_.gridRows(static_cast<int>(grid), static_cast<size_t>(from),
                                    static_cast<size_t>(count), html);
    }
    if (!kept) {
        res.status = 404;
        return;
    }
    res.set_header("Cache-Control", "no-store");
    sendText(req, res, std::move(html), "text/html; charset=gbk");
}
