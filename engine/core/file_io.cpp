#include "engine/core/file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/platform.h"

namespace engine {

namespace {
constexpr std::string_view kTempMarker = ".seedling-tmp-";
constexpr size_t kTempUniqueChars = 6;  // mkostemp's XXXXXX
}  // namespace

bool isTemporaryFileName(std::string_view name) {
    size_t at = name.rfind(kTempMarker);
    if (at == std::string_view::npos || at == 0) return false;
    std::string_view unique = name.substr(at + kTempMarker.size());
    if (unique.size() != kTempUniqueChars) return false;
    for (char c : unique)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

namespace {

std::filesystem::path directoryOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A temporary file beside the file it is to replace, open while its content goes to disk.
struct Temporary {
    std::filesystem::path name;
    int fd = -1;
};

// Closes the file if still open and removes it (once); returns `err`.
std::string discard(Temporary& t, std::string err) {
    if (t.fd >= 0) ::close(t.fd);
    t.fd = -1;
    if (!t.name.empty()) ::unlink(t.name.c_str());
    t.name.clear();
    return err;
}

// The new content of `path` written into a temporary file beside it (left open, not yet
// flushed), or an error (and no file left).
std::string writeTemporary(const std::filesystem::path& path, std::string_view bytes, Temporary& t) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = directoryOf(path);
    fs::create_directories(dir, ec);
    // Named after the file it replaces, so that a stale one left by a killed write is both
    // recognisable (removeStaleTemporaryFiles) and telling; mkostemp makes the name unique even
    // when two writers replace the same file at once.
    std::string tmpName = (dir / path.filename()).string();
    tmpName.append(kTempMarker).append(kTempUniqueChars, 'X');
    int fd = ::mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        return "cannot create a temporary file to replace " + path.string() + ": " + std::strerror(err);
    }
    t.name = tmpName;
    t.fd = fd;
    ::fchmod(fd, 0644);  // mkostemp makes it private; the file it replaces was not
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return discard(t, "cannot write " + t.name.string() + ": " + std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
    return {};
}

// Starts writing the file's content to disk without waiting, so that the content of a group's
// files travels together and each fsync then waits for less.
void startWriteback(const Temporary& t) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    ::sync_file_range(t.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)t;
#endif
}

// Waits until the file's content is on disk and closes it; on failure it is removed.
std::string flushTemporary(Temporary& t) {
    if (::fsync(t.fd) != 0) return discard(t, "cannot flush " + t.name.string() + ": " + std::strerror(errno));
    ::close(t.fd);
    t.fd = -1;
    return {};
}

// Makes the renames done in `dir` durable.
void syncDirectory(const std::filesystem::path& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::string renameOver(const std::filesystem::path& tmp, const std::filesystem::path& path) {
    if (std::rename(tmp.c_str(), path.c_str()) == 0) return {};
    std::string err = "cannot replace " + path.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return err;
}

}  // namespace

Status writeFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    Temporary tmp;
    if (std::string err = writeTemporary(path, bytes, tmp); !err.empty()) return Error{err};
    if (std::string err = flushTemporary(tmp); !err.empty()) return Error{err};
    if (std::string err = renameOver(tmp.name, path); !err.empty()) return Error{err};
    syncDirectory(directoryOf(path));
    persistentFilesChanged();
    return {};
}

Status writeFilesAtomic(const std::vector<FileToWrite>& files) {
    std::vector<Temporary> tmps;
    tmps.reserve(files.size());
    auto removeFrom = [&](size_t first) {
        for (size_t i = first; i < tmps.size(); ++i) discard(tmps[i], {});
    };
    for (const FileToWrite& f : files) {
        Temporary tmp;
        if (std::string err = writeTemporary(f.path, f.bytes, tmp); !err.empty()) {
            removeFrom(0);
            return Error{err};
        }
        tmps.push_back(std::move(tmp));
        if (files.size() > 1) startWriteback(tmps.back());
    }
    for (Temporary& t : tmps)
        if (std::string err = flushTemporary(t); !err.empty()) {
            removeFrom(0);
            return Error{err};
        }
    // The directories of renames made after the first, flushed once each at the end (also when a
    // rename fails: those before it stay made).
    std::vector<std::filesystem::path> dirs;
    auto finish = [&](size_t renamed) {
        for (const std::filesystem::path& dir : dirs) syncDirectory(dir);
        if (renamed > 0) persistentFilesChanged();
    };
    for (size_t i = 0; i < files.size(); ++i) {
        if (std::string err = renameOver(tmps[i].name, files[i].path); !err.empty()) {
            removeFrom(i + 1);
            finish(i);
            return Error{err};
        }
        const std::filesystem::path dir = directoryOf(files[i].path);
        // The first rename is on disk before any later one is made; the rest share one flush.
        if (i == 0) syncDirectory(dir);
        else if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    }
    finish(files.size());
    return {};
}

size_t removeStaleTemporaryFiles(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    size_t removed = 0;
    for (; !ec && it != end; it.increment(ec)) {
        // symlink_status: a link is not ours to follow, whatever its name.
        std::error_code sec;
        if (!fs::is_regular_file(it->symlink_status(sec)) || sec) continue;
        if (!isTemporaryFileName(it->path().filename().string())) continue;
        std::error_code rec;
        if (fs::remove(it->path(), rec)) ++removed;
    }
    return removed;
}

