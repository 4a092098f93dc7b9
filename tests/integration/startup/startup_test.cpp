// The built program as a child process: the command line, a first start on an empty data folder,
// the running state, the orderly end on SIGTERM and SIGINT, and one register per data folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/base/text_file.h"
#include "support/test_support.h"

extern char** environ;

namespace {

using vendaro::SplitLines;
using vendaro::testing::ReadAll;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;
using namespace std::chrono_literals;

// Generous bounds for a sanitizer build on a busy machine; they only stop a hung test.
constexpr auto kPatience = 180s;

class Child {
  public:
    // Starts the program with args; its output goes to files in outDir.
    // The program runs offscreen unless envChanges say otherwise ("NAME=value" sets, "NAME" removes).
    Child(const std::vector<std::string>& args, const std::filesystem::path& outDir,
          std::vector<std::string> envChanges = {}) {
        for (const char* fallback : {"QT_QPA_PLATFORM=offscreen", "TZ=Europe/Prague"}) {
            const std::string name = std::string(fallback).substr(0, std::string(fallback).find('='));
            const bool given =
                std::any_of(envChanges.begin(), envChanges.end(),
                            [&name](const std::string& c) { return c.substr(0, c.find('=')) == name; });
            if (!given)
                envChanges.emplace_back(fallback);
        }
        outFile_ = outDir / "stdout.txt";
        errFile_ = outDir / "stderr.txt";
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            const bool changed =
                std::any_of(envChanges.begin(), envChanges.end(),
                            [&name](const std::string& c) { return c.substr(0, c.find('=')) == name; });
            if (!changed)
                env.push_back(entry);
        }
        for (const std::string& c : envChanges)
            if (c.find('=') != std::string::npos)
                env.push_back(c);  // "NAME" alone removes it

