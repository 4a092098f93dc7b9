/*
 * Backs up a data folder into a gzip-compressed tar archive and restores such an archive into an
 * empty folder. A backup repeats Settle, which rescans the folder and rereads every file that is
 * new or has changed since its copy, until a pass finds nothing to do. WriteArchive then streams
 * the manifest and those in-memory copies through TarWriter into a hidden temporary file beside
 * the target, which is flushed and renamed over the target. A restore first reads and checks the
 * whole archive with ReadArchive. It then creates each file exclusively, rewrites folder paths in
 * the journal and the settings, and empties the folder again if any write fails.
 */
#include "core/app/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "core/app/instance_lock.h"
#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/config/config_file.h"
#include "core/ledger/archive.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

// tar's unit: every header takes one block, and every member's data is padded to whole blocks.
constexpr std::size_t kBlock = 512;
constexpr const char* kLogsFolder = "Logs";

// Set by SetBackupReadObserver and called by Settle after each file it reads; shared by every
// backup in the process.
BackupReadObserver readObserver = nullptr;

// ---- what the folder holds ----

struct FileState {
    // Enough of a stat to see a file replaced (inode), or written in place (size, modification and
    // change times). Directories keep only their inode, since their contents are scanned as
    // entries of their own.
    bool directory = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileState& o) const {
        return directory == o.directory && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// Path relative to the folder, "/"-separated -> state.
using FolderState = std::map<std::string, FileState>;

bool IsTemporary(const std::string& name) {
    // The temporary files of atomic writes: a leading dot plus the marker. WriteArchive leaves
    // them out.
    return name.size() > 1 && name[0] == '.' && name.find(kAtomicTempMarker) != std::string::npos;
}

// Every file and folder below dataDir but the instance lock; symbolic links and other special
// files are left out (the register writes none).
FolderState Scan(const fs::path& dataDir) {
    FolderState state;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(dataDir).generic_string();
        if (rel == InstanceLock::kFileName)
            continue;
        // lstat, not stat, so a symbolic link is judged as itself and skipped instead of being
        // followed.
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;
        // The map keeps entries sorted by path, so a folder's entry always comes before the
        // entries inside it.
        FileState& f = state[rel];
        f.directory = S_ISDIR(st.st_mode);
        f.inode = st.st_ino;
        f.size = f.directory ? 0 : st.st_size;
        f.modified = f.directory ? timespec{} : st.st_mtim;
        f.changed = f.directory ? timespec{} : st.st_ctim;
    }
    return state;
}

bool InLogs(const std::string& rel) {
    // True for the Logs folder and anything under it, but not for a name such as "Logs2".
    return rel == kLogsFolder || rel.starts_with(std::string(kLogsFolder) + "/");
}

// ---- tar (POSIX ustar with pax records for long names) ----

void Octal(char* field, std::size_t width, unsigned long long value) {
    // Writes width−1 zero-padded octal digits and the NUL that snprintf ends with: mode 0644 in an
    // 8-byte field becomes "0000644" and a NUL.
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), value);
}

std::string Header(const std::string& name, char type, unsigned long long size, unsigned mode,
                   long long mtime) {
    // ustar layout: name at 0, mode 100, owner and group 108 and 116 (written as zero), size 124,
    // time 136, checksum 148, type 156, magic 257, version 263.
    std::string block(kBlock, '\0');
    char* h = block.data();
    // A name of exactly 100 bytes fills the field without a NUL, as tar allows.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(h, name.data(), std::min<std::size_t>(name.size(), 100));
    Octal(h + 100, 8, mode);
    Octal(h + 108, 8, 0);
    Octal(h + 116, 8, 0);
    Octal(h + 124, 12, size);
    Octal(h + 136, 12, static_cast<unsigned long long>(std::max<long long>(mtime, 0)));
    // The checksum is summed with its own field taken as eight spaces, then written as six octal
    // digits, a NUL and a space.
    std::memset(h + 148, ' ', 8);
    h[156] = type;
    std::memcpy(h + 257, "ustar", 6);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the version field has no NUL
    std::memcpy(h + 263, "00", 2);
    unsigned sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i) sum += static_cast<unsigned char>(block[i]);
    std::snprintf(h + 148, 8, "%06o", sum);
    h[155] = ' ';
    return block;
}

