#pragma once
// Answers of the page server's endpoints: text (compressed when long and accepted), JSON,
// and refusals with a message for the user.
#include <nlohmann/json.hpp>
#include <string>

#include "app/request_admission.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// The JSON text, with invalid UTF-8 replaced rather than thrown on.
std::string dumpJson(const nlohmann::json& value);
// Sends `text` without another copy of it: compressed when it is long and the browser
// accepts gzip, else handed to the server from where it lies.
void sendText(const httplib::Request& req, httplib::Response& res, std::string text,
              const char* type);
void sendJson(httplib::Response& res, const nlohmann::json& value);
// The refusal's status and message; the connection is closed (its body stays unread).
void refuse(httplib::Response& res, const Refusal& refusal);