        std::vector<std::string> argv = {VENDARO_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::vector<char*> cargv;
            for (std::string& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            std::vector<char*> cenv;
            for (std::string& e : env) cenv.push_back(e.data());
            cenv.push_back(nullptr);
            ::execve(cargv[0], cargv.data(), cenv.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    // The exit code, or -1 when it did not end in time (it is killed then) or died of a signal.
    int wait() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    bool running() {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    void signal(int number) { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }
    std::string out() const { return ReadAll(outFile_); }
    std::string err() const { return ReadAll(errFile_); }

  private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::filesystem::path outFile_;
    std::filesystem::path errFile_;
};

std::vector<std::string> TraceMessages(const std::filesystem::path& dataDir) {
    std::vector<std::string> messages;
    for (const std::string& line : SplitLines(ReadAll(dataDir / "Logs" / "startup_trace.log")))
        if (line.size() > 24)
            messages.push_back(line.substr(24));
    return messages;
}

// Waits until the trace satisfies done; false when the program ended or time ran out first.
bool WaitForTrace(Child& child, const std::filesystem::path& dataDir,
                  const std::function<bool(const std::vector<std::string>&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done(TraceMessages(dataDir)))
            return true;
        if (!child.running())
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

long Count(const std::vector<std::string>& lines, const std::string& text) {
    return std::count(lines.begin(), lines.end(), text);
}

// Milliseconds of the day of a trace line "dd.mm.yyyy hh:nn:ss.zzz ...".
long MillisecondOfDay(const std::string& line) {
    return ((std::stol(line.substr(11, 2)) * 60 + std::stol(line.substr(14, 2))) * 60 +
            std::stol(line.substr(17, 2))) *
               1000 +
           std::stol(line.substr(20, 3));
}

std::vector<std::string> Without(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) != 0)
            out.push_back(l);
    return out;
}

// The trace from the program entry to RUN: the screen creation lines are shared with the screen
// tests through a fixture file.
std::vector<std::string> StartUpToRun() {
    std::vector<std::string> lines = {"DPR: Application initialized"};
    const auto creation = vendaro::testing::ReadFixtureLines("startup/screen_creation_trace.txt");
    lines.insert(lines.end(), creation.begin(), creation.end());
    const std::vector<std::string> startBranch = {
        "DPR: all forms created; enabling START timer",
        "timer: enter state=START",
        "START: before configuration loader",
        "START: config loaded",
        "START: before showing Form2 to load startup data",
        "Form2.FormShow: entered",
        "Form2.FormShow: resized",
        "Form2.FormShow: category file scan done",
        "Form2.FormShow: before selected category refresh",
        "Form2.FormShow: settings loaded",
        "START: Form2 startup data loaded",
        "START: before account load",
        "START: account loaded",
        "START: first category loaded",
        "START: smtp config read",
        "START: before showing main form",
        "START: main form shown",
        "START: splash hidden",
        "START: state switched to RUN",
    };
    lines.insert(lines.end(), startBranch.begin(), startBranch.end());
    return lines;
}

// --help and --version print and end before anything else: no data folder, no display needed.
// Without a display the platform plug-in would abort the program if it made an application.
class CommandLineTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(CommandLineTest, PrintsAndExitsWithoutAWindow) {
    TempDir dir;
    const auto data = dir / "nevznikne";
    Child child({GetParam().first, "--data-dir", data.string()}, dir.path(),
                {"QT_QPA_PLATFORM=xcb", "DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(child.wait(), 0) << child.err();
    EXPECT_NE(child.out().find(GetParam().second), std::string::npos) << child.out();
    EXPECT_FALSE(std::filesystem::exists(data));
}

INSTANTIATE_TEST_SUITE_P(Options, CommandLineTest,
                         ::testing::Values(std::make_pair("--help", "Použití: vendaro"),
                                           std::make_pair("-h", "--data-dir SLOŽKA"),
                                           std::make_pair("--version", "Vendaro 1.35\n")),
                         [](const auto& p) {
                             return std::string(p.param.first).substr(p.param.first[1] == '-' ? 2 : 1);
                         });

TEST(CommandLine, RefusesAnUnknownOptionAndAMissingFolder) {
    TempDir dir;
    Child unknown({"--data-dir", dir.path().string(), "--bogus"}, dir.path());
    EXPECT_EQ(unknown.wait(), 2);
    EXPECT_NE(unknown.err().find("neznámá volba: --bogus"), std::string::npos) << unknown.err();

    Child missing({"--data-dir"}, dir.path());
    EXPECT_EQ(missing.wait(), 2);
    EXPECT_NE(missing.err().find("--data-dir"), std::string::npos) << missing.err();
}

TEST(DataFolder, AFolderThatCannotBeMadeEndsWithCodeOne) {
    TempDir dir;
    WriteAll(dir / "soubor", "not a folder");
    Child child({"--data-dir", (dir / "soubor" / "obchod").string()}, dir.path());
    EXPECT_EQ(child.wait(), 1);
    EXPECT_NE(child.err().find("datová složka"), std::string::npos) << child.err();
}

class OrderlyEndTest : public ::testing::TestWithParam<int> {};

TEST_P(OrderlyEndTest, StartsOnAnEmptyFolderRunsAndEndsSavingTheLastReceipt) {
    TempDir dir;
    const auto data = dir / "obchod";
    std::filesystem::create_directory(data);
    WriteAll(data / "Kasomat.cfg", "[Global]\r\nSMTPServer=mail.example.cz\r\nSMTPPort=25\r\n");
    const std::string receipt = "Firma, s.r.o.\r\nÚčtenka č. 57\r\nCELKEM K ÚHRADĚ: 12,5Kč\r\n";
    WriteAll(data / "LastReceipt.txt", receipt);

    Child child({"--data-dir", data.string()}, dir.path());
    ASSERT_TRUE(WaitForTrace(child, data, [](const auto& lines) {
        return Count(lines, "timer: enter state=RUN") >= 3;
    })) << child.err();

    for (const char* folder : {"SkladoveKarty", "Kategorie", "Archiv", "SlideShow", "Logs"})
        EXPECT_TRUE(std::filesystem::is_directory(data / folder)) << folder;

    child.signal(GetParam());
    EXPECT_EQ(child.wait(), 0) << child.err();

    const auto lines = TraceMessages(data);
    // Start-up in its order; the configuration load's own lines are checked where it is made. The
    // update check ends on its own thread, so its one line may fall anywhere after start-up.
    EXPECT_EQ(Count(lines, "Update check: no update server set, no check"), 1);
    const auto steps = Without(Without(lines, "Config:"), "Update check:");
    const std::vector<std::string> startUpToRun = StartUpToRun();
    ASSERT_GE(steps.size(), startUpToRun.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + static_cast<long>(startUpToRun.size())),
              startUpToRun);
    // Then only the running ticks, and the end.
    const std::vector<std::string> rest(steps.begin() + static_cast<long>(startUpToRun.size()), steps.end());
    ASSERT_GE(rest.size(), 5u);
    for (std::size_t i = 0; i + 2 < rest.size(); ++i) EXPECT_EQ(rest[i], "timer: enter state=RUN") << i;
    EXPECT_EQ(rest[rest.size() - 2], "timer: enter state=KONEC");
    EXPECT_EQ(rest.back(), "timer: enter state=HALT");

    // Running ticks come once a second, not faster.
    std::vector<long> runTimes;
    for (const std::string& line : SplitLines(ReadAll(data / "Logs" / "startup_trace.log")))
        if (line.size() > 24 && line.substr(24) == "timer: enter state=RUN")
            runTimes.push_back(MillisecondOfDay(line));
    for (std::size_t i = 1; i < runTimes.size(); ++i) {
        if (runTimes[i] > runTimes[i - 1]) {  // not across midnight
            EXPECT_GE(runTimes[i] - runTimes[i - 1], 900) << i;
        }
    }

    EXPECT_EQ(ReadAll(data / "LastReceipt.txt"), receipt);
    for (const auto& entry : std::filesystem::directory_iterator(data / "Logs"))
        EXPECT_EQ(entry.path().filename().string().find("_errors.log"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Signals, OrderlyEndTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// A first start asks with a modal window: the set-up of a new shop on an empty folder, the SMTP
// server on a folder without one. A SIGTERM then closes it unanswered, lets start-up finish and
// ends the register the orderly way without saving any configuration.
struct FirstQuestion {
    const char* name;
    const char* config;  // Kasomat.cfg before the start; nullptr for none
    const char* shown;   // the trace line written as the question comes
};

class FirstStartTest : public ::testing::TestWithParam<FirstQuestion> {};

TEST_P(FirstStartTest, SigtermWhileTheFirstQuestionIsOpenStillEndsInOrder) {
    const FirstQuestion& q = GetParam();
    TempDir dir;
    const auto data = dir / "prvni";
    if (q.config != nullptr)
        WriteAll(data / "Kasomat.cfg", q.config);
    Child child({"--data-dir", data.string()}, dir.path());
    ASSERT_TRUE(WaitForTrace(child, data, [&q](const auto& lines) { return Count(lines, q.shown) == 1; }))
        << child.err();
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait(), 0) << child.err();

    const auto lines = TraceMessages(data);
    const auto at = [&lines](const char* text) { return std::find(lines.begin(), lines.end(), text); };
    ASSERT_NE(at("START: state switched to RUN"), lines.end());
    EXPECT_LT(at("START: state switched to RUN"), at("timer: enter state=KONEC"));
    EXPECT_EQ(lines.back(), "timer: enter state=HALT");
    if (q.config == nullptr)
        EXPECT_FALSE(std::filesystem::exists(data / "Kasomat.cfg"));
    else
        EXPECT_EQ(ReadAll(data / "Kasomat.cfg"), q.config);
    EXPECT_TRUE(std::filesystem::exists(data / "LastReceipt.txt"));
    for (const char* folder : {"SkladoveKarty", "Kategorie", "Archiv", "SlideShow"})
        EXPECT_TRUE(std::filesystem::is_directory(data / folder)) << folder;
}

INSTANTIATE_TEST_SUITE_P(
    FirstStart, FirstStartTest,
    ::testing::Values(FirstQuestion{"SetUpOfANewShop", nullptr, "START: no Kasomat.cfg; first-run set-up"},
                      FirstQuestion{"SmtpQuestion", "[Global]\r\nSMTPServer=localhost\r\n",
                                    "START: smtp config read"}),
    [](const ::testing::TestParamInfo<FirstQuestion>& p) { return p.param.name; });

// Every entry below a folder with its bytes and modification time.
std::map<std::string, std::string> FolderState(const std::filesystem::path& dir) {
    std::map<std::string, std::string> state;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        std::string value =
            std::to_string(std::filesystem::last_write_time(e.path()).time_since_epoch().count());
        if (e.is_regular_file())
            value += " " + ReadAll(e.path());
        state[std::filesystem::relative(e.path(), dir).string()] = value;
    }
    return state;
}

// A second register on a folder in use ends at once with its message, before it writes anything;
// a register killed with SIGKILL leaves no lock behind.
TEST(SingleInstance, ASecondStartEndsWithAMessageAndChangesNothingAndAKilledRunLeavesNoLock) {
    TempDir dir;
    const auto data = dir / "obchod";
    std::filesystem::create_directory(data);
    WriteAll(data / "Kasomat.cfg", "[Global]\r\nSMTPServer=mail.example.cz\r\n");
    const auto out = [&dir](const char* name) {
        std::filesystem::create_directory(dir / name);
        return dir / name;
    };

    Child first({"--data-dir", data.string()}, out("prvni"));
    ASSERT_TRUE(WaitForTrace(first, data, [](const auto& lines) {
        return Count(lines, "timer: enter state=RUN") >= 1;
    })) << first.err();
    // Frozen, the first register writes nothing while the second runs, but keeps its lock.
    first.signal(SIGSTOP);
    const auto before = FolderState(data);

    Child second({"--data-dir", data.string()}, out("druha"));
    EXPECT_EQ(second.wait(), 3) << second.err();
    EXPECT_NE(second.err().find("Pokladna Vendaro už běží nad datovou složkou " + data.string() +
                                " (proces " + std::to_string(first.pid()) + ")."),
              std::string::npos)
        << second.err();
    EXPECT_EQ(FolderState(data), before);

    first.signal(SIGCONT);
    first.signal(SIGKILL);
    EXPECT_EQ(first.wait(), -1);

    Child third({"--data-dir", data.string()}, out("treti"));
    ASSERT_TRUE(WaitForTrace(third, data, [](const auto& lines) {
        return Count(lines, "START: state switched to RUN") == 2;
    })) << third.err();
    third.signal(SIGTERM);
    EXPECT_EQ(third.wait(), 0) << third.err();
}

}  // namespace
