/*
 * Wraps one database attachment behind the reference-counted IDatabase interface, and adds
 * one-shot helpers that attach, act and detach. DatabaseImpl keeps the connection settings and the
 * handle. Connect builds a parameter block, attaches, then reads the ODS version and the dialect;
 * Disconnect detaches. Every client call goes through gds(), and each status vector is checked by
 * ThrowOnError, which turns an engine error into SQLException. The connected state is nothing but
 * a nonzero handle, so Disconnect and the destructor do nothing on an object that never attached.
 */
#include "db/fbal_database.h"

#include "db/fbal_client.h"
#include "db/fbal_exception.h"
#include "db/fbal_parameter_block.h"

namespace FBAL {
namespace {

// Seconds the client waits for a remote server. It is sent only when a server name is set, because
// a local file needs no network connect.
constexpr int kConnectTimeoutSeconds = 15;

class DatabaseImpl : public Counted<IDatabase> {
  public:
    DatabaseImpl(std::string server, std::string file, std::string user, std::string password,
                 std::string role, std::string charset, std::string params)
        : server_(std::move(server)),
          file_(std::move(file)),
          user_(std::move(user)),
          password_(std::move(password)),
          role_(std::move(role)),
          charset_(std::move(charset)),
          params_(std::move(params)) {}

    // Runs at the last Release. An engine error is swallowed because a destructor must not throw,
    // and the handle is then left as it was.
    ~DatabaseImpl() override {
        try {
            Disconnect();
        } catch (const Exception&) {
            // Nothing sensible is left to do with a handle the engine refuses to detach.
        }
    }

    // Calling Connect while already attached does nothing. If anything fails after the attach, the
    // handle is detached again before the error propagates, so the object is never left half
    // connected.
    void Connect() override {
        if (Connected()) return;
        if (file_.empty()) throw LogicException("Database::Connect", "Unspecified database name.");
        if (user_.empty()) throw LogicException("Database::Connect", "Unspecified user name.");
        ParameterBlock dpb(isc_dpb_version1);
        dpb.addText(isc_dpb_user_name, user_);
        dpb.addText(isc_dpb_password, password_);
        if (!role_.empty()) dpb.addText(isc_dpb_sql_role_name, role_);
        if (!charset_.empty()) dpb.addText(isc_dpb_lc_ctype, charset_);
        // A server that is switched off answers nothing: give up after a while, not minutes.
        if (!server_.empty()) dpb.addInteger(isc_dpb_connect_timeout, kConnectTimeoutSeconds);
        // With a server the engine takes HOST:PATH; for example, server db1 and file /data/a.fdb
        // give db1:/data/a.fdb. Without a server the file name is used as it is.
        const std::string name = server_.empty() ? file_ : server_ + ":" + file_;
        ISC_STATUS_ARRAY status;
        gds().isc_attach_database(status, 0, name.c_str(), &handle_, dpb.length(), dpb.data());
        ThrowOnError(status, "Database::Connect", "isc_attach_database failed");
        try {
            readInfo();
        } catch (...) {
            Disconnect();
            throw;
        }
    }

    // The handle is cleared only after a successful detach. When the engine refuses, the exception
    // leaves the handle set, so Connected stays true and a later Disconnect tries again.
    void Disconnect() override {
        if (!Connected()) return;
        ISC_STATUS_ARRAY status;
        gds().isc_detach_database(status, &handle_);
        ThrowOnError(status, "Database::Disconnect", "isc_detach_database failed");
        handle_ = 0;
    }

    bool Connected() const override { return handle_ != 0; }
    int Dialect() const override { return dialect_; }
    int OdsVersion() const override { return ods_; }
    const std::string& DatabaseName() const override { return file_; }
    isc_db_handle* Handle() override { return &handle_; }

