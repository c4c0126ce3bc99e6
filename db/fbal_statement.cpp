/*
 * Wraps one engine DSQL statement handle together with its described result row (out_) and
 * parameter row (in_). Prepare allocates the handle once, describes both rows, clears every
 * parameter mark and records the statement type. Set and SetNull fill parameters, Execute runs
 * them in the current transaction, and Fetch then walks the cursor or hands back the single row of
 * a procedure. The Get methods convert the current row through the helpers of fbal_value. Close
 * drops the handle, and the next Prepare allocates a new one.
 */
#include "db/fbal_statement.h"

#include <algorithm>
#include <vector>

#include "db/fbal_blob.h"
#include "db/fbal_client.h"
#include "db/fbal_exception.h"
#include "db/fbal_parameter_block.h"
#include "db/fbal_row.h"
#include "db/fbal_value.h"

namespace FBAL {
namespace {

// Enough for the widest table of the program, so one prepare describes it.
constexpr int kInitialColumns = 40;
// Initial parameter slots; a statement with more parameters is described a second time after
// growing.
constexpr int kInitialParameters = 8;

// Flags track the statement's state: prepared_ from a successful Prepare, cursorOpen_ while a
// select cursor is open, exhausted_ once the cursor has reported its end, pendingRow_ while a
// procedure's row waits for Fetch.
class StatementImpl : public Counted<IStatement> {
  public:
    StatementImpl(Database db, Transaction tr)
        : db_(std::move(db)), tr_(std::move(tr)), out_(kInitialColumns), in_(kInitialParameters) {}
    ~StatementImpl() override { Close(); }

    // A failing step leaves prepared_ false, so Execute and parameter access refuse to run until a
    // later Prepare succeeds.
    void Prepare(const std::string& sql) override {
        requireReady("Statement::Prepare");
        // A prepare on a handle whose cursor is still open would fail, so the cursor is closed
        // first.
        closeCursor();
        prepared_ = false;
        allocate();
        ISC_STATUS_ARRAY status;
        out_.clear();
        gds().isc_dsql_prepare(status, tr_->Handle(), &handle_, 0, sql.c_str(),
                               static_cast<unsigned short>(db_->Dialect()), out_.descriptor());
        ThrowOnError(status, "Statement::Prepare", "isc_dsql_prepare failed");
        // When the statement has more columns than out_ holds, out_ is grown and described again,
        // so one prepare covers any width.
        if (out_.needsMore()) {
            out_.grow();
            describe(out_, gds().isc_dsql_describe, "isc_dsql_describe failed");
        }
        out_.bind();
        describe(in_, gds().isc_dsql_describe_bind, "isc_dsql_describe_bind failed");
        if (in_.needsMore()) {
            in_.grow();
            describe(in_, gds().isc_dsql_describe_bind, "isc_dsql_describe_bind failed");
        }
        in_.bind();
        // Every parameter is marked unset again, so Execute refuses to run until each one of the
        // new statement has been given a value or NULL.
        parameterSet_.assign(static_cast<size_t>(in_.count()), false);
        parameterText_.assign(static_cast<size_t>(in_.count()), std::string());
        type_ = statementType();
        prepared_ = true;
    }

    void UseTransaction(const Transaction& tr) override {
        closeCursor();
        tr_ = tr;
    }

    void Execute(const std::string& sql) override {
        if (!sql.empty()) Prepare(sql);
        Execute();
    }

    // The marks stay set after a run, so one Set per parameter serves any number of later
    // executes.
    void Execute() override {
        if (!prepared_)
            throw LogicException("Statement::Execute", "No statement has been prepared.");
        if (std::find(parameterSet_.begin(), parameterSet_.end(), false) != parameterSet_.end())
            throw LogicException("Statement::Execute", "All parameters must be specified.");
        requireReady("Statement::Execute");
        closeCursor();
        XSQLDA* in = in_.count() > 0 ? in_.descriptor() : nullptr;
        ISC_STATUS_ARRAY status;
        // A procedure with outputs returns its single row straight into out_ through
        // isc_dsql_execute2, with no cursor, and pendingRow_ lets the next Fetch report it.
        if (type_ == isc_info_sql_stmt_exec_procedure && out_.count() > 0) {
            gds().isc_dsql_execute2(status, tr_->Handle(), &handle_, SQLDA_VERSION1, in,
                                    out_.descriptor());
            ThrowOnError(status, "Statement::Execute", "isc_dsql_execute2 failed");
            pendingRow_ = true;
            return;
        }
        gds().isc_dsql_execute(status, tr_->Handle(), &handle_, SQLDA_VERSION1, in);
        ThrowOnError(status, "Statement::Execute", "isc_dsql_execute failed");
        // Only select statements open a cursor; other statements leave Fetch with nothing to read.
        cursorOpen_ =
            type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
        exhausted_ = false;
    }

