#pragma once
// Test certificates for the EET tests, made by tests/fixtures/eet/make_certs.sh into the build
// folder (once per day and script version; parallel test processes share one run). The script's
// header lists the files.
#include <filesystem>
#include <string>

namespace vendaro::testing {

struct EetCerts {
    std::filesystem::path dir;
    std::string password;  // of every .p12 file
    std::string path(const std::string& file) const { return (dir / file).string(); }
    std::string bytes(const std::string& file) const;
};

// Makes the certificates on first use; throws std::runtime_error when the script fails.
const EetCerts& TestCerts();

// Runs cmd with /bin/sh; the exit status, with stdout and stderr in *output when given.
int RunCommand(const std::string& cmd, std::string* output = nullptr);
// The text as one single-quoted shell word.
std::string ShellQuote(const std::string& text);

}  // namespace vendaro::testing
