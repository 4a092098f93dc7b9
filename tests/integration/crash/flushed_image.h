#pragma once
// The data folder as its disk holds it after a power cut: only what was flushed. A process that
// writes the folder keeps an image of it (a folder beside it) through the file layer's flush hook:
//   - a file's bytes are on the disk once the file was flushed (by any name, e.g. the temporary
//     name before a rename);
//   - a name (a rename, a new file, a removal) is on the disk once its folder was flushed; a name
//     whose file was never flushed then holds nothing (the worst a power cut leaves);
//   - a name already on the disk takes its file's bytes when that file is flushed.
// Folders made are taken as made. The image is written as the process goes (into the page cache,
// which outlives a killed process): after a kill, MakeFolderFromImage puts the folder as a power
// cut at that moment would have left it. The logs are left out.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "core/base/atomic_file.h"

namespace vendaro::crash_shop {

namespace flushed_image_detail {

// A file's bytes as last flushed, with its time of change then: the number of a file removed is
// used again by a new file, which never was flushed.
struct Flushed {
    timespec changed{};
    std::string bytes;
};

inline bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct State {
    std::filesystem::path dir;
    std::filesystem::path image;
    std::map<ino_t, Flushed> flushed;
    std::map<std::string, ino_t> nameOnDisk;  // the file a name points to on the disk
};

inline State& TheState() {
    static State state;
    return state;
}

inline bool Ignored(const std::string& rel) {
    return rel.empty() || rel.rfind("Logs", 0) == 0 || rel.rfind("..", 0) == 0;
}

// Whole or not at all: the writer may be killed while it keeps the image.
inline void Put(const std::filesystem::path& to, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    const std::filesystem::path temp = std::filesystem::path(to).concat(".image-new");
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::rename(temp, to, ec);
}

inline std::string Rel(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::absolute(p, ec)
        .lexically_normal()
        .lexically_relative(TheState().dir)
        .generic_string();
}

inline void OnFlush(const std::filesystem::path& flushed) {
    State& s = TheState();
    const std::string rel = Rel(flushed);
    if (rel.rfind("..", 0) == 0) {
        return;
    }
    struct stat st {};
    if (::lstat(flushed.c_str(), &st) != 0) {
        return;
    }
    if (S_ISREG(st.st_mode)) {
        std::string bytes;
        ReadFileBytes(flushed, bytes);
        s.flushed[st.st_ino] = Flushed{st.st_mtim, bytes};
        const auto name = s.nameOnDisk.find(rel);
        if (name != s.nameOnDisk.end() && name->second == st.st_ino && !Ignored(rel)) {
            Put(s.image / rel, bytes);
        }
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        return;
    }
    // The folder's names as they are now reach the disk.
    const std::string prefix = rel == "." ? std::string() : rel + "/";
    std::error_code ec;
    std::map<std::string, bool> present;
    for (std::filesystem::directory_iterator it(flushed, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = prefix + it->path().filename().string();
        struct stat e {};
        if (::lstat(it->path().c_str(), &e) != 0 || !S_ISREG(e.st_mode) || Ignored(name) ||
            IsAtomicTempName(it->path().filename().string())) {
            continue;
        }
        present[name] = true;
        s.nameOnDisk[name] = e.st_ino;
        const auto was = s.flushed.find(e.st_ino);
        const bool onDisk = was != s.flushed.end() && Same(was->second.changed, e.st_mtim);
        Put(s.image / name, onDisk ? was->second.bytes : std::string());
    }
    const std::filesystem::path imageFolder = rel == "." ? s.image : s.image / rel;
    for (std::filesystem::directory_iterator it(imageFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = prefix + it->path().filename().string();
        if (it->is_regular_file() && present.count(name) == 0 && it->path().extension() != ".image-new") {
            std::filesystem::remove(it->path(), ec);
            s.nameOnDisk.erase(name);
        }
    }
}

}  // namespace flushed_image_detail

// Makes `image` the disk's view of `dir` as it is now (all of it on the disk). Done before the
// writer is forked, so that a kill never finds the image half made.
inline void StartFlushedImage(const std::filesystem::path& dir, const std::filesystem::path& image) {
    using namespace flushed_image_detail;
    State& s = TheState();
    std::error_code ec;
    s.dir = std::filesystem::absolute(dir, ec).lexically_normal();
    s.image = image;
    s.flushed.clear();
    s.nameOnDisk.clear();
    std::filesystem::remove_all(image, ec);
    std::filesystem::create_directories(image, ec);
    for (std::filesystem::recursive_directory_iterator it(s.dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(s.dir).generic_string();
        struct stat st {};
        if (Ignored(rel) || ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        std::string bytes;
        ReadFileBytes(it->path(), bytes);
        s.flushed[st.st_ino] = Flushed{st.st_mtim, bytes};
        s.nameOnDisk[rel] = st.st_ino;
        Put(image / rel, bytes);
    }
}

// From now on this process keeps the image started by StartFlushedImage.
inline void KeepFlushedImage() {
    SetFlushHook(&flushed_image_detail::OnFlush);
}

// The folder becomes the image: every file of the folder (but the logs) as the disk holds it.
inline void MakeFolderFromImage(const std::filesystem::path& dir, const std::filesystem::path& image) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(dir).generic_string();
        if (rel.rfind("Logs", 0) != 0 && it->is_regular_file()) {
            std::filesystem::remove(it->path(), ec);
        }
    }
    for (std::filesystem::recursive_directory_iterator it(image, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() != ".image-new") {
            const std::filesystem::path to = dir / it->path().lexically_relative(image);
            std::filesystem::create_directories(to.parent_path(), ec);
            std::filesystem::copy_file(it->path(), to, std::filesystem::copy_options::overwrite_existing, ec);
        }
    }
}

}  // namespace vendaro::crash_shop
