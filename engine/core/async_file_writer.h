#pragma once
// Writes files on a worker thread, so that flushing a file to disk (1-2 ms with its fsyncs)
// never stalls a frame. Each file is written atomically, as writeFileAtomic does: a crash or a
// failed write leaves the old file or the new one.
//
// A job is a group of files written as writeFilesAtomic does: all of them flushed before any is
// renamed, then renamed in order, the first on disk before the others (a save's integrity
// record before the files it vouches for); a group that fails to write renames nothing, and a
// rename that fails stops the group there.
// Jobs run one at a time in the order they were queued. When a job is queued, older jobs that
// have not started and whose files it all rewrites are dropped: they would only be overwritten,
// and the newest content still lands last. A failed write is logged as one error line naming
// the file and the reason.
//
// read() sees the newest content queued for a path before it is on disk. flush() (and the
// destructor) waits for every queued job: call it before quitting. All calls are safe from any
// thread; `make` and `done` run on the worker. Where the platform has no threads (a web page),
// each job runs inline in the call that queues it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/result.h"

namespace engine {

class AsyncFileWriter {
public:
    struct File {
        std::filesystem::path path;
        std::string bytes;
    };
    // Makes a job's files on the worker, for content too slow to make on the caller's thread.
    // A thrown std::exception fails the job; its text is logged.
    using Maker = std::function<std::vector<File>()>;
    // Runs on the worker once a job has run: success, or the error of the file that failed. Not
    // called for a job dropped for a newer one.
    using Done = std::function<void(const Status& written)>;

    AsyncFileWriter();
    ~AsyncFileWriter();  // finishes every queued job first
    AsyncFileWriter(const AsyncFileWriter&) = delete;
    AsyncFileWriter& operator=(const AsyncFileWriter&) = delete;

    void write(std::filesystem::path path, std::string bytes);
    void write(std::vector<File> files, Done done = {});
    // `paths` are the files `make` will produce, in order: a newer job for the same paths
    // replaces this one, and read() of one of them waits for it.
    void write(std::vector<std::filesystem::path> paths, Maker make, Done done = {});

    // The newest content of `path`: the bytes of the newest job queued or running for it,
    // else the file (nullopt when it cannot be read or is larger than `maxBytes`). For a job
    // whose bytes are made on the worker, waits until that job has run.
    std::optional<std::string> read(const std::filesystem::path& path, size_t maxBytes = 256u << 20);
    // The bytes queued or being written for `path`, when known; nullopt otherwise.
    std::optional<std::string> pending(const std::filesystem::path& path) const;

    // Waits until every job queued before this call has run.
    void flush();
    // Jobs queued and not yet finished (a running one included).
    size_t queued() const;
    // Jobs dropped for newer ones, and writes that failed, since construction.
    uint64_t dropped() const;
    uint64_t failures() const;

private:
    struct Job {
        uint64_t seq = 0;
        std::vector<std::filesystem::path> paths;
        std::vector<File> files;  // empty while `make` has not run
        Maker make;
        Done done;
    };
    void queue(std::shared_ptr<Job> job);
    void run();
    // Runs the oldest queued job; m_mutex is held on entry and on return.
    void runFront(std::unique_lock<std::mutex>& lock);
    // Without threads: runs every queued job on the caller's thread.
    void runQueuedInline(std::unique_lock<std::mutex>& lock);
    // The newest job queued or running that writes `path`; caller holds m_mutex.
    std::shared_ptr<Job> newestFor(const std::filesystem::path& path) const;
    void waitFor(std::unique_lock<std::mutex>& lock, uint64_t seq);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;      // worker: a job arrived or stopping
    std::condition_variable m_finished;  // waiters: a job finished
    std::deque<std::shared_ptr<Job>> m_queue;
    std::shared_ptr<Job> m_running;
    uint64_t m_nextSeq = 1;
    uint64_t m_finishedSeq = 0;  // every job up to this has run or been dropped
    uint64_t m_dropped = 0;
    uint64_t m_failures = 0;
    bool m_stopping = false;
    std::thread m_worker;  // started by the first job
};

}  // namespace engine
