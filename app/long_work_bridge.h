#pragma once
// The bridge's long-work endpoints: a bean call started as long work answers at once with
// the number of its run, and the page polls that run's status until it is done.
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "app/long_work.h"

class BeanDispatcher;

class LongWorkBridge {
  public:
    // `dispatcher` is the pages' own, used only while holding `lock`; long work beside the
    // pages attaches the database of `programFolder` itself.
    LongWorkBridge(BeanDispatcher& dispatcher, std::mutex& lock, std::string programFolder);

    // Body as for userBeans. Answers {"job": n}, or {"refused": text} when the call is no
    // long work or cannot run now.
    nlohmann::json start(const nlohmann::json& body);
    // Body {"job": n}: the run's status (see LongWorks::status).
    nlohmann::json status(const nlohmann::json& body);
    // True while any long work runs.
    bool running() const { return works_.running(); }
    // For an ordinary bean call: why it cannot run now (UTF-8), empty when it may.
    std::string refusal(const std::string& bean, const std::string& method) const;

  private:
    LongWorks::Run onOwnSession(const nlohmann::json& body);
    LongWorks::Run onPagesSession(const nlohmann::json& body);

    BeanDispatcher& dispatcher_;
    std::mutex& lock_;
    std::string programFolder_;
    LongWorks works_;
};
