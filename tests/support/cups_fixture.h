#pragma once
// A private CUPS scheduler for tests: cupsd runs in the foreground as a child process with its own
// configuration, spool and local socket in a temporary folder, and the project's capture backend,
// which appends every job to a file. Queues are made with lpadmin against that scheduler. The
// process environment points libcups and the CUPS tools at it (CUPS_SERVER), and HOME at a private
// folder, so the user's default printer (lpoptions) is the test's own. The scheduler is stopped
// when the object goes.
//
// Works as root (the backend then runs as root, as CUPS does for a backend of mode 0700) and as
// an ordinary user.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vendaro::testing {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

class CupsFixture {
  public:
    // Starts the scheduler and waits until it answers; throws std::runtime_error (with the
    // scheduler's log) when it does not.
    CupsFixture();
    ~CupsFixture();
    CupsFixture(const CupsFixture&) = delete;
    CupsFixture& operator=(const CupsFixture&) = delete;

    // What CupsPrinter and CUPS_SERVER take: the scheduler's local socket.
    const std::string& server() const { return socket_; }
    const std::filesystem::path& root() const { return root_; }

    // Runs a CUPS tool (lpadmin, lpstat, cupsdisable, ...) against the scheduler.
    ToolResult run(const std::vector<std::string>& args) const;
    // run() that throws std::runtime_error unless the tool succeeds.
    std::string runOk(const std::vector<std::string>& args) const;

    // A raw queue that captures its jobs; enabled and accepting jobs.
    void addQueue(const std::string& name) const;
    // A queue whose device cannot be written: its first job fails and CUPS stops the queue.
    void addFailingQueue(const std::string& name) const;
    void removeQueue(const std::string& name) const;
    // The queue is stopped (cupsdisable) / refuses new jobs (cupsreject).
    void stopQueue(const std::string& name) const;
    void rejectJobs(const std::string& name) const;
    // Jobs the queue has completed so far, each as the bytes the printer received.
    std::vector<std::string> jobs(const std::string& queue) const;
    // Waits until the queue has completed at least count jobs (bounded; throws on time-out) and
    // returns them.
    std::vector<std::string> waitForJobs(const std::string& queue, std::size_t count) const;
    // Waits (bounded; throws on time-out) until the queue is stopped.
    void waitUntilStopped(const std::string& queue) const;
    // Jobs still waiting in the queue (lpstat -o).
    std::size_t pendingJobs(const std::string& queue) const;
    // The user's default destination as lpstat -d reports it; empty when none.
    std::string userDefault() const;
    // Forgets the user's printer choice (the lpoptions file).
    void clearUserDefault() const;

  private:
    std::filesystem::path captureFile(const std::string& queue) const;
    void writeConfiguration() const;
    void waitUntilReady();
    void stop();

    std::filesystem::path root_;
    std::string socket_;
    pid_t pid_ = -1;
};

}  // namespace vendaro::testing
