/*
 * Builds a throwaway PostgreSQL cluster in a fresh temporary folder, owned by the current user or,
 * when run as root, by uid and gid 65534. The constructor runs initdb, picks a free loopback port
 * and starts postgres; start and stop can then restart the same cluster on the same port.
 * Readiness is checked over the Unix socket in the cluster folder, while tests connect by TCP with
 * the password. The destructor ends the server and removes the whole folder.
 */
#include "support/pg_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vendaro::testing {

namespace fs = std::filesystem;

namespace {

// Programs are run from this fixed folder; PATH is not searched.
const char* kBin = "/usr/lib/postgresql/15/bin/";
const char* kUser = "vendaro";
const char* kPassword = "zkouska-heslo";

// Binds port 0 so the kernel picks a free port, reads it back and closes the socket before
// postgres binds it.
int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(s);
    return ntohs(a.sin_port);
}

// Runs the program as the server's user with its output to `log`; returns its pid.
pid_t Spawn(const std::vector<std::string>& args, uid_t uid, gid_t gid, const fs::path& log) {
    // argv is built before fork so the child only makes system calls before exec.
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::setpgid(0, 0);
        // Only a root parent drops its groups, gid and uid to the cluster's owner; a failed step
        // ends the child with 126, a failed exec with 127.
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(126);
        }
        if (::chdir("/") != 0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit codes pass through; death by a signal reads as 128.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

PgServer::PgServer() {
    std::string templ = (fs::temp_directory_path() / "vendaro-pg-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root_ = templ;
    uid_ = ::getuid();
    gid_ = ::getgid();
    if (uid_ == 0) {
        // PostgreSQL never runs as root: the cluster belongs to nobody.
        uid_ = 65534;
        gid_ = 65534;
    }
    // The owner gets full access after the chown below; group and others may only list and enter
    // the folder.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    if (::chown(root_.c_str(), uid_, gid_) != 0) {
        throw std::runtime_error("chown of the cluster folder failed");
    }
    {
        std::ofstream pw(root_ / "heslo");
        pw << kPassword << '\n';
    }
    if (::chown((root_ / "heslo").c_str(), uid_, gid_) != 0) {
        throw std::runtime_error("chown of the password file failed");
    }
    // Local socket connections are trusted and TCP ones need the password, so the readiness ping
    // needs no password while settings() connects with one.
    const int code = Wait(Spawn({std::string(kBin) + "initdb", "-D", (root_ / "data").string(), "-U", kUser,
                                 "--pwfile", (root_ / "heslo").string(), "--auth-local=trust",
                                 "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8", "--no-sync"},
                                uid_, gid_, root_ / "initdb.log"));
    if (code != 0) {
        throw std::runtime_error("initdb failed:\n" + log());
    }
    port_ = FreePort();
    start();
}

// SIGQUIT makes postgres shut down at once, with no clean checkpoint.
PgServer::~PgServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGQUIT);
        Wait(pid_);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void PgServer::start() {
    if (pid_ > 0) {
        return;
    }
    // -k puts the Unix socket in the cluster folder, which waitUntilReady passes as its host.
    pid_ = Spawn({std::string(kBin) + "postgres", "-D", (root_ / "data").string(), "-p",
                  std::to_string(port_), "-k", root_.string(), "-c", "listen_addresses=127.0.0.1", "-c",
                  "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off"},
                 uid_, gid_, root_ / "postgres.log");
    waitUntilReady();
}

void PgServer::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGINT);  // fast shutdown: sessions are ended
    Wait(pid_);
    // Clearing the pid lets start run the server again.
    pid_ = -1;
}

void PgServer::waitUntilReady() {
    const std::string port = std::to_string(port_);
    const char* keys[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    const char* values[] = {root_.c_str(), port.c_str(), "postgres", kUser, "2", nullptr};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Pings once every 20 ms; a child that has already exited is reaped here and reported with its
    // logs rather than waited out for the full minute.
    while (PQpingParams(keys, values, 0) != PQPING_OK) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("postgres ended at start:\n" + log());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("postgres did not answer:\n" + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string PgServer::log() const {
    std::ostringstream out;
    for (const char* name : {"initdb.log", "postgres.log"}) {
        std::ifstream in(root_ / name);
        out << in.rdbuf();
    }
    return out.str();
}

shopdb::ConnectionSettings PgServer::settings(const std::string& database) const {
    return {"127.0.0.1", port_, database, kUser, kPassword};
}

shopdb::ConnectionSettings PgServer::createDatabase(const std::string& name) const {
    shopdb::PgConnection c(settings("postgres"));
    // A name of the test's own; identifiers cannot be bound parameters.
    c.exec("CREATE DATABASE \"" + name + "\"");
    return settings(name);
}

}  // namespace vendaro::testing
