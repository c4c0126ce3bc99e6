// qz-mkdb PATH: creates the delivered database at PATH; refuses an existing file.
#include <exception>
#include <iostream>

#include "db/delivered_database.h"
#include "db/fbal_exception.h"
#include "db/gbk.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qz-mkdb PATH   (creates a new database file at PATH)\n";
        return 2;
    }
    const std::string path = argv[1];
    try {
        createDeliveredDatabase(path);
    } catch (const FBAL::Exception& error) {
        std::cerr << "qz-mkdb: cannot create " << path << ":\n" << gbkToUtf8(error.FullText());
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "qz-mkdb: cannot create " << path << ": " << error.what() << "\n";
        return 1;
    }
    std::cout << "qz-mkdb: created " << path << "\n";
    return 0;
}