std::string Padding(std::size_t size) {
    // A size of 1000 needs 24 zero bytes to reach 1024; a size that is already a multiple of 512,
    // or zero, needs none.
    return std::string((kBlock - size % kBlock) % kBlock, '\0');
}

// A pax record "<length> path=<name>\n", its length counting its own digits.
std::string PaxPath(const std::string& name) {
    const std::string body = " path=" + name + "\n";
    // With a 98-byte body, 99 gives "99" + 98 = 100 bytes and 100 gives 101, so the loop settles
    // on 101, which counts its own three digits.
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length) ++length;
    return std::to_string(length) + body;
}

// Writes members through zlib at level 6. The first failed write sets ok_ to false and makes later
// puts do nothing, so the single check in finish reports a failure anywhere.
class TarWriter {
  public:
    explicit TarWriter(const fs::path& file) : gz_(gzopen(file.c_str(), "wb6")) {}
    ~TarWriter() {
        if (gz_ != nullptr)
            gzclose(gz_);
    }
    bool ok() const { return gz_ != nullptr && ok_; }

    void add(const std::string& name, bool directory, const std::string& bytes, unsigned mode,
             long long mtime) {
        const std::string member = directory ? name + "/" : name;
        // A longer name goes in a pax 'x' member written just before; the ustar name field then
        // keeps only its first 100 bytes.
        if (member.size() > 100) {
            const std::string record = PaxPath(member);
            put(Header("PaxHeader", 'x', record.size(), 0644, mtime));
            put(record + Padding(record.size()));
        }
        put(Header(member, directory ? '5' : '0', directory ? 0 : bytes.size(), mode, mtime));
        if (!directory)
            put(bytes + Padding(bytes.size()));
    }
    // The two zero blocks of the end, and the compressed stream closed.
    bool finish() {
        put(std::string(2 * kBlock, '\0'));
        // gzclose flushes the last compressed data, so its result decides the outcome as much as
        // the writes do.
        const int closed = gzclose(gz_);
        gz_ = nullptr;
        return ok_ && closed == Z_OK;
    }

  private:
    void put(const std::string& bytes) {
        if (gz_ == nullptr || !ok_ || bytes.empty())
            return;
        ok_ =
            gzwrite(gz_, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
    }
    gzFile gz_;
    bool ok_ = true;
};

struct Member {
    std::string name;  // relative, "/"-separated, without a trailing "/"
    bool directory = false;
    std::string bytes;
};

unsigned long long ParseOctal(const char* field, std::size_t width, bool& ok) {
    // Accepts leading spaces, then at least one octal digit, ended by the field's end, a NUL or a
    // space. ok is only ever cleared, so one flag can cover several fields.
    unsigned long long value = 0;
    std::size_t i = 0;
    while (i < width && field[i] == ' ') ++i;
    bool any = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        value = value * 8 + static_cast<unsigned>(field[i] - '0');
        any = true;
    }
    ok = ok && any && (i == width || field[i] == '\0' || field[i] == ' ');
    return value;
}

