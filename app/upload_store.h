#pragma once
// Files chosen in the pages' file inputs, kept in a private folder of the system's temporary
// folder while the program runs. The folder carries a lock held for the program's life, so
// that folders left by a program that ended without removing them are known and removed.
#include <string>

class UploadStore {
  public:
    // `tempRoot`: the folder to make the upload folder in ($TMPDIR, else /tmp).
    explicit UploadStore(std::string tempRoot);
    ~UploadStore();  // removes the upload folder
    UploadStore(const UploadStore&) = delete;
    UploadStore& operator=(const UploadStore&) = delete;

    // A new empty file named after `fileName` (the chosen file's name as the browser sent
    // it, any bytes) in a folder of its own; "" when it cannot be made.
    std::string newFile(const std::string& fileName);

    // Upload folders in `tempRoot` that belong to this user and whose program has ended.
    static void removeLeftovers(const std::string& tempRoot);
    static std::string defaultTempRoot();

  private:
    bool makeFolder();

    std::string tempRoot_;
    std::string folder_;
    int lockFile_ = -1;
    unsigned count_ = 0;
};

// The last path component of `name` as a file name whose every character survives the
// program's text conversions (UTF-8 for the file system, GBK inside): bytes that are no
// UTF-8, characters that GBK lacks and control characters become "_".
std::string uploadFileName(const std::string& name);
