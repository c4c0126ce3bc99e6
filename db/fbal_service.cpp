/*
 * Drives the engine's service manager: attach, start one task, then read the task's text output
 * until it ends. ServiceImpl holds the service handle, the output lines of the last task, and
 * whether any of those lines reported an error. Each task method builds a request block and hands
 * it to start, which clears the previous output. Wait then polls queryLine, which parses each
 * answer into an Answer. Every task method and Wait throw LogicException unless Connect has
 * succeeded.
 */
#include "db/fbal_service.h"

#include "db/fbal_client.h"
#include "db/fbal_exception.h"
#include "db/fbal_parameter_block.h"

namespace FBAL {
namespace {

// Timeout sent with each query. A query that gets no line within it returns with
// isc_info_svc_timeout, and Wait simply asks again.
constexpr int kQueryTimeoutSeconds = 1;

// A task counts as failed when any output line contains ERROR:, even though the service call
// itself succeeded.
bool isErrorLine(const std::string& line) {
    return line.find("ERROR:") != std::string::npos;
}

class ServiceImpl : public Counted<IService> {
  public:
    ServiceImpl(std::string server, std::string user, std::string password)
        : server_(std::move(server)), user_(std::move(user)), password_(std::move(password)) {}
    ~ServiceImpl() override {
        try {
            Disconnect();
        } catch (const Exception&) {
            // A destructor must not throw; the engine drops the attachment with the handle.
        }
    }

    // Without a server the local service manager is used; otherwise the name is HOST:service_mgr.
    void Connect() override {
        if (Connected()) return;
        if (user_.empty()) throw LogicException("Service::Connect", "Unspecified user name.");
        ParameterBlock spb(isc_spb_version);
        spb.addTag(isc_spb_current_version);
        spb.addText(isc_spb_user_name, user_);
        spb.addText(isc_spb_password, password_);
        const std::string name = server_.empty() ? "service_mgr" : server_ + ":service_mgr";
        ISC_STATUS_ARRAY status;
        gds().isc_service_attach(status, 0, name.c_str(), &handle_, spb.length(), spb.data());
        ThrowOnError(status, "Service::Connect", "isc_service_attach failed");
    }

    // Unlike the database, the handle is cleared before the error check, so after a failed detach
    // the service counts as disconnected.
    void Disconnect() override {
        if (!Connected()) return;
        ISC_STATUS_ARRAY status;
        gds().isc_service_detach(status, &handle_);
        handle_ = 0;
        ThrowOnError(status, "Service::Disconnect", "isc_service_detach failed");
    }

    // isc_spb_options is sent only when a flag needs it, and verbose output is requested with a
    // bare tag.
    void Backup(const std::string& database, const std::string& backupFile, int flags) override {
        requireConnected("Service::Backup");
        ParameterBlock request;
        request.addTag(isc_action_svc_backup);
        request.addLongText(isc_spb_dbname, database);
        request.addLongText(isc_spb_bkp_file, backupFile);
        if (flags & brVerbose) request.addTag(isc_spb_verbose);
        if (flags & brNoGarbageCollect)
            request.addLongInteger(isc_spb_options, isc_spb_bkp_no_garbage_collect);
        start(request, "Service::Backup");
    }

    void Restore(const std::string& backupFile, const std::string& database, int pageSize,
                 int flags) override {
        requireConnected("Service::Restore");
        ParameterBlock request;
        request.addTag(isc_action_svc_restore);
        request.addLongText(isc_spb_bkp_file, backupFile);
        request.addLongText(isc_spb_dbname, database);
        if (flags & brVerbose) request.addTag(isc_spb_verbose);
        // A page size of 0 or less leaves the choice to the engine. Without brReplace, the request
        // asks for a create rather than a replace.
        if (pageSize > 0) request.addLongInteger(isc_spb_res_page_size, pageSize);
        request.addLongInteger(isc_spb_options,
                               (flags & brReplace) ? isc_spb_res_replace : isc_spb_res_create);
        start(request, "Service::Restore");
    }

