/*
 * Builds a transaction parameter block from the access mode, isolation and lock resolution, and
 * wraps one engine transaction over a single attached database. Start needs a connected database
 * and does nothing when already started. Commit and CommitRetain need a started transaction.
 * Rollback and destruction act only on a started one, and destruction rolls back whatever is still
 * open.
 */
#include "db/fbal_transaction.h"

#include "db/fbal_client.h"
#include "db/fbal_exception.h"
#include "db/fbal_parameter_block.h"

namespace FBAL {
namespace {

// Both read-committed levels share one item; transactionBlock tells them apart by the
// record-version tag it adds next.
char isolationItem(TIL isolation) {
    switch (isolation) {
        case ilConsistency:
            return isc_tpb_consistency;
        case ilReadDirty:
        case ilReadCommitted:
            return isc_tpb_read_committed;
        case ilConcurrency:
        default:
            return isc_tpb_concurrency;
    }
}

// Version, access, isolation, lock resolution (with its time-out).
ParameterBlock transactionBlock(TAM access, TIL isolation, TLR lockResolution,
                                int lockTimeoutSeconds) {
    ParameterBlock tpb(isc_tpb_version3);
    tpb.addTag(access == amRead ? isc_tpb_read : isc_tpb_write);
    tpb.addTag(isolationItem(isolation));
    if (isolation == ilReadDirty) tpb.addTag(isc_tpb_rec_version);
    if (isolation == ilReadCommitted) tpb.addTag(isc_tpb_no_rec_version);
    tpb.addTag(lockResolution == lrNoWait ? isc_tpb_nowait : isc_tpb_wait);
    // The time-out is written only for a waiting transaction with a positive value; otherwise a
    // waiting transaction waits with no limit.
    if (lockResolution == lrWait && lockTimeoutSeconds > 0)
        tpb.addInteger(isc_tpb_lock_timeout, lockTimeoutSeconds);
    return tpb;
}

class TransactionImpl : public Counted<ITransaction> {
  public:
    TransactionImpl(Database db, ParameterBlock tpb) : db_(std::move(db)), tpb_(std::move(tpb)) {}

    ~TransactionImpl() override {
        if (!Started()) return;
        ISC_STATUS_ARRAY status;
        // The status is ignored because a destructor must not throw.
        gds().isc_rollback_transaction(status, &handle_);  // never leave it open
    }

    void Start() override {
        // A second Start on a running transaction is a no-op and does not open another one.
        if (Started()) return;
        if (!db_) throw LogicException("Transaction::Start", "No Database is attached.");
        if (!db_->Connected())
            throw LogicException("Transaction::Start",
                                 "All attached Database should have been connected.");
        ISC_STATUS_ARRAY status;
        gds().isc_start_transaction(status, &handle_, 1, db_->Handle(),
                                    static_cast<int>(tpb_.length()), tpb_.data());
        ThrowOnError(status, "Transaction::Start", "isc_start_transaction failed");
    }

    void Commit() override {
        requireStarted("Transaction::Commit");
        ISC_STATUS_ARRAY status;
        // On success the engine zeroes handle_, so Started() turns false and a later Start opens a
        // new transaction.
        gds().isc_commit_transaction(status, &handle_);
        ThrowOnError(status, "Transaction::Commit", "isc_commit_transaction failed");
    }

    void Rollback() override {
        if (!Started()) return;
        ISC_STATUS_ARRAY status;
        gds().isc_rollback_transaction(status, &handle_);
        ThrowOnError(status, "Transaction::Rollback", "isc_rollback_transaction failed");
    }

    void CommitRetain() override {
        requireStarted("Transaction::CommitRetain");
        ISC_STATUS_ARRAY status;
        // The handle stays valid after a retaining commit, so Started() stays true and the
        // statements of the transaction remain usable.
        gds().isc_commit_retaining(status, &handle_);
        ThrowOnError(status, "Transaction::CommitRetain", "isc_commit_retaining failed");
    }

    bool Started() const override { return handle_ != 0; }
    isc_tr_handle* Handle() override { return &handle_; }

  private:
    void requireStarted(const char* context) const {
        if (!Started()) throw LogicException(context, "Transaction is not started.");
    }

    Database db_;
    ParameterBlock tpb_;
    isc_tr_handle handle_ = 0;
};

}  // namespace

Transaction TransactionFactory(const Database& db, TAM access, TIL isolation, TLR lockResolution,
                               int lockTimeoutSeconds) {
    return Transaction(new TransactionImpl(
        db, transactionBlock(access, isolation, lockResolution, lockTimeoutSeconds)));
}

}  // namespace FBAL