    bool Fetch() override {
        if (pendingRow_) {
            pendingRow_ = false;
            return true;
        }
        if (exhausted_) return false;
        if (!cursorOpen_)
            throw LogicException("Statement::Fetch",
                                 "No statement has been executed or no result set available.");
        ISC_STATUS_ARRAY status;
        const ISC_STATUS code =
            gds().isc_dsql_fetch(status, &handle_, SQLDA_VERSION1, out_.descriptor());
        // Status 100 means the cursor has no more rows; the cursor is closed, and exhausted_ makes
        // further calls answer false without reaching the engine.
        if (code == 100) {
            closeCursor();
            exhausted_ = true;
            return false;
        }
        ThrowOnError(status, "Statement::Fetch", "isc_dsql_fetch failed");
        return true;
    }

    // Frees the statement; never throws, so a committed call stays a success.
    void Close() override {
        if (handle_ != 0) {
            ISC_STATUS_ARRAY status;
            // DSQL_drop releases the handle itself, and zeroing handle_ makes the next allocate()
            // request a new one.
            gds().isc_dsql_free_statement(status, &handle_, DSQL_drop);
            handle_ = 0;
        }
        prepared_ = cursorOpen_ = exhausted_ = pendingRow_ = false;
    }

    void Set(int column, const std::string& value) override {
        XSQLVAR& var = parameter(column, "Statement::Set");
        const size_t index = static_cast<size_t>(column - 1);
        // The low bit of sqltype is the nullable flag, so it is masked off before the type is
        // compared.
        if ((var.sqltype & ~1) == SQL_BLOB) {
            // A BLOB parameter receives the id of a newly written BLOB, copied into the slot the
            // describe gave it.
            const ISC_QUAD id = WriteBlob(db_->Handle(), tr_->Handle(), value);
            std::copy_n(reinterpret_cast<const char*>(&id), sizeof id, var.sqldata);
        } else {
            if (value.size() > 32767) throw WrongType("Statement::Set", "Value too long.");
            // The engine converts a text parameter to the parameter's own type.
            parameterText_[index] = value;
            // The text is stored in parameterText_, whose element outlives the call and stays
            // where sqldata points until the next Set, SetNull or Prepare of this column. Adding 1
            // to sqltype marks the slot nullable, so the engine reads sqlind.
            var.sqltype = SQL_TEXT | 1;
            var.sqllen = static_cast<ISC_SHORT>(value.size());
            var.sqldata = parameterText_[index].data();
        }
        *var.sqlind = 0;
        parameterSet_[index] = true;
    }

    void SetNull(int column) override {
        XSQLVAR& var = parameter(column, "Statement::SetNull");
        const size_t index = static_cast<size_t>(column - 1);
        parameterText_[index].clear();
        // A NULL still needs a valid type and buffer, so it is sent as empty nullable text with
        // sqlind -1.
        var.sqltype = SQL_TEXT | 1;
        var.sqllen = 0;
        var.sqldata = parameterText_[index].data();
        *var.sqlind = -1;
        parameterSet_[index] = true;
    }

    bool IsNull(int column) override { return IsNullValue(result(column, "Statement::IsNull")); }

    bool Get(int column, double& value) override {
        return read(column, [&](const XSQLVAR& var) { value = DoubleValue(var); });
    }
    bool Get(int column, int& value) override {
        return read(column, [&](const XSQLVAR& var) { value = IntegerValue(var); });
    }
    bool Get(int column, Date& value) override {
        return read(column, [&](const XSQLVAR& var) { value = DateValue(var); });
    }
    bool Get(int column, std::string& value) override {
        return read(column, [&](const XSQLVAR& var) {
            if ((var.sqltype & ~1) == SQL_BLOB)
                value = ReadBlob(db_->Handle(), tr_->Handle(),
                                 *reinterpret_cast<ISC_QUAD*>(var.sqldata));
            else
                value = TextValue(var);
        });
    }

    std::string ColumnName(int column) override {
        const XSQLVAR& var = result(column, "Statement::ColumnName");
        return std::string(var.sqlname, static_cast<size_t>(var.sqlname_length));
    }
    int ColumnType(int column) override {
        return ColumnTypeNumber(result(column, "Statement::ColumnType"));
    }
    int ColumnScale(int column) override {
        return ScaleOf(result(column, "Statement::ColumnScale"));
    }
    int Columns() override { return prepared_ ? out_.count() : 0; }

