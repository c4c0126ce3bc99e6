// Transaction options as the engine sees them: what a reader sees of a later commit, how
// a lock conflict is met, read-only access; attachment with a character set and a role.
#include <gtest/gtest.h>

#include <string>

#include "db/credentials.h"
#include "db/fbal.h"
#include "tests/support/temp_program_folder.h"

namespace {

class FbalTransaction : public ::testing::Test {
  protected:
    FBAL::Database attach(const std::string& role = "", const std::string& charset = "") {
        FBAL::Database db = FBAL::DatabaseFactory("", folder.path() + "/qz.fdb", kDatabaseUser,
                                                  kDatabasePassword, role, charset);
        db->Connect();
        return db;
    }
    static void run(const FBAL::Database& db, const FBAL::Transaction& tr, const std::string& sql) {
        FBAL::Statement st = FBAL::StatementFactory(db, tr);
        st->Execute(sql);
        st->Close();
    }
    static std::string count(const FBAL::Database& db, const FBAL::Transaction& tr) {
        FBAL::Statement st = FBAL::StatementFactory(db, tr);
        st->Execute("select count(*) from B_LB9");
        st->Fetch();
        std::string value;
        st->Get(1, value);
        st->Close();
        return value;
    }

    TempProgramFolder folder;
};

}  // namespace

TEST_F(FbalTransaction, IsolationDecidesWhatAReaderSeesOfALaterCommit) {
    FBAL::Database db = attach();
    struct Case {
        FBAL::TIL isolation;
        int seesLaterCommit;
    };
    const Case cases[] = {
        {FBAL::ilConcurrency, 0}, {FBAL::ilReadDirty, 1}, {FBAL::ilReadCommitted, 1}};
    int n = 0;
    for (const Case& c : cases) {
        FBAL::Transaction reader = FBAL::TransactionFactory(db, FBAL::amRead, c.isolation);
        reader->Start();
        EXPECT_EQ(count(db, reader), std::to_string(n)) << c.isolation;

        FBAL::Transaction writer = FBAL::TransactionFactory(db);
        writer->Start();
        run(db, writer, "insert into B_LB9 values ('p" + std::to_string(n++) + "')");
        writer->Commit();

        EXPECT_EQ(count(db, reader), std::to_string(n - 1 + c.seesLaterCommit)) << c.isolation;
        reader->Commit();
    }

    // A consistency reader keeps the table it read to itself: a writer that does not wait
    // is refused.
    FBAL::Transaction reader = FBAL::TransactionFactory(db, FBAL::amRead, FBAL::ilConsistency);
    reader->Start();
    count(db, reader);
    FBAL::Transaction writer =
        FBAL::TransactionFactory(db, FBAL::amWrite, FBAL::ilConcurrency, FBAL::lrNoWait);
    writer->Start();
    EXPECT_THROW(run(db, writer, "insert into B_LB9 values ('late')"), FBAL::SQLException);
    writer->Rollback();
    reader->Commit();
}

TEST_F(FbalTransaction, NoWaitMeetsALockConflictAtOnceAndReadOnlyRefusesWrites) {
    FBAL::Database db = attach();
    FBAL::Transaction first = FBAL::TransactionFactory(db);
    first->Start();
    run(db, first, "update ACL set password='x' where username='qz'");

    FBAL::Transaction second =
        FBAL::TransactionFactory(db, FBAL::amWrite, FBAL::ilConcurrency, FBAL::lrNoWait);
    second->Start();
    EXPECT_THROW(run(db, second, "update ACL set password='y' where username='qz'"),
                 FBAL::SQLException);
    second->Rollback();
    first->Rollback();

    FBAL::Transaction readOnly = FBAL::TransactionFactory(db, FBAL::amRead);
    readOnly->Start();
    EXPECT_THROW(run(db, readOnly, "insert into B_LB9 values ('x')"), FBAL::SQLException);
    readOnly->Rollback();
}

TEST_F(FbalTransaction, AttachmentWithACharacterSetAndARole) {
    // The engine accepts a named character set and a role in the parameter block; an
    // unknown character set is refused at attachment.
    EXPECT_NO_THROW(attach("ANYROLE", "NONE"));
    EXPECT_THROW(attach("", "NO_SUCH_CHARSET"), FBAL::SQLException);
}
