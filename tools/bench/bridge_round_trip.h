#pragma once
// Time of one bridge call through the page server of a running `qz --serve`.
#include <string>

struct BridgeTiming {
    double roundTrip = 0;   // median seconds of one HTTP bridge call
    double directCall = 0;  // median seconds of the same call made in process
};

BridgeTiming measureBridgeRoundTrip(const std::string& qzPath, const std::string& folder, int runs);
