/*
 * Produces the EET test certificates by running the fixture shell script, then serves their paths
 * and raw bytes. TestCerts keeps a function-local static that is initialised once by a lambda; C++
 * makes that initialisation thread-safe, and if it throws, the next call tries again. RunCommand
 * runs the command through popen with stderr merged into the captured output and turns the exit
 * status into a plain number. ShellQuote makes paths containing spaces or quotes safe to paste
 * into those commands.
 */
#include "core/eet/signer_certs.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <stdexcept>

#include "support/test_support.h"

namespace vendaro::testing {

std::string EetCerts::bytes(const std::string& file) const {
    return ReadAll(dir / file);
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close the quote, add an
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int RunCommand(const std::string& cmd, std::string* output) {
    // Appending 2>&1 sends the command's stderr into the same pipe, so failure text reaches the
    // caller.
    FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe)
        throw std::runtime_error("popen failed: " + cmd);
    std::array<char, 4096> buf{};
    std::string out;
    std::size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    const int status = pclose(pipe);
    if (output)
        *output = out;
    // A command killed by a signal has no exit code and is reported as -1, which callers treat as
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const EetCerts& TestCerts() {
    // The script runs at most once per process, however many tests call TestCerts.
    static const EetCerts certs = [] {
        EetCerts c;
        c.dir = std::filesystem::path(VENDARO_BINARY_DIR) / "eet-certs" / "certs";
        const std::string script = std::string(VENDARO_TEST_FIXTURES) + "/eet/make_certs.sh";
        std::string out;
        if (RunCommand("/bin/sh " + ShellQuote(script) + " " + ShellQuote(c.dir.string()), &out) != 0)
            throw std::runtime_error("make_certs.sh failed:\n" + out);
        c.password = ReadAll(c.dir / "password.txt");
        return c;
    }();
    return certs;
}

}  // namespace vendaro::testing
