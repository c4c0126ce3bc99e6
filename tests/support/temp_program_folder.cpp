#include "tests/support/temp_program_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "db/credentials.h"
#include "db/delivered_database.h"
#include "db/fbal_database.h"
#include "db/sql_tools.h"

namespace {

std::string makeTemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qz-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    return pattern;
}

// The delivered database is made once per test program and copied for every folder:
// a copy of a detached file is a complete database and much quicker than a new one.
class DeliveredTemplate {
  public:
    DeliveredTemplate() : folder_(makeTemporaryFolder()) {
        createDeliveredDatabase(file());
        // Test files need no protection against a power cut; every commit is then quicker.
        FBAL::SetForcedWrites(file(), kDatabaseUser, kDatabasePassword, false);
    }
    ~DeliveredTemplate() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string file() const { return folder_ + "/template.fdb"; }

  private:
    std::string folder_;
};

const DeliveredTemplate& deliveredTemplate() {
    static const DeliveredTemplate instance;
    return instance;
}

}  // namespace

TempProgramFolder::TempProgramFolder() : path_(makeTemporaryFolder()) {
    std::filesystem::copy_file(deliveredTemplate().file(), path_ + "/qz.fdb");
}

TempProgramFolder::~TempProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::unique_ptr<SQLTools> TempProgramFolder::openSession() const {
    return std::make_unique<SQLTools>(path_);
}
