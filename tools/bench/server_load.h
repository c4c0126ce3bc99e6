#pragma once
// The program on a Firebird server on the same machine (QZ_TEST_SERVER and the other lines
// of tools/fbserver.sh env): a line save there beside the same save on the embedded file,
// then clients adding and querying at once, every acknowledged line checked afterwards.
#include <string>

#include "tools/bench/ledger_generator.h"

struct ServerBenchSettings {
    int runs = 50;     // line saves timed on each side
    int clients = 8;   // programs attached at once in the load
    int seconds = 60;  // how long the load runs
};

// Copies the generated ledger of `folder` (detached) to the server's folder and measures
// on both. False, with a message, when no server is configured.
bool runServerBench(const std::string& folder, const GeneratedLedger& ledger,
                    const ServerBenchSettings& settings);
