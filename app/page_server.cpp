#include "app/page_server.h"

#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "app/connection_pool.h"
#include "app/http_answer.h"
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

// The host script, and the program's icon (so that no page asks for a missing one).
const char* const kHostScriptTag =
    "<script src=\"~host/external.js\"></script><link rel=\"icon\" href=\"~host/favicon.png\">";

// Threads for connections at once; beyond them connections wait for a free one.
constexpr std::size_t kMaxConnectionThreads = 256;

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

// A compiled-in resource; a page gets the host script.
void servePage(const std::string& name, httplib::Response& res) {
    const EmbeddedResource* resource = findResource(name);
    if (resource == nullptr) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return;
    }
    std::string bytes(reinterpret_cast<const char*>(resource->data), resource->size);
    const std::string type = contentType(name);
    if (type.rfind("text/html", 0) == 0) bytes = PageServer::pageWithHostScript(bytes);
    res.set_header("Cache-Control", "no-store");
    res.set_content(bytes, type.c_str());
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
    // Only requests for this server's own name and port, under the secret prefix, with a
    // body the endpoint can take: checked on the headers, before any body is read.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::string rest;
        const Refusal refusal = admitRequest(factsOf(req), port_, "/" + token_ + "/", rest);
        if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
        refuse(res, refusal);
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        servePage(nameOf(req), res);
    });
    server_->Post(".*",
                  [this](const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) { answerPost(req, res, reader); });
}

std::string PageServer::nameOf(const httplib::Request& req) const {
    return req.path.substr(token_.size() + 2);  // admitted requests start with "/TOKEN/"
}

void PageServer::answerPost(const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
    using Endpoint =
        void (PageServer::*)(const httplib::Request&, const std::string&, httplib::Response&);
    static const std::map<std::string, Endpoint> endpoints = {
        {"~host/userBeans", &PageServer::answerUserBeans},
        {"~host/pick", &PageServer::answerPick},
        {"~host/gridRows", &PageServer::answerGridRows},
        {"~host/beforePost", &PageServer::answerBeforePost},
        {"~host/closeWindow", &PageServer::answerCloseWindow},
        {"~host/help", &PageServer::answerHelp}};
    const std::string name = nameOf(req);
    if (name == "~host/upload") {
        receiveUpload(req, reader, res);  // streamed to a file, never held
        return;
    }
    std::string received;
    if (!readBody(reader, bodyLimit(req.method, name), received)) {
        refuse(res, bodyTooLarge(name, bodyLimit(req.method, name)));
        return;
    }
    if (answeredWhileWorking(name, received, res)) return;
    const auto endpoint = endpoints.find(name);
    if (endpoint != endpoints.end())
        (this->*endpoint->second)(req, received, res);
    else if (name.rfind("~host/", 0) == 0)
        res.status = 404;
    else
        answerFormPost(name, received, res);
}

// A form posted to a page: the posting page's fields are captured, then the page is
// served (only the page while a restore replaces the database).
void PageServer::answerFormPost(const std::string& name, const std::string& body,
                                httplib::Response& res) {
    if (longWork_.refusal("", "").empty()) {
        std::lock_guard<std::mutex> guard(mutex_);
        ViewDocument document(postedView_.is_object() ? postedView_ : json::object());
        postedView_ = json();
        dispatcher_.capturePostedForm(document, body);
    }
    servePage(name, res);
}
