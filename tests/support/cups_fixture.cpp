/*
 * Runs a private cupsd as a child process inside a fresh temporary folder and drives it with the
 * CUPS command-line tools. The constructor builds the folder tree, installs the capture backend
 * and writes both configuration files. It then points CUPS_SERVER, CUPS_SERVERROOT and HOME at the
 * fixture, spawns cupsd and polls until lpstat answers. Any failure stops the child and removes
 * the folder before rethrowing. Later operations each spawn a tool through run(), whose output
 * goes to one shared file under tmp, so calls on one fixture must not overlap. Completed jobs are
 * read back from the capture file and its .jobs index.
 */
#include "support/cups_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawnp so every child inherits the current environment, including the
// CUPS_SERVER, CUPS_SERVERROOT and HOME that the constructor sets.
extern char** environ;

namespace vendaro::testing {

namespace fs = std::filesystem;

namespace {

// Upper bounds of the waits for the scheduler: generous, since a loaded CI machine is slow, and
// only ever reached when something is broken.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kJobLimit = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(20);

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, which the
// error messages and jobs() accept.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncates before writing, and throws when the stream has failed after the write.
void Spit(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the returned path is
// unique and already exists.
fs::path MakeTempDir(const char* prefix) {
    std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return templ;
}

// One HOME for the whole test process: libcups reads HOME once per thread, so a later fixture
// must find its user options in the same place.
const fs::path& PrivateHome() {
    // The destructor runs at static destruction when the process ends, so the folder outlives
    // every fixture; removal errors are ignored.
    struct Home {
        fs::path path = MakeTempDir("vendaro-cups-home-");
        ~Home() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static Home home;
    return home.path;
}

// argv borrows the strings of args, so args must stay alive during the call. stdin reads /dev/null
// and stdout truncates outputFile. The dup2 comes after the open so that stderr lands in the same
// file. The caller must reap the returned pid.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& outputFile) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    return pid;
}

// A successful connect shows that cupsd has bound and is listening on the socket. The path is cut
// to sun_path minus one byte so the zeroed last byte stays a terminator.
bool CanConnect(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Falls back to the numeric id when the group database has no entry, e.g. "1234".
std::string GroupName(gid_t gid) {
    const group* g = getgrgid(gid);
    return g != nullptr ? g->gr_name : std::to_string(gid);
}

}  // namespace

// root_ is made in the initializer list, so the catch below can always remove it.
CupsFixture::CupsFixture() : root_(MakeTempDir("vendaro-cups-")) {
    socket_ = (root_ / "cups.sock").string();
    try {
        for (const char* sub :
             {"serverbin/backend", "spool", "cache", "state", "log", "tmp", "ppd", "capture"}) {
            fs::create_directories(root_ / sub);
        }
        // Filters and daemon helpers come from the system installation, while backends come only
        // from the private folder.
        fs::create_directory_symlink("/usr/lib/cups/filter", root_ / "serverbin/filter");
        fs::create_directory_symlink("/usr/lib/cups/daemon", root_ / "serverbin/daemon");
        // As root CUPS runs a backend of mode 0700 as root and any other as the unprivileged
        // user; as root the capture folder stays private, so the backend must run as root.
        const fs::path backend = root_ / "serverbin/backend/capture";
        fs::copy_file(fs::path(VENDARO_TEST_FIXTURES) / "cups/capture", backend);
        // Mode 0700 as root, 0755 otherwise; see the comment above.
        fs::permissions(backend, geteuid() == 0
                                     ? fs::perms::owner_all
                                     : fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
        writeConfiguration();

        // Set before cupsd is spawned so that the scheduler and every later tool inherit them; the
        // 1 overwrites any earlier value.
        setenv("CUPS_SERVER", socket_.c_str(), 1);
        setenv("CUPS_SERVERROOT", root_.c_str(), 1);
        setenv("HOME", PrivateHome().c_str(), 1);
        // Removed so that a default destination from the caller's environment does not take
        // precedence over the scheduler and the private lpoptions.
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        clearUserDefault();

        // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and can be waited for.
        // -c and -s name the two files written above.
        pid_ = Spawn({"cupsd", "-f", "-c", (root_ / "cupsd.conf").string(), "-s",
                      (root_ / "cups-files.conf").string()},
                     root_ / "cupsd.out");
        waitUntilReady();
    } catch (...) {
        // Also reached when Spawn threw; stop() returns at once then, because pid_ is still -1.
        stop();
        std::error_code ec;
        fs::remove_all(root_, ec);
        throw;
    }
}

CupsFixture::~CupsFixture() {
    stop();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// Every path cupsd uses lies under root_. As root the scheduler drops to lp; otherwise SystemGroup
// is the caller's own effective group, looked up by name.
void CupsFixture::writeConfiguration() const {
    const std::string r = root_.string();
    std::string files = "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nServerBin " + r + "/serverbin\n" +
                        "CacheDir " + r + "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\n" +
                        "AccessLog " + r + "/log/access_log\nErrorLog " + r + "/log/error_log\n" +
                        "PageLog " + r + "/log/page_log\nPrintcap " + r + "/printcap\nFileDevice No\n";
    if (geteuid() == 0) {
        files += "User lp\nGroup lp\nSystemGroup root\n";
    } else {
        files += "SystemGroup " + GroupName(getegid()) + "\n";
    }
    Spit(root_ / "cups-files.conf", files);
    // Only this test reaches the socket, so every operation is open to it without authentication.
    Spit(root_ / "cupsd.conf",
         "LogLevel info\nListen " + socket_ +
             "\nBrowsing No\nWebInterface No\nDefaultAuthType None\nErrorPolicy stop-printer\n"
             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
             "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
             "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
             "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
}

// Each pass first reaps cupsd if it has exited. It then tries the cheap socket connect before
// spawning lpstat -r, which exits 0 once the scheduler answers. The loop throws after kStartLimit.
void CupsFixture::waitUntilReady() {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped, so pid_ is cleared and stop() will not signal a pid
            // that may be reused.
            pid_ = -1;
            throw std::runtime_error("cupsd ended at start:\n" + Slurp(root_ / "cupsd.out") +
                                     Slurp(root_ / "log/error_log"));
        }
        if (CanConnect(socket_) && run({"lpstat", "-r"}).exitCode == 0) {
            return;
        }
        std::this_thread::sleep_for(kPoll);
    }
    throw std::runtime_error("cupsd did not answer:\n" + Slurp(root_ / "log/error_log"));
}

// Sends SIGTERM and polls for up to 10 s, then sends SIGKILL and waits blocking. Clearing pid_
// makes a second call, such as the destructor after a failed start, do nothing.
void CupsFixture::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    pid_ = -1;
}

// Blocks until the tool ends. exitCode is -1 when the tool was killed by a signal. Each call
// truncates and rereads the same tmp/tool.out.
ToolResult CupsFixture::run(const std::vector<std::string>& args) const {
    const fs::path out = root_ / "tmp" / "tool.out";
    const pid_t pid = Spawn(args, out);
    int status = 0;
    waitpid(pid, &status, 0);
    ToolResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = Slurp(out);
    return result;
}

// The message lists the command with a space after each argument, e.g. "lpadmin -x q failed: ...".
std::string CupsFixture::runOk(const std::vector<std::string>& args) const {
    ToolResult result = run(args);
    if (result.exitCode != 0) {
        std::string cmd;
        for (const auto& a : args) {
            cmd += a + ' ';
        }
        throw std::runtime_error(cmd + "failed: " + result.output);
    }
    return result.output;
}

fs::path CupsFixture::captureFile(const std::string& queue) const {
    return root_ / "capture" / queue;
}

// The device URI is "capture:" followed by the absolute capture path; -E enables the queue and
// makes it accept jobs.
void CupsFixture::addQueue(const std::string& name) const {
    runOk({"lpadmin", "-p", name, "-E", "-v", "capture:" + captureFile(name).string()});
}

void CupsFixture::addFailingQueue(const std::string& name) const {
    // The folder is never created, so the backend cannot write. ErrorPolicy stop-printer in
    // cupsd.conf then makes CUPS disable the queue.
    runOk({"lpadmin", "-p", name, "-E", "-v", "capture:" + (root_ / "no-such-folder" / name).string()});
}

// Polls lpstat -p until its output contains "disabled", and throws with the error log after
// kJobLimit.
void CupsFixture::waitUntilStopped(const std::string& queue) const {
    const auto deadline = std::chrono::steady_clock::now() + kJobLimit;
    while (run({"lpstat", "-p", queue}).output.find("disabled") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("queue " + queue + " was not stopped:\n" +
                                     Slurp(root_ / "log/error_log"));
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void CupsFixture::removeQueue(const std::string& name) const {
    runOk({"lpadmin", "-x", name});
}

void CupsFixture::stopQueue(const std::string& name) const {
    runOk({"cupsdisable", name});
}

void CupsFixture::rejectJobs(const std::string& name) const {
    runOk({"cupsreject", name});
}

// The "<capture>.jobs" index holds pairs of id and byte size in order; each size takes the next
// bytes of the capture file. E.g. index "1 10 2 5" with 15 captured bytes gives bytes 0–9 and
// 10–14. A size that reaches past the captured bytes stops the loop, so a job still being written
// is left out. Missing files give an empty vector.
std::vector<std::string> CupsFixture::jobs(const std::string& queue) const {
    const fs::path file = captureFile(queue);
    std::istringstream index(Slurp(file.string() + ".jobs"));
    const std::string bytes = Slurp(file);
    std::vector<std::string> result;
    std::size_t offset = 0;
    std::string id;
    std::size_t size = 0;
    while (index >> id >> size) {
        if (offset + size > bytes.size()) {
            break;
        }
        result.push_back(bytes.substr(offset, size));
        offset += size;
    }
    return result;
}

// Returns as soon as at least count jobs exist, so the result may hold more than count.
std::vector<std::string> CupsFixture::waitForJobs(const std::string& queue, std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + kJobLimit;
    for (;;) {
        auto done = jobs(queue);
        if (done.size() >= count) {
            return done;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("queue " + queue + " completed " + std::to_string(done.size()) + " of " +
                                     std::to_string(count) + " jobs:\n" + Slurp(root_ / "log/error_log"));
        }
        std::this_thread::sleep_for(kPoll);
    }
}

// Counts newline characters: lpstat -o prints one line per waiting job, and empty output gives 0.
std::size_t CupsFixture::pendingJobs(const std::string& queue) const {
    const std::string out = runOk({"lpstat", "-o", queue});
    std::size_t lines = 0;
    for (char c : out) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

// Takes everything after the marker and trims trailing newlines and spaces, e.g. "system default
// destination: Office\n" gives "Office". Output without the marker, such as when no default is
// set, gives an empty string.
std::string CupsFixture::userDefault() const {
    const ToolResult result = run({"lpstat", "-d"});
    const std::string marker = "system default destination: ";
    const auto pos = result.output.find(marker);
    if (pos == std::string::npos) {
        return {};
    }
    std::string name = result.output.substr(pos + marker.size());
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

// Removes HOME/.cups/lpoptions under the private HOME; the error from an absent file is ignored.
void CupsFixture::clearUserDefault() const {
    std::error_code ec;
    fs::remove(PrivateHome() / ".cups" / "lpoptions", ec);
}

}  // namespace vendaro::testing
