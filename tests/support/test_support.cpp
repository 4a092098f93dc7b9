/*
 * Implements the shared test helpers. TempDir makes a unique folder with mkdtemp and removes it
 * recursively when destroyed. ScriptedOperator takes answers from the front of its queues and logs
 * each confirm and prompt. The file helpers read or write whole files in binary mode, and
 * ReadFixtureLines uses ReadAll on a path below the VENDARO_TEST_FIXTURES folder.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vendaro::testing {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vendaro-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so templ then holds the name of the folder it
    // created.
    if (mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing in a destructor; a failed removal is
    // ignored.
    std::filesystem::remove_all(path_, ec);
}

bool ScriptedOperator::confirm(const std::string& text) {
    log.push_back("confirm: " + text);
    if (confirmAnswers.empty()) {
        return true;
    }
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

std::string ScriptedOperator::prompt(const std::string& /*caption*/, const std::string& label,
                                     const std::string& value) {
    log.push_back("prompt: " + label);
    if (promptAnswers.empty()) {
        // With no scripted answer the pre-filled value comes back unchanged, as if the operator
        // accepted it.
        return value;
    }
    std::string answer = promptAnswers.front();
    promptAnswers.pop_front();
    return answer;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> ReadFixtureLines(const std::string& relative) {
    const std::filesystem::path file = std::filesystem::path(VENDARO_TEST_FIXTURES) / relative;
    std::istringstream in(ReadAll(file));
    // An empty fixture is reported as missing too, because ReadAll gives an empty string for both.
    if (in.str().empty()) {
        throw std::runtime_error("missing fixture " + file.string());
    }
    std::vector<std::string> lines;
    // getline drops each LF and yields no entry after a final LF, so "a\nb\n" gives {"a", "b"}.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
    // Parent folders are made first so that a file can go deep inside a fresh TempDir; trunc
    // replaces any earlier content.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace vendaro::testing
