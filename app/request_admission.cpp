/*
 * Decides from the headers alone whether the page server takes a request, and how large a body
 * each endpoint may send. admitRequest checks the Host headers, then the prefix, then the
 * announced length against bodyLimit. answerPost uses bodyLimit and bodyTooLarge again for bodies
 * that arrive without a length.
 */
#include "app/request_admission.h"

namespace {

std::string megabytes(std::size_t bytes) {
    // Rounded down to whole units: the 256 MB upload limit gives "256 MB", and 65536 bytes gives
    // "64 KB".
    if (bytes >= 1024 * 1024) return std::to_string(bytes / (1024 * 1024)) + " MB";
    return std::to_string(bytes / 1024) + " KB";
}

}  // namespace

std::size_t bodyLimit(const std::string& method, const std::string& rest) {
    if (method != "POST") return kOtherBodyLimit;
    if (rest == "~host/upload") return kUploadBodyLimit;
    if (rest == "~host/userBeans" || rest == "~host/beforePost" || rest == "~host/startWork")
        return kBridgeBodyLimit;  // a call with the page's view
    if (rest.rfind("~host/", 0) == 0) return kOtherBodyLimit;
    return kFormBodyLimit;
}

Refusal bodyTooLarge(const std::string& rest, std::size_t limit) {
    if (rest == "~host/upload") return {413, "所选文件大于 " + megabytes(limit) + "，不能上传。"};
    return {413, "提交的内容大于 " + megabytes(limit) + "，程序没有接收。"};
}

Refusal admitRequest(const RequestFacts& request, int port, const std::string& prefix,
                     std::string& rest) {
    const std::string suffix = ":" + std::to_string(port);
    if (request.hosts.size() > 1) return {400, "Bad Request"};  // which one would be meant?
    if (request.hosts.empty() ||
        (request.hosts[0] != "127.0.0.1" + suffix && request.hosts[0] != "localhost" + suffix))
        return {403, "Forbidden"};
    // A path shorter than the prefix also fails, since compare then sees fewer characters than the
    // prefix has.
    if (request.path.compare(0, prefix.size(), prefix) != 0) return {404, "Not Found"};
    rest = request.path.substr(prefix.size());
    const std::size_t limit = bodyLimit(request.method, rest);
    if (request.hasLength && request.length > limit) return bodyTooLarge(rest, limit);
    // A chunked body announces no total length, so only a POST, whose body is read against
    // bodyLimit, may send one.
    if (request.chunked && request.method != "POST") return {411, "Length Required"};
    return {};
}
