// The bridge endpoints of the page server (POST under /TOKEN/~host/): a handler each.
// Bodies are JSON; texts travel as UTF-8 and reach the dispatcher as GBK.
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/help_viewer.h"
#include "app/http_answer.h"
#include "app/page_server.h"
#include "app/view_document.h"
#include "db/gbk.h"

using nlohmann::json;

namespace {

// The text member `key` of `object` in GBK; empty when it is missing, is no text, or
// `object` is no object.
std::string gbkMember(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? utf8ToGbk(it->get<std::string>())
                                                 : std::string();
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

}  // namespace

// {"page", "bean", "method", "param", "view"}: {"result", "writes"}, the dispatcher's
// answer and what it wrote into the page's view. A failing bean answers false.
void PageServer::answerUserBeans(const httplib::Request& req, const std::string& body,
                                 httplib::Response& res) {
    json call = json::parse(body, nullptr, false);
    if (!call.is_object()) {
        res.status = 400;
        return;
    }
    auto view = call.find("view");
    ViewDocument document(view != call.end() ? *view : json::object());
    const std::string bean = gbkMember(call, "bean"), method = gbkMember(call, "method");
    bool result = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        try {
            result = dispatcher_.userBeans(document, gbkMember(call, "page"), bean, method,
                                           gbkMember(call, "param"));
        } catch (const std::exception& e) {
            std::cerr << "qz: " << bean << "." << method << " failed: " << gbkToUtf8(e.what())
                      << "\n";
            result = false;
        }
    }
    // The writes are dumped where they lie, not copied into an answer object.
    std::string answer = result ? "{\"result\":true,\"writes\":" : "{\"result\":false,\"writes\":";
    answer += dumpJson(document.writes());
    answer += "}";
    sendText(req, res, std::move(answer), "application/json; charset=utf-8");
}

// {"view"}: the view of the page about to post its form, kept for the form post.
void PageServer::answerBeforePost(const httplib::Request&, const std::string& body,
                                  httplib::Response& res) {
    json call = json::parse(body, nullptr, false);
    std::lock_guard<std::mutex> guard(mutex_);
    postedView_ = call.is_object() && call.contains("view") ? call["view"] : json();
    sendJson(res, json::object());
}

void PageServer::answerCloseWindow(const httplib::Request&, const std::string&,
                                   httplib::Response& res) {
    sendJson(res, json::object());
    if (onClose_) onClose_();
}

void PageServer::answerHelp(const httplib::Request&, const std::string&, httplib::Response& res) {
    sendJson(res, {{"opened", openHelp(programFolder_)}});
}

// {"list", "text", "most"}: {"names": [...]}, the names of a category list that match
// what is typed into its box.
void PageServer::answerPick(const httplib::Request&, const std::string& body,
                            httplib::Response& res) {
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
        const std::string refusal =
            longWork_.refusal(gbkMember(call, "bean"), gbkMember(call, "method"));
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