// A member name that stays inside the folder: relative, no "..", no empty part.
bool SafeName(const std::string& name) {
    // Refuses "/etc", "a/../b", "./a" and "a//b"; ReadArchive strips a trailing slash before the
    // call.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// The members of the archive, or the reason it is not a whole archive of this program.
std::optional<std::vector<Member>> ReadArchive(const fs::path& file, std::string& problem) {
    const gzFile gz = gzopen(file.c_str(), "rb");
    if (gz == nullptr) {
        problem = "Soubor " + file.string() + " nelze otevřít.";
        return std::nullopt;
    }
    struct Closer {
        gzFile gz;
        ~Closer() { gzclose(gz); }
    } closer{gz};
    const std::string damaged = "Soubor " + file.string() + " není celá záloha pokladny Vendaro.";
    // Reads exactly size bytes, in chunks of at most 1 MiB because gzread takes an unsigned count;
    // a stream that ends early or fails gives false.
    const auto read = [&](std::string& into, std::size_t size) {
        into.resize(size);
        std::size_t done = 0;
        while (done < size) {
            const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 20));
            const int n = gzread(gz, into.data() + done, chunk);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    std::vector<Member> members;
    std::string longName;
    for (;;) {
        std::string block;
        if (!read(block, kBlock)) {
            problem = damaged;
            return std::nullopt;
        }
        // A single all-zero block ends the reading.
        if (block == std::string(kBlock, '\0'))
            break;
        const char* h = block.data();
        bool ok = true;
        const unsigned long long stored = ParseOctal(h + 148, 8, ok);
        unsigned sum = 0;
        // The stored checksum is checked the way Header made it, with its own eight bytes counted
        // as spaces.
        for (std::size_t i = 0; i < kBlock; ++i)
            sum += i >= 148 && i < 156 ? ' ' : static_cast<unsigned char>(block[i]);
        const unsigned long long size = ParseOctal(h + 124, 12, ok);
        // Sizes above 2^34 bytes are refused before memory is reserved for them.
        if (!ok || stored != sum || size > (1ull << 34)) {
            problem = damaged;
            return std::nullopt;
        }
        std::string bytes;
        // The data is read with its padding so that the next header starts on a block boundary,
        // then trimmed back to the stored size.
        if (!read(bytes, static_cast<std::size_t>(size + (kBlock - size % kBlock) % kBlock))) {
            problem = damaged;
            return std::nullopt;
        }
        bytes.resize(static_cast<std::size_t>(size));
        const char type = h[156];
        // A pax record gives the name of the member that follows; it is not a member itself.
        if (type == 'x') {
            const std::size_t at = bytes.find(" path=");
            const std::size_t end = bytes.find('\n', at);
            if (at == std::string::npos || end == std::string::npos) {
                problem = damaged;
                return std::nullopt;
            }
            longName = bytes.substr(at + 6, end - at - 6);
            continue;
        }
        // The name field has no NUL when it is full, hence strnlen over 100 bytes.
        std::string name = longName.empty() ? std::string(h, strnlen(h, 100)) : longName;
        longName.clear();
        // Only regular files ('0', or '\0') and directories ('5') are accepted.
        if (type != '0' && type != '\0' && type != '5') {
            problem = "Záloha " + file.string() + " obsahuje položku, kterou pokladna nezapisuje: " + name;
            return std::nullopt;
        }
        while (!name.empty() && name.back() == '/') name.pop_back();
        if (!SafeName(name) || name == InstanceLock::kFileName) {
            problem = "Záloha " + file.string() + " obsahuje položku mimo datovou složku: " + name;
            return std::nullopt;
        }
        members.push_back({name, type == '5', std::move(bytes)});
    }
    // A valid archive starts with the manifest; an archive without it, or with no members at all,
    // is refused as damaged.
    if (members.empty() || members.front().name != kBackupManifest) {
        problem = damaged;
        return std::nullopt;
    }
    return members;
}

std::string FolderOf(const std::string& manifest) {
    // Returns the text after "Slozka=" on the first line that has it. It is empty when no line
    // does, and Rerooted then leaves the paths as they are.
    for (const std::string& line : SplitLines(manifest))
        if (line.starts_with("Slozka="))
            return line.substr(7);
    return {};
}

std::string Kilobytes(std::uintmax_t bytes) {
    // Rounded up: 1 byte shows as 1 kB, 1025 as 2 kB, 0 as 0 kB.
    return std::to_string((bytes + 1023) / 1024) + " kB";
}

// A file as read, with its state just before the read.
struct Copy {
    FileState state;
    std::string bytes;
};
using Copies = std::map<std::string, Copy>;

FileState StateOf(const fs::path& path, bool& present) {
    struct stat st {};
    // Keeps the same fields as Scan, so the two states compare equal for a file that did not
    // change; present is false for a missing or special file.
    present = ::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
    FileState f;
    if (!present)
        return f;
    f.directory = S_ISDIR(st.st_mode);
    f.inode = st.st_ino;
    f.size = f.directory ? 0 : st.st_size;
    f.modified = f.directory ? timespec{} : st.st_mtim;
    f.changed = f.directory ? timespec{} : st.st_ctim;
    return f;
}

// One pass over the folder: every file that is new or changed since it was read is read again
// (its state taken just before). True when nothing had to be read again and nothing went: the
// copies are then the folder as this pass found it.
bool Settle(const fs::path& dataDir, Copies& copies) {
    const FolderState now = Scan(dataDir);
    bool settled = true;
    for (auto it = copies.begin(); it != copies.end();) {
        // A copy whose file is gone makes the pass unsettled, except a log's, which is kept as
        // read.
        if (now.count(it->first) == 0 && !InLogs(it->first)) {
            it = copies.erase(it);
            settled = false;
        } else {
            ++it;
        }
    }
    for (const auto& [rel, state] : now) {
        const auto known = copies.find(rel);
        // The logs are taken as first found: they grow all the time and nothing depends on them.
        if (known != copies.end() && (InLogs(rel) || known->second.state == state))
            continue;
        settled = false;
        bool present = false;
        Copy copy;
        // The state is taken before the bytes, so a write landing during the read leaves a state
        // the next pass sees as changed, and the file is read again.
        copy.state = StateOf(dataDir / rel, present);
        if (!present || (!copy.state.directory && !ReadFileBytes(dataDir / rel, copy.bytes))) {
            copies.erase(rel);  // gone meanwhile: the next pass sees it
            continue;
        }
        copies[rel] = std::move(copy);
        if (readObserver != nullptr)
            readObserver(dataDir / rel);
    }
    return settled;
}

// The archive at temp from the copies. Counts the files; false when a write failed.
bool WriteArchive(const fs::path& dataDir, const Copies& copies, const fs::path& temp, int& files,
                  std::string& problem) {
    TarWriter tar(temp);
    if (!tar.ok()) {
        problem = "Soubor " + temp.string() + " nelze vytvořit.";
        return false;
    }
    // The manifest always goes first, as ReadArchive demands; its time is 0.
    tar.add(kBackupManifest, false, "Slozka=" + dataDir.string() + "\n", 0600, 0);
    files = 0;
    for (const auto& [rel, copy] : copies) {
        if (IsTemporary(fs::path(rel).filename().string()))
            continue;
        if (copy.state.directory) {
            tar.add(rel, true, {}, 0755, 0);
            continue;
        }
        struct stat st {};
        // The permission bits come from the file as it is now, falling back to 0644 when it can't
        // be stat'ed; the bytes and the time come from the copy.
        const unsigned mode = ::stat((dataDir / rel).c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
        tar.add(rel, false, copy.bytes, mode, copy.state.modified.tv_sec);
        ++files;
    }
    if (!tar.finish()) {
        problem = "Zálohu nelze zapsat do " + temp.string() + ".";
        return false;
    }
    return true;
}

void SyncFile(const fs::path& file) {
    FlushFileNamed(file);
}

// Lines and values that name a file of the old folder name the same file of the new one.
std::string Rerooted(const std::string& text, const std::string& from, const std::string& to) {
    // With from "/data/a" and to "/srv/b", "key=/data/a/x" becomes "key=/srv/b/x"; "/data/ab"
    // stays, since from must end at a '/', a line end or the text's end.
    if (from.empty() || from == to)
        return text;
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        // A line with '=' that doesn't start with from is compared after its first '='; any other
        // line is compared from its start.
        const std::size_t value =
            line.find('=') != std::string::npos && !line.starts_with(from) ? line.find('=') + 1 : 0;
        if (line.compare(value, from.size(), from) == 0 &&
            (line.size() == value + from.size() || line[value + from.size()] == '/' ||
             line[value + from.size()] == '\r' || line[value + from.size()] == '\n'))
            line.replace(value, from.size(), to);
        out += line;
        start = end;
    }
    return out;
}

void RemoveRestored(const fs::path& dataDir) {
    // Takes the folder back to holding only its lock, as it was before the restore.
    std::error_code ec;
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != InstanceLock::kFileName)
            fs::remove_all(it->path(), ec);
}

}  // namespace

