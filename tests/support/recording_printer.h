#pragma once
// A text printer that keeps every job it was given, for tests of what is printed. Its CUPS
// counterpart is exercised by the printing integration suite.
#include <memory>
#include <string>
#include <vector>

#include "core/receipt/text_printer.h"

namespace vendaro::testing {

class RecordingPrinter final : public TextPrinter {
  public:
    struct Job {
        std::string title;
        std::string printer;  // as asked: empty for the default printer
        std::vector<std::string> lines;
    };

    std::vector<std::string> installed;  // printers() in this order
    std::string defaultName;
    // When not empty, openJob / close throw PrintError with this message.
    std::string openFailure;
    std::string closeFailure;
    std::vector<Job> jobs;  // closed jobs, in order
    struct RawJob {
        std::string title;
        std::string printer;
        std::string bytes;
    };
    std::vector<RawJob> rawJobs;  // raw jobs, in order

    std::vector<std::string> printers() override { return installed; }
    std::string defaultPrinter() override { return defaultName; }
    void setDefaultPrinter(const std::string& name) override {
        for (const auto& p : installed) {
            if (p == name) {
                defaultName = name;
                return;
            }
        }
        throw PrintError("Tiskárna „" + name + "“ není v systému.");
    }
    std::unique_ptr<TextPrintJob> openJob(const std::string& title,
                                          const std::string& printer = {}) override {
        if (!openFailure.empty()) {
            throw PrintError(openFailure);
        }
        return std::make_unique<RecordedJob>(*this, Job{title, printer, {}});
    }

    void printRaw(const std::string& title, std::string_view bytes,
                  const std::string& printer = {}) override {
        if (!openFailure.empty()) {
            throw PrintError(openFailure);
        }
        if (!closeFailure.empty()) {
            throw PrintError(closeFailure);
        }
        rawJobs.push_back({title, printer, std::string(bytes)});
    }

  private:
    class RecordedJob final : public TextPrintJob {
      public:
        RecordedJob(RecordingPrinter& owner, Job job) : owner_(owner), job_(std::move(job)) {}
        void writeLine(std::string_view line) override { job_.lines.emplace_back(line); }
        void close() override {
            if (!owner_.closeFailure.empty()) {
                throw PrintError(owner_.closeFailure);
            }
            owner_.jobs.push_back(job_);
        }

      private:
        RecordingPrinter& owner_;
        Job job_;
    };
};

}  // namespace vendaro::testing
