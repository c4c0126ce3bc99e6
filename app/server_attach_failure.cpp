#include "app/server_attach_failure.h"

#include "db/database_location.h"
#include "db/fbal_exception.h"

namespace {

// Engine codes of the client library's refusals.
constexpr int kNetworkError = 335544721;     // the host or port does not answer
constexpr int kConnectRejected = 335544421;  // something answers, but not a usable server
constexpr int kLoginRefused = 335544472;     // user name or password not accepted
constexpr int kNoSuchFile = 335544344;       // I/O error: the server cannot open the path
constexpr int kNoPermission = 335544352;     // the user may not open this database

// The engine's own texts of the failure on one line (they name the host, the system error).
std::string engineDetail(const std::exception& error) {
    std::string text = error.what();
    const std::string marker = "Engine Message :\n";
    const auto at = text.find(marker);
    if (at != std::string::npos) text = text.substr(at + marker.size());
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

int engineCode(const std::exception& error) {
    const auto* engine = dynamic_cast<const FBAL::SQLException*>(&error);
    return engine ? engine->EngineCode() : 0;
}

}  // namespace

std::string serverAttachFailure(const DatabaseLocation& location, const std::exception& error) {
    const std::string& server = location.serverName();
    const std::string detail = engineDetail(error);
    switch (engineCode(error)) {
        case kNetworkError:
            return "无法连接数据库服务器 " + server +
                   "：服务器没有应答。请确认服务器已开机、Firebird 服务已启动，"
                   "地址和端口正确，网络畅通。\n（" +
                   detail + "）";
        case kConnectRejected:
            return "无法连接数据库服务器 " + server +
                   "：对方拒绝了连接，那里可能不是 Firebird "
                   "服务器，或版本不符。请确认地址和端口。\n（" +
                   detail + "）";
        case kLoginRefused:
            return "数据库服务器拒绝登录（用户名或密码错误）：" + server + "，用户 " +
                   location.user + "。请检查程序目录下 qz.conf 中的 user 和 password。";
        case kNoSuchFile:
            return "数据库服务器 " + server + " 上打不开数据库 " + location.path +
                   "：文件不存在或服务器无权访问。\n（" + detail + "）";
        case kNoPermission:
            return "数据库服务器 " + server + " 不允许用户 " + location.user + " 打开数据库 " +
                   location.path + "。\n（" + detail + "）";
        default:
            return "数据库服务器 " + server + " 拒绝打开数据库 " + location.path + "：\n" + detail;
    }
}