Result<std::filesystem::path> setAsideDamaged(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    for (int n = 0; n < 1000; ++n) {
        fs::path candidate = path;
        candidate += n == 0 ? std::string(".damaged") : ".damaged." + std::to_string(n);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(candidate, ec))) continue;
        // link() rather than rename(): it fails when the name was taken meanwhile (another
        // instance setting aside too), so no copy is ever replaced. A link is moved as it is.
        if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), 0) != 0) {
            int e = errno;
            if (e == EEXIST) continue;
            if (e == EPERM || e == EXDEV || e == ENOTSUP || e == EMLINK) {
                // A file system without hard links: a rename, after the check above.
                if (std::rename(path.c_str(), candidate.c_str()) == 0) return candidate;
                e = errno;
            }
            return Error{std::strerror(e)};
        }
        if (::unlink(path.c_str()) != 0) {
            Error error{std::strerror(errno)};
            ::unlink(candidate.c_str());
            return error;
        }
        return candidate;
    }
    return Error{"too many damaged copies already"};
}

Result<std::filesystem::path> pathInside(const std::filesystem::path& folder, std::string_view relative) {
    namespace fs = std::filesystem;
    // Built by appending: GCC 12 warns falsely on some chains of std::string operator+.
    auto refuse = [&](std::string_view what, std::string_view detail = {}) {
        Error why;
        why.message.assign(1, '"').append(relative).append("\" ").append(what).append(" ").append(folder.string());
        why.message.append(detail);
        return why;
    };
    const fs::path rel(relative);
    if (relative.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
        return refuse("is not a path relative to");
    for (const fs::path& part : rel)
        if (part == "..") return refuse("leads out of");
    // Links are followed as the open will follow them: where the path really ends up counts.
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    const fs::path full = ec ? fs::path() : fs::weakly_canonical(folder / rel, ec);
    if (ec) return refuse("cannot be resolved in", std::string(": ").append(ec.message()));
    auto f = full.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f)
        if (f == full.end() || *r != *f)
            return refuse("leads out of", std::string(" (to ").append(full.string()).append(")"));
    return folder / rel;
}

Result<std::unique_ptr<DirectoryLock>> DirectoryLock::acquire(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / kFileName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return Error{"cannot open " + file.string() + ": " + std::strerror(errno)};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        char pid[32] = {};
        ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
        std::string holder = n > 0 ? std::string(pid, static_cast<size_t>(n)) : std::string();
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        ::close(fd);
        return Error{e == EWOULDBLOCK
                         ? "another instance" + (holder.empty() ? std::string() : " (process " + holder + ")") +
                               " is using " + dir.string()
                         : "cannot lock " + file.string() + ": " + std::strerror(e)};
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // Only the message of a second instance needs it.
    }
    return std::unique_ptr<DirectoryLock>(new DirectoryLock(fd));
}

DirectoryLock::~DirectoryLock() { ::close(m_fd); }

std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes) {
    Result<std::string> r = readFileChecked(path, maxBytes);
    if (!r) return std::nullopt;
    return std::move(*r);
}

Result<std::string> readFileChecked(const std::filesystem::path& path, size_t maxBytes) {
    using Kind = Error::Kind;
    auto fail = [&](Kind kind, const std::string& why) { return Error{path.string() + ": " + why, kind}; };
    const char* kind = nullptr;
    auto kindOf = [](mode_t m) -> const char* {
        if (S_ISREG(m)) return nullptr;
        if (S_ISDIR(m)) return "a directory";
        if (S_ISFIFO(m)) return "a FIFO";
        if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
        if (S_ISSOCK(m)) return "a socket";
        return "something else";
    };
    struct stat st {};
    // Looked at before opening, so a device is never even opened ...
    if (::stat(path.c_str(), &st) == 0 && (kind = kindOf(st.st_mode)))
        return fail(Kind::NotRegular, std::string("is ") + kind + ", not a regular file");
    // ... and O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int e = errno;
        return fail(e == ENOENT || e == ENOTDIR ? Kind::Missing : Kind::Failed,
                    e == ENOENT ? "does not exist" : std::strerror(e));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // fstat of what was opened: the path may have been swapped since the look above.
    if (::fstat(fd, &st) != 0) return fail(Kind::Failed, std::strerror(errno));
    if ((kind = kindOf(st.st_mode))) return fail(Kind::NotRegular, std::string("is ") + kind + ", not a regular file");
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
        return fail(Kind::Failed, "is " + std::to_string(st.st_size) + " bytes, more than the " +
                                      std::to_string(maxBytes) + " allowed");
    // A regular file never blocks, but reads are plain blocking ones from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Kind::Failed, std::strerror(errno));
        }
        if (n == 0) break;  // shrank while being read
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    return data;
}

Status checkOutputTarget(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Missing is fine (it is made); anything else shows up when writing.
        return {};
    }
    if (S_ISREG(st.st_mode)) return {};
    return Error{path.string() + ": " + (S_ISDIR(st.st_mode) ? "is a directory" : "exists and is not a regular file") +
                 "; refusing to replace it"};
}

}  // namespace engine