  private:
    // Asks for both items in one call and takes whichever the answer holds. A dialect the engine
    // does not report keeps its default of 3, while a missing ODS version stays 0 and fails the
    // check below.
    void readInfo() {
        const ISC_SCHAR items[] = {isc_info_ods_version, isc_info_db_sql_dialect, isc_info_end};
        ISC_SCHAR answer[64];
        ISC_STATUS_ARRAY status;
        gds().isc_database_info(status, &handle_, sizeof items, items, sizeof answer, answer);
        ThrowOnError(status, "Database::Connect", "isc_database_info failed");
        for (InfoReader info(answer, sizeof answer); info.next();) {
            if (info.item() == isc_info_ods_version) ods_ = info.integer();
            if (info.item() == isc_info_db_sql_dialect) dialect_ = info.integer();
        }
        // Either refusal reaches Connect, which detaches before rethrowing.
        if (ods_ < 10) {
            throw LogicException("Database::Connect", "Unsupported Server : wrong ODS version (" +
                                                          std::to_string(ods_) +
                                                          "), at least '10' required.");
        }
        if (dialect_ != 1 && dialect_ != 3)
            throw LogicException("Database::Connect", "Dialect 1 or 3 required");
    }

    std::string server_, file_, user_, password_, role_, charset_, params_;
    isc_db_handle handle_ = 0;
    int dialect_ = 3;
    int ods_ = 0;
};

}  // namespace

// Returns an unconnected database that holds the one reference. Handle points at a zero handle
// until Connect succeeds.
Database DatabaseFactory(const std::string& server, const std::string& file,
                         const std::string& user, const std::string& password,
                         const std::string& role, const std::string& charset,
                         const std::string& params) {
    gds();  // the library is needed by every later call; report its absence here
    return Database(new DatabaseImpl(server, file, user, password, role, charset, params));
}

// The forced-writes flag travels in the attach parameter block, so attaching with it is the whole
// change, and the attachment is detached at once. Unlike Connect, this adds no server prefix and
// sends no role or character set.
void SetForcedWrites(const std::string& file, const std::string& user, const std::string& password,
                     bool forced) {
    ParameterBlock dpb(isc_dpb_version1);
    dpb.addText(isc_dpb_user_name, user);
    dpb.addText(isc_dpb_password, password);
    dpb.addInteger(isc_dpb_force_write, forced ? 1 : 0);
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    gds().isc_attach_database(status, 0, file.c_str(), &handle, dpb.length(), dpb.data());
    ThrowOnError(status, "Database::SetForcedWrites", "isc_attach_database failed");
    gds().isc_detach_database(status, &handle);
    ThrowOnError(status, "Database::SetForcedWrites", "isc_detach_database failed");
}

void DropDatabase(const std::string& file, const std::string& user, const std::string& password) {
    ParameterBlock dpb(isc_dpb_version1);
    dpb.addText(isc_dpb_user_name, user);
    dpb.addText(isc_dpb_password, password);
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    gds().isc_attach_database(status, 0, file.c_str(), &handle, dpb.length(), dpb.data());
    ThrowOnError(status, "Database::Drop", "isc_attach_database failed");
    gds().isc_drop_database(status, &handle);
    // A failed drop leaves the attachment open. It is detached with a separate status vector, so
    // the error that ThrowOnError reports is the drop's and not the detach's.
    if (status[0] == 1 && status[1]) {
        ISC_STATUS_ARRAY ignored;
        gds().isc_detach_database(ignored, &handle);
    }
    ThrowOnError(status, "Database::Drop", "isc_drop_database failed");
}

// Page size, forced writes, dialect 3 and character set NONE are fixed in the create block, and
// any refusal of pageSize comes back as SQLException. Creating a database also attaches it, hence
// the detach.
void CreateDatabaseFile(const std::string& file, const std::string& user,
                        const std::string& password, int pageSize) {
    ParameterBlock dpb(isc_dpb_version1);
    dpb.addText(isc_dpb_user_name, user);
    dpb.addText(isc_dpb_password, password);
    dpb.addInteger(isc_dpb_page_size, pageSize);
    dpb.addInteger(isc_dpb_force_write, 1);
    dpb.addInteger(isc_dpb_sql_dialect, 3);
    dpb.addText(isc_dpb_set_db_charset, "NONE");
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    gds().isc_create_database(status, 0, file.c_str(), &handle, dpb.length(), dpb.data(), 0);
    ThrowOnError(status, "Database::Create", "isc_create_database failed");
    gds().isc_detach_database(status, &handle);
    ThrowOnError(status, "Database::Create", "isc_detach_database failed");
}

}  // namespace FBAL