    void ShutdownWhenUnused(const std::string& database) override {
        requireConnected("Service::Shutdown");
        ParameterBlock request;
        request.addTag(isc_action_svc_properties);
        request.addLongText(isc_spb_dbname, database);
        request.addByte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full);
        // Waiting 0 seconds for the attachments to end: any attachment refuses the shutdown.
        request.addLongInteger(isc_spb_prp_attachments_shutdown, 0);
        start(request, "Service::Shutdown");
    }

    void BringOnline(const std::string& database) override {
        requireConnected("Service::Online");
        ParameterBlock request;
        request.addTag(isc_action_svc_properties);
        request.addLongText(isc_spb_dbname, database);
        request.addByte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
        start(request, "Service::Online");
    }

    // Returns false when a query itself fails, and that failure's text is then the last output
    // line. Otherwise it returns !failed_ once the task ends. Empty lines from a timeout or from
    // data not ready only mean ask again, so this blocks for as long as the task runs.
    bool Wait() override {
        requireConnected("Service::Wait");
        for (;;) {
            const Answer answer = queryLine();
            if (answer.failed) return false;
            if (!answer.line.empty()) {
                output_.push_back(answer.line);
                failed_ = failed_ || isErrorLine(answer.line);
                continue;
            }
            // An empty line only ends the task when the query did not merely time out.
            if (!answer.timedOut && !answer.notReady) return !failed_;
        }
    }

    bool Connected() const override { return handle_ != 0; }
    const std::vector<std::string>& Output() const override { return output_; }

  private:
    struct Answer {
        std::string line;
        bool timedOut = false;
        bool notReady = false;
        bool failed = false;
    };

    void requireConnected(const char* context) const {
        if (!Connected()) throw LogicException(context, "Service is not connected.");
    }

    // Resets the output and the error flag for the new task, so the previous task's lines are gone
    // once another task starts.
    void start(const ParameterBlock& request, const char* context) {
        output_.clear();
        failed_ = false;
        ISC_STATUS_ARRAY status;
        gds().isc_service_start(status, &handle_, nullptr,
                                static_cast<unsigned short>(request.length()), request.data());
        ThrowOnError(status, context, "isc_service_start failed");
    }

    // Each query asks for a single line with a timeout. An engine failure is recorded as output
    // rather than thrown, so Wait can report it through its return value.
    Answer queryLine() {
        ParameterBlock send;
        send.addLongInteger(isc_info_svc_timeout, kQueryTimeoutSeconds);
        const char items[] = {isc_info_svc_line};
        char buffer[4096];
        ISC_STATUS_ARRAY status;
        Answer answer;
        gds().isc_service_query(status, &handle_, nullptr,
                                static_cast<unsigned short>(send.length()), send.data(),
                                sizeof items, items, sizeof buffer, buffer);
        if (Failed(status)) {
            output_.push_back(
                SQLException("Service::Wait", "isc_service_query failed", status).FullText());
            answer.failed = true;
            return answer;
        }
        parseAnswer(buffer, sizeof buffer, answer);
        return answer;
    }

    // Each line item is a tag, a two-byte length and the text; the mask keeps lengths above 32767
    // positive despite littleEndian's sign extension. Timeout and not-ready are bare tags.
    // Truncation or an unknown tag ends the parse, and whatever was read so far is kept.
    static void parseAnswer(const char* buffer, size_t size, Answer& answer) {
        const char* p = buffer;
        const char* end = buffer + size;
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_svc_line && p + 2 <= end) {
                const int length = littleEndian(p, 2) & 0xffff;
                p += 2;
                if (p + length > end) break;
                answer.line.assign(p, static_cast<size_t>(length));
                p += length;
            } else if (item == isc_info_svc_timeout) {
                answer.timedOut = true;
            } else if (item == isc_info_data_not_ready) {
                answer.notReady = true;
            } else if (item == isc_info_truncated) {
                break;
            } else {
                break;
            }
        }
    }

    std::string server_, user_, password_;
    isc_svc_handle handle_ = 0;
    std::vector<std::string> output_;
    bool failed_ = false;
};

}  // namespace

// Loads the client library first, so its absence is reported before any service object exists.
Service ServiceFactory(const std::string& server, const std::string& user,
                       const std::string& password) {
    gds();
    return Service(new ServiceImpl(server, user, password));
}

}  // namespace FBAL
