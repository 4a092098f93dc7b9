/*
 * Runs a Python SMTP sink as a child process on a free loopback port and reads back what it
 * stored. The constructor turns the options into command-line flags and polls until the port
 * accepts connections. The sink writes each message into a numbered subdirectory of a temporary
 * directory. messageCount() counts those subdirectories, and message() parses one from its
 * envelope, raw, header and structure files plus a body file per part. The destructor stops the
 * child and deletes the directory.
 */
#include "local_smtp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/test_support.h"

// The current environment is handed to spawned children, so they see variables set earlier with
// setenv.
extern char** environ;

namespace vendaro::testing {

namespace fs = std::filesystem;

namespace {

// Throws rather than returning -1, so callers never use a failed descriptor.
int Socket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    return fd;
}

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port and address are stored in network byte order; INADDR_LOOPBACK is 127.0.0.1.
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool Accepts(int port) {
    const int fd = Socket();
    sockaddr_in a = Loopback(port);
    // A successful connect means the server is listening; the probe socket is closed either way.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// argv points into the strings in args, so args must outlive the spawn call. argv[0] is used as a
// path, since posix_spawn does not search PATH.
pid_t Spawn(const std::vector<std::string>& args, bool quiet = false) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // When quiet is set, the child's stdout and stderr go to /dev/null.
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    return pid;
}

// getline drops a trailing empty field, so "a\tb\t" gives two fields; callers pad the result.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) {
        out.push_back(field);
    }
    return out;
}

}  // namespace

int FreeLocalPort() {
    const int fd = Socket();
    // Port 0 asks the kernel for any free port, which getsockname reads back. Closing the socket
    // releases the port for the caller to bind.
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

LocalSmtpServer::LocalSmtpServer(SmtpServerOptions options) {
    // mkdtemp replaces the Xs in place and creates the directory.
    char templ[] = "/tmp/vendaro-smtp-XXXXXX";
    if (mkdtemp(templ) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    out_ = templ;
    port_ = FreeLocalPort();
    // Debian's interpreter: the one first on PATH may lack the python3-aiosmtpd package.
    std::vector<std::string> args = {"/usr/bin/python3",
                                     std::string(VENDARO_TEST_FIXTURES) + "/mail/smtp_sink.py",
                                     "--port",
                                     std::to_string(port_),
                                     "--out",
                                     out_.string()};
    for (const auto& r : options.refuse) {
        // Each refused address becomes its own --refuse flag.
        args.insert(args.end(), {"--refuse", r});
    }
    if (!options.login.empty()) {
        // Login and password are joined as login:password for --auth; TLS flags need both the
        // certificate and key paths.
        args.insert(args.end(), {"--auth", options.login + ":" + options.password});
    }
    if (!options.certFile.empty()) {
        args.insert(args.end(), {"--tls", options.certFile.string(), options.keyFile.string()});
    }
    pid_ = Spawn(args);
    // Polls up to 1500 times, 10 ms apart (about 15 seconds), stopping early if the child exits or
    // the port accepts.
    for (int i = 0; i < 1500; ++i) {
        int status = 0;
        // With WNOHANG, waitpid returns the pid only if the child has already ended, meaning the
        // script failed before listening.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the SMTP test server ended at start");
        }
        if (Accepts(port_)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout, the child is killed and reaped before throwing.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("the SMTP test server did not start");
}

LocalSmtpServer::~LocalSmtpServer() {
    if (pid_ > 0) {
        // SIGTERM followed by a blocking wait means no zombie remains and the sink has stopped
        // before its directory is removed.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // The error_code overload keeps remove_all from throwing inside a destructor.
    std::error_code ec;
    fs::remove_all(out_, ec);
}

int LocalSmtpServer::messageCount() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(out_)) {
        // Names starting with a dot are not counted as messages.
        if (e.path().filename().string().front() != '.') {
            ++n;
        }
    }
    return n;
}

ReceivedMail LocalSmtpServer::message(int n) const {
    char name[16];
    // Message directories are zero-padded to four digits; for example, n = 3 reads 0003.
    std::snprintf(name, sizeof name, "%04d", n);
    const fs::path dir = out_ / name;
    if (!fs::is_directory(dir)) {
        throw std::runtime_error("no message " + std::string(name));
    }
    ReceivedMail m;
    std::ifstream env(dir / "envelope.txt");
    for (std::string line; std::getline(env, line);) {
        const std::string key = line.substr(0, line.find(' '));
        // A line with no space is all key, and its value is empty.
        const std::string value = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        if (key == "from") {
            m.mailFrom = value;
        } else if (key == "to") {
            // Each "to" line adds one envelope recipient, in file order.
            m.rcptTo.push_back(value);
        } else if (key == "auth") {
            m.authLogin = value;
        } else if (key == "tls") {
            m.tls = value == "1";
        }
    }
    m.raw = ReadAll(dir / "raw.eml");
    std::ifstream headers(dir / "headers.txt");
    for (std::string line; std::getline(headers, line);) {
        // Each header line is split at the first ": ". emplace keeps the first value of a repeated
        // name.
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            m.headers.emplace(line.substr(0, colon), line.substr(colon + 2));
        }
    }
    std::ifstream structure(dir / "structure.txt");
    for (std::string line; std::getline(structure, line);) {
        auto f = Split(line, '\t');
        // Each line has seven tab-separated fields: part index, depth, type, charset, encoding,
        // disposition and file name. Padding to seven keeps trailing empty fields readable after
        // Split.
        f.resize(7);
        ReceivedPart p;
        p.depth = std::stoi(f[1]);
        p.type = f[2];
        p.charset = f[3];
        p.encoding = f[4];
        p.disposition = f[5];
        p.fileName = f[6];
        const fs::path body = dir / ("part-" + f[0]);
        // A part without a body file keeps an empty body.
        if (fs::exists(body)) {
            p.body = ReadAll(body);
        }
        m.parts.push_back(std::move(p));
    }
    return m;
}

std::string ReceivedMail::header(const std::string& name) const {
    const auto it = headers.find(name);
    // A missing header reads as empty, so callers cannot tell an absent header from an empty one.
    return it == headers.end() ? std::string() : it->second;
}

std::vector<const ReceivedPart*> ReceivedMail::leaves() const {
    std::vector<const ReceivedPart*> out;
    for (const auto& p : parts) {
        // A prefix test: types starting with multipart/ are containers and are skipped.
        if (p.type.rfind("multipart/", 0) != 0) {
            out.push_back(&p);
        }
    }
    return out;
}

std::string ReceivedMail::shape() const {
    std::string out;
    for (const auto& p : parts) {
        // Adds two spaces per level; for example, depth 1 text/plain gives "  text/plain\n".
        out += std::string(static_cast<std::size_t>(p.depth) * 2, ' ') + p.type + "\n";
    }
    return out;
}

TestCertificate MakeSelfSignedCertificate(const fs::path& dir, const std::string& subjectAltNames) {
    TestCertificate c{dir / "server.crt", dir / "server.key"};
    // Creates an EC P-256 key without a passphrase and a self-signed certificate valid for two
    // days, with openssl's output silenced.
    const pid_t pid =
        Spawn({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
               "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=Vendaro test", "-addext",
               "subjectAltName=" + subjectAltNames, "-keyout", c.key.string(), "-out", c.cert.string()},
              true);
    int status = 0;
    waitpid(pid, &status, 0);
    // Success requires a normal exit with status 0 and the certificate file present.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(c.cert)) {
        throw std::runtime_error("openssl could not make a test certificate");
    }
    return c;
}

}  // namespace vendaro::testing