void SetBackupReadObserver(BackupReadObserver observer) {
    readObserver = observer;
}

BackupRun BackupCommand(const fs::path& dataDir, const fs::path& file, bool folderLocked) {
    BackupRun run;
    const auto fail = [&run](const std::string& reason) {
        run.exitCode = BackupRun::kFailed;
        run.err = reason + "\n";
        return run;
    };
    // An absolute target, so that its parent and the temporary file's path don't depend on the
    // working folder.
    const fs::path target = fs::absolute(file);
    std::error_code ec;
    if (fs::is_directory(target, ec))
        return fail("Zálohu nelze zapsat: " + target.string() + " je složka.");
    const fs::path root = fs::weakly_canonical(dataDir, ec);
    // A target inside the folder is refused, so the archive never lands in the folder it copies.
    if (target.lexically_normal().string().starts_with(root.string() + "/"))
        return fail("Záloha nesmí ležet v zálohované složce " + root.string() + ".");
    // The temporary file sits in the target's own folder, so the rename replaces the target in one
    // step, and a failed backup leaves an older target untouched.
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".vendaro-tmp");

    Copies copies;
    bool settled = false;
    // The first pass reads everything and is unsettled except on an empty folder, so it doesn't
    // wait. Later unsettled passes wait pass milliseconds, at most 20, about 1.8 s over all 100.
    for (int pass = 1; pass <= kBackupAttempts && !settled; ++pass) {
        settled = Settle(dataDir, copies);
        // A sale being written is over within milliseconds.
        if (!settled && pass > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pass, 20)));
    }
    if (settled) {
        int files = 0;
        std::string problem;
        if (!WriteArchive(dataDir, copies, temp, files, problem)) {
            RemoveQuietly(temp);
            return fail(problem);
        }
        // The archive's bytes reach the disk before the rename, and the folder is synced after it,
        // so the new name can't point to a partly written file.
        SyncFile(temp);
        fs::rename(temp, target, ec);
        if (ec) {
            RemoveQuietly(temp);
            return fail("Zálohu nelze uložit jako " + target.string() + ": " + ec.message());
        }
        SyncFile(target.parent_path());
        run.out = "Záloha datové složky " + dataDir.string() + " uložena do " + target.string() + ": " +
                  std::to_string(files) + " souborů, " + Kilobytes(fs::file_size(target, ec)) +
                  (folderLocked ? "" : " (pokladna běžela)") + ".\n";
        return run;
    }
    RemoveQuietly(temp);
    return fail("Data ve složce " + dataDir.string() + " se během zálohy stále měnila; zkuste to znovu.");
}

