/*
 * Tests the engine's service connection for backup and restore. A backup of the folder's database
 * is restored to a new file, and that file takes the place of qz.fdb; the row added before the
 * backup is still there. A restore from a missing backup must fail, either when started or when
 * waited on, and must leave no output file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "db/fbal.h"
#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Returns a service that is already connected, because the tests call Backup and Restore on it
// directly.
FBAL::Service connectedService() {
    FBAL::Service service = FBAL::ServiceFactory("", "SYSDBA", "tulmarisk");
    service->Connect();
    return service;
}

}  // namespace

TEST(FbalService, BackupAndRestoreRoundTripTheRows) {
    TempProgramFolder folder;
    const std::string backup = folder.path() + "/copy.fbk";
    const std::string restored = folder.path() + "/restored.fdb";
    {
        auto session = folder.openSession();
        ASSERT_TRUE(session->executeSql("insert into B_LB9 values ('甲公司')"));
    }
    FBAL::Service service = connectedService();
    service->Backup(folder.path() + "/qz.fdb", backup, FBAL::brVerbose | FBAL::brNoGarbageCollect);
    EXPECT_TRUE(service->Wait());
    EXPECT_FALSE(service->Output().empty());  // verbose lines were collected
    service->Restore(backup, restored, 16384, FBAL::brReplace);
    EXPECT_TRUE(service->Wait());
    service->Disconnect();

    // Renaming puts the restored file in the place of qz.fdb, so openSession then reads it.
    std::filesystem::rename(restored, folder.path() + "/qz.fdb");
    auto session = folder.openSession();
    EXPECT_EQ(session->queryValue("select lb from B_LB9"), "甲公司");
}

TEST(FbalService, AFailingRunAnswersFalse) {
    TempProgramFolder folder;
    FBAL::Service service = connectedService();
    const std::string missing = folder.path() + "/missing.fbk";
    bool answered = true;
    // Restore may throw at once, or it may start and report failure through Wait; either way
    // answered ends false.
    try {
        service->Restore(missing, folder.path() + "/out.fdb", 0, FBAL::brReplace);
        answered = service->Wait();
    } catch (const FBAL::SQLException&) {
        answered = false;  // refused at the start
    }
    EXPECT_FALSE(answered);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/out.fdb"));
}
