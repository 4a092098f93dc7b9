#pragma once
// Helpers shared by the core tests: a private temporary folder and a scripted operator.
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/operator_seam.h"

namespace vendaro::testing {

// A fresh folder below the system temp folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

  private:
    std::filesystem::path path_;
};

// Answers confirmations and prompts from queues (Yes and the pre-filled value when a queue is
// empty) and records every message it was shown, as "info: ...", "error: ...", "confirm: ..." or
// "prompt: <label>".
class ScriptedOperator : public Operator {
  public:
    std::deque<bool> confirmAnswers;
    std::deque<std::string> promptAnswers;
    std::vector<std::string> log;

    void information(const std::string& text) override { log.push_back("info: " + text); }
    void error(const std::string& text) override { log.push_back("error: " + text); }
    void notice(const std::string& text) override { log.push_back("notice: " + text); }
    bool confirm(const std::string& text) override;
    std::string prompt(const std::string& caption, const std::string& label,
                       const std::string& value) override;
};

std::string ReadAll(const std::filesystem::path& file);
// The lines of a file below tests/fixtures (LF separated, no empty last line).
std::vector<std::string> ReadFixtureLines(const std::string& relative);
void WriteAll(const std::filesystem::path& file, const std::string& bytes);

}  // namespace vendaro::testing