BackupRun RestoreCommand(const fs::path& dataDir, const fs::path& file, const fs::path& servesAs) {
    BackupRun run;
    const auto fail = [&run](const std::string& reason) {
        run.exitCode = BackupRun::kFailed;
        run.err = reason + "\n";
        return run;
    };
    std::error_code ec;
    // Any entry but the lock refuses the restore before the archive is even opened.
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != InstanceLock::kFileName)
            return fail("Složka " + dataDir.string() +
                        " není prázdná; záloha se obnovuje jen do prázdné složky. Nic nebylo změněno.");
    std::string problem;
    // The whole archive is read and checked in memory before the first file is written, so a
    // refusal changes nothing.
    const std::optional<std::vector<Member>> members = ReadArchive(file, problem);
    if (!members)
        return fail(problem + " Nic nebylo změněno.");

    const std::string from = FolderOf(members->front().bytes);
    // The absolute, normalized folder that the rewritten paths will name.
    const std::string to = fs::absolute(servesAs.empty() ? dataDir : servesAs).lexically_normal().string();
    // The journal's path relative to a folder, compared with member names below.
    const std::string journal = JournalPath(fs::path()).generic_string();
    int files = 0;
    // Starts at 1: the manifest is not restored.
    for (std::size_t i = 1; i < members->size(); ++i) {
        const Member& m = (*members)[i];
        const fs::path path = dataDir / m.name;
        // An error here is left to the open below, which then fails and undoes the restore.
        fs::create_directories(m.directory ? path : path.parent_path(), ec);
        if (m.directory)
            continue;
        const bool holdsPaths = m.name == journal || m.name == kConfigFileName;
        const std::string bytes = holdsPaths ? Rerooted(m.bytes, from, to) : m.bytes;
        // O_EXCL makes a name that already exists, such as a repeated member, fail instead of
        // overwriting; O_NOFOLLOW refuses a link as the last part of the path. The settings are
        // readable by their owner alone.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              m.name == kConfigFileName ? 0600 : 0644);
        bool written = fd >= 0;
        // write may take fewer bytes than asked, so the loop continues from where it stopped; a
        // zero or an error stops it as failed.
        for (std::size_t done = 0; written && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            written = n > 0;
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        if (fd >= 0)
            written = ::close(fd) == 0 && written;
        if (!written) {
            RemoveRestored(dataDir);
            return fail("Soubor " + path.string() + " nelze zapsat; obnova byla vrácena, složka je prázdná.");
        }
        ++files;
    }
    // Durable as a whole before the summary says so.
    const int dirFd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::syncfs(dirFd);
        ::close(dirFd);
    }
    run.out = "Záloha " + file.string() + " obnovena do " + to + ": " + std::to_string(files) + " souborů.\n";
    return run;
}

}  // namespace vendaro
