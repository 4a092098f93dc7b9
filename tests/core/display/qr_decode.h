#pragma once
// Reading back a QR picture the way a customer's phone would: with an independent decoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/eet_test_server.h"

namespace vendaro::testing {

// The bytes zbar reads from the picture (raw bytes, no charset guess). Its standard error (a note
// that it found no D-Bus) stays out of the result.
inline std::string DecodeQr(const std::filesystem::path& png) {
    const auto r =
        eet::RunTool({"sh", "-c", "exec zbarimg --quiet --raw -Sbinary \"$0\" 2>/dev/null", png.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string text = r.output;
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace vendaro::testing
