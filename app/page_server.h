#pragma once
// The program's own page server on 127.0.0.1: serves the compiled-in pages under a secret
// path prefix and carries the bridge calls of the host script to the dispatcher.
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/long_work_bridge.h"
#include "app/upload_store.h"
#include "dispatch/dispatcher.h"

class SQLTools;
namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

class PageServer {
  public:
    // `onClose` runs (on a server thread) when a page calls closeWindow.
    PageServer(SQLTools& session, std::string programFolder, std::function<void()> onClose);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Binds 127.0.0.1:port (0: a port the system picks) and serves from a thread of its own.
    // False when the port cannot be bound.
    bool start(int port);
    // Stops serving and waits for the server's threads.
    void stop();

    int port() const { return port_; }
    const std::string& token() const { return token_; }
    // http://127.0.0.1:PORT/TOKEN/ + page
    std::string url(const std::string& page) const;

    // The page's bytes as served (GBK); empty when there is no such resource.
    static std::string pageWithHostScript(const std::string& html);

    // Dispatcher and the field maps; use only while holding lock().
    BeanDispatcher& dispatcher() { return dispatcher_; }
    std::mutex& lock() { return mutex_; }

  private:
    void install();
    // The path after "/TOKEN/".
    std::string nameOf(const httplib::Request& req) const;
    // A POST: an upload, a bridge endpoint's call, or a form posted to a page.
    void answerPost(const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& reader);
    void answerFormPost(const std::string& name, const std::string& body, httplib::Response& res);
    // The bridge endpoints, each with the body read (app/bridge_endpoints.cpp).
    void answerUserBeans(const httplib::Request& req, const std::string& body,
                         httplib::Response& res);
    void answerBeforePost(const httplib::Request& req, const std::string& body,
                          httplib::Response& res);
    void answerCloseWindow(const httplib::Request& req, const std::string& body,
                           httplib::Response& res);
    void answerHelp(const httplib::Request& req, const std::string& body, httplib::Response& res);
    // The typing box's names and the blocks of a paged grid (bridge endpoints pick, gridRows).
    void answerPick(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void answerGridRows(const httplib::Request& req, const std::string& body,
                        httplib::Response& res);
    // Streams an upload's body into a new file of the upload folder; answers its path.
    void receiveUpload(const httplib::Request& req, const httplib::ContentReader& reader,
                       httplib::Response& res);
    bool answeredWhileWorking(const std::string& name, const std::string& body,
                              httplib::Response& res);

    SQLTools& session_;
    std::string programFolder_;
    std::function<void()> onClose_;
    std::string token_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;

    std::mutex mutex_;  // one bean call at a time: dispatcher, maps and the session
    BeanDispatcher dispatcher_;
    LongWorkBridge longWork_;    // long work beside the pages, and what it refuses
    nlohmann::json postedView_;  // the View sent by beforePost, for the next form post
    UploadStore uploads_;
};
