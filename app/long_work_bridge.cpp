#include "app/long_work_bridge.h"

#include <iostream>
#include <memory>

#include "app/view_document.h"
#include "db/gbk.h"
#include "db/sql_tools.h"
#include "dispatch/dispatcher.h"

using nlohmann::json;

namespace {

// A text member of the call's body, in GBK; empty when missing.
std::string textOf(const json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? utf8ToGbk(it->get<std::string>()) : std::string();
}

json viewOf(const json& body) {
    auto it = body.find("view");
    return it != body.end() ? *it : json::object();
}

LongWorks::Outcome callBean(BeanDispatcher& dispatcher, const json& body) {
    ViewDocument document(viewOf(body));
    LongWorks::Outcome outcome;
    try {
        outcome.result = dispatcher.userBeans(document, textOf(body, "page"), textOf(body, "bean"),
                                              textOf(body, "method"), textOf(body, "param"));
    } catch (const std::exception& e) {
        std::cerr << "qz: " << gbkToUtf8(textOf(body, "bean")) << "."
                  << gbkToUtf8(textOf(body, "method")) << " failed: " << gbkToUtf8(e.what())
                  << "\n";
    }
    outcome.writes = document.writes();
    return outcome;
}

}  // namespace

LongWorkBridge::LongWorkBridge(BeanDispatcher& dispatcher, std::mutex& lock,
                               std::string programFolder)
    : dispatcher_(dispatcher), lock_(lock), programFolder_(std::move(programFolder)) {}

// Work beside the pages: a session of its own and a dispatcher that starts from the pages'
// field maps, so the pages keep drawing themselves while it runs.
LongWorks::Run LongWorkBridge::onOwnSession(const json& body) {
    std::shared_ptr<BeanDispatcher::State> copy;
    {
        std::lock_guard<std::mutex> guard(lock_);
        copy = std::make_shared<BeanDispatcher::State>(dispatcher_.state());
    }
    return [this, body, copy](WorkProgress&) {
        SQLTools session(programFolder_);
        BeanDispatcher dispatcher(session, programFolder_);
        dispatcher.adoptState(*copy);
        return callBean(dispatcher, body);
    };
}

// Work that replaces the database: on the pages' own session, holding the lock; every
// other call is refused meanwhile instead of waiting for it.
LongWorks::Run LongWorkBridge::onPagesSession(const json& body) {
    return [this, body](WorkProgress&) {
        std::lock_guard<std::mutex> guard(lock_);
        return callBean(dispatcher_, body);
    };
}

json LongWorkBridge::start(const json& body) {
    const LongWorkKind* kind = longWorkKind(textOf(body, "bean"), textOf(body, "method"));
    if (kind == nullptr) return {{"refused", gbkToUtf8("这项操作不能在后台进行。")}};
    std::string refusal;
    const long id =
        works_.start(*kind, kind->exclusive ? onPagesSession(body) : onOwnSession(body), refusal);
    if (id == 0) return {{"refused", gbkToUtf8(refusal)}};
    return {{"job", id}};
}

json LongWorkBridge::status(const json& body) {
    auto it = body.find("job");
    return works_.status(it != body.end() && it->is_number_integer() ? it->get<long>() : 0);
}

std::string LongWorkBridge::refusal(const std::string& bean, const std::string& method) const {
    return gbkToUtf8(works_.refusalFor(longWorkKind(bean, method)));
}
