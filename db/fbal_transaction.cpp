#include "db/fbal_transaction.h"

#include "db/fbal_client.h"
#include "db/fbal_exception.h"
#include "db/fbal_parameter_block.h"

namespace FBAL {
namespace {

// Version, access, snapshot isolation, waiting for locks.
ParameterBlock transactionBlock(TAM access) {
    ParameterBlock tpb(isc_tpb_version3);
    tpb.addTag(access == amRead ? isc_tpb_read : isc_tpb_write);
    tpb.addTag(isc_tpb_concurrency);
    tpb.addTag(isc_tpb_wait);
    return tpb;
}

class TransactionImpl : public Counted<ITransaction> {
  public:
    TransactionImpl(Database db, ParameterBlock tpb) : db_(std::move(db)), tpb_(std::move(tpb)) {}

    ~TransactionImpl() override {
        if (!Started()) return;
        ISC_STATUS_ARRAY status;
        gds().isc_rollback_transaction(status, &handle_);  // never leave it open
    }

    void Start() override {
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

Transaction TransactionFactory(const Database& db, TAM access) {
    return Transaction(new TransactionImpl(db, transactionBlock(access)));
}

}  // namespace FBAL