    // Answers 0 before any prepare. The answer holds an isc_info_sql_records cluster with one
    // count per kind of change; insert, update and delete counts are summed and select counts are
    // ignored, so an update of 3 rows gives 3.
    long long AffectedRows() override {
        if (!prepared_) return 0;
        const ISC_SCHAR items[] = {isc_info_sql_records, isc_info_end};
        ISC_SCHAR answer[64];
        ISC_STATUS_ARRAY status;
        gds().isc_dsql_sql_info(status, &handle_, sizeof items, items, sizeof answer, answer);
        ThrowOnError(status, "Statement::AffectedRows", "isc_dsql_sql_info failed");
        InfoReader info(answer, sizeof answer);
        if (!info.next() || info.item() != isc_info_sql_records) return 0;
        long long rows = 0;
        InfoReader counts = info.contents();
        while (counts.next()) {
            const int item = counts.item();
            if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
                item == isc_info_req_delete_count)
                rows += static_cast<unsigned>(counts.integer());
        }
        return rows;
    }

  private:
    // Checked in order, so the message names the first missing piece: database, connection,
    // transaction, then started transaction.
    void requireReady(const char* context) {
        if (!db_) throw LogicException(context, "An IDatabase must be attached.");
        if (!db_->Connected()) throw LogicException(context, "IDatabase must be connected.");
        if (!tr_) throw LogicException(context, "An ITransaction must be attached.");
        if (!tr_->Started()) throw LogicException(context, "ITransaction must be started.");
    }

    // Keeps an existing handle, so re-preparing reuses the same engine statement.
    void allocate() {
        if (handle_ != 0) return;
        ISC_STATUS_ARRAY status;
        gds().isc_dsql_allocate_statement(status, db_->Handle(), &handle_);
        ThrowOnError(status, "Statement::Prepare", "isc_dsql_allocate_statement failed");
    }

    template <class Describe>
    void describe(SqlRow& row, Describe call, const char* message) {
        ISC_STATUS_ARRAY status;
        call(status, &handle_, SQLDA_VERSION1, row.descriptor());
        ThrowOnError(status, "Statement::Prepare", message);
    }

    // Answers 0 when the engine's reply does not start with the statement-type item, so the type
    // matches neither select nor procedure.
    int statementType() {
        const ISC_SCHAR items[] = {isc_info_sql_stmt_type};
        ISC_SCHAR answer[16];
        ISC_STATUS_ARRAY status;
        gds().isc_dsql_sql_info(status, &handle_, sizeof items, items, sizeof answer, answer);
        ThrowOnError(status, "Statement::Prepare", "isc_dsql_sql_info failed");
        InfoReader info(answer, sizeof answer);
        return info.next() && info.item() == isc_info_sql_stmt_type ? info.integer() : 0;
    }

    // DSQL_close ends only the cursor and keeps the prepared statement. The status is not checked.
    void closeCursor() {
        if (!cursorOpen_) return;
        ISC_STATUS_ARRAY status;
        gds().isc_dsql_free_statement(status, &handle_, DSQL_close);
        cursorOpen_ = false;
    }

    XSQLVAR& result(int column, const char* context) {
        // Columns() is 0 before Prepare, so any column index then throws out of range.
        if (column < 1 || column > Columns())
            throw LogicException(context, "Variable index out of range.");
        return out_.var(column - 1);
    }

    XSQLVAR& parameter(int column, const char* context) {
        if (!prepared_) throw LogicException(context, "No statement has been prepared.");
        if (column < 1 || column > in_.count())
            throw LogicException(context, "Parameter index out of range.");
        return in_.var(column - 1);
    }

    template <class Convert>
    bool read(int column, Convert convert) {
        const XSQLVAR& var = result(column, "Statement::Get");
        if (IsNullValue(var)) return true;
        convert(var);
        return false;
    }

    Database db_;
    Transaction tr_;
    isc_stmt_handle handle_ = 0;
    SqlRow out_;
    SqlRow in_;
    std::vector<bool> parameterSet_;
    std::vector<std::string> parameterText_;
    int type_ = 0;
    bool prepared_ = false;
    bool cursorOpen_ = false;
    bool exhausted_ = false;
    bool pendingRow_ = false;
};

}  // namespace

Statement StatementFactory(const Database& db, const Transaction& tr) {
    return Statement(new StatementImpl(db, tr));
}

}  // namespace FBAL
