#pragma once
// File helpers shared by everything that keeps the player's data.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine {

// Writes `bytes` to a temporary file in the same directory, flushes it to disk and renames it
// over `path`, then flushes the directory, so a crash or a full disk leaves either the old file or
// the new one, never a truncated one. Creates the directory if needed. The temporary file is
// named "<file name>.seedling-tmp-XXXXXX" (six letters or digits); a write that fails removes
// it, a killed one leaves it for removeStaleTemporaryFiles. A failure's message names the file
// and the reason. Safe to call from any thread.
Status writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// A group of files, each written as writeFileAtomic does but with fewer flushes: every temporary
// file is written and flushed first, their content sent to the disk together (a group that
// fails there, a full disk say, renames nothing), then they are renamed in order; the first
// rename is on disk before any later one is made (the first file may vouch for the others: a
// crash leaves it new whenever one of them is), and the later ones are on disk, with one flush
// of their directory, when it returns. A rename that fails stops the group. Fails with the first
// error.
struct FileToWrite {
    std::filesystem::path path;
    std::string_view bytes;
};
Status writeFilesAtomic(const std::vector<FileToWrite>& files);

// Whether `name` (a file name, no directory) has the form of writeFileAtomic's temporary files.
bool isTemporaryFileName(std::string_view name);
// Removes the temporary files that killed writes left in `dir` (not below it): regular files
// whose names have that form, nothing else (not links, not directories). Run at start, before
// any write into `dir` begins. Returns how many were removed; a missing `dir` removes none.
size_t removeStaleTemporaryFiles(const std::filesystem::path& dir);

// Moves a file that cannot be used out of the way as "NAME.damaged", or "NAME.damaged.1", ...
// (the first free name: an earlier copy is never overwritten), so what it held can still be
// looked at. A symbolic link is moved itself, never what it points to. Returns the new path, or
// why it stayed (the system's reason, such as "Permission denied").
Result<std::filesystem::path> setAsideDamaged(const std::filesystem::path& path);

// `relative` (a path read from an asset file) inside `folder`; a failure for an empty or
// absolute path, one with a ".." part, or one that a symbolic link on the way leads out of the
// folder. The file need not exist.
Result<std::filesystem::path> pathInside(const std::filesystem::path& folder, std::string_view relative);

// An exclusive hold on a data directory while it lives: an advisory lock (flock) on
// "seedling.lock" in it, which holds the owner's process id for the message a second instance
// gives. The system drops the lock when the process ends, however it ends, so a killed run
// never leaves the directory locked.
class DirectoryLock {
public:
    // The lock, or who holds it (or what failed). Creates `dir`.
    static Result<std::unique_ptr<DirectoryLock>> acquire(const std::filesystem::path& dir);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    static constexpr const char* kFileName = "seedling.lock";

private:
    explicit DirectoryLock(int fd) : m_fd(fd) {}
    int m_fd;
};

// Reads a whole file; nullopt when it cannot be opened, is not a regular file or is larger than
// `maxBytes`. readFileChecked says why.
std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes = 256u << 20);

// Reads a whole regular file of at most `maxBytes`. A FIFO, a device or a directory is refused
// before anything blocks on it: the file is opened non-blocking and checked with fstat, so a
// path swapped between the check and the read cannot slip through either. A failure's message
// is "PATH: reason"; its kind is Missing when nothing is there (so a first run is told from a
// file that cannot be used) and NotRegular for a FIFO, a device or a directory.
Result<std::string> readFileChecked(const std::filesystem::path& path, size_t maxBytes);

// For an output the user names (a screenshot, a recording, a sound capture): succeeds when
// `path` may be written, that is it does not exist yet or is a regular file (a symbolic link
// counts by what it points to); otherwise fails with the reason. Writing by rename would
// silently replace a device node or a FIFO with a plain file.
Status checkOutputTarget(const std::filesystem::path& path);

}  // namespace engine
