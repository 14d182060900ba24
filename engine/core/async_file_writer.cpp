#include "engine/core/async_file_writer.h"

#include <algorithm>
#include <exception>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"

namespace engine {

AsyncFileWriter::AsyncFileWriter() = default;

AsyncFileWriter::~AsyncFileWriter() {
    {
        // Set under the mutex, so the worker cannot test the flag, miss the change and then sleep
        // through the notify.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable()) m_worker.join();  // the worker empties the queue before it stops
}

void AsyncFileWriter::write(std::filesystem::path path, std::string bytes) {
    std::vector<File> files;
    files.push_back({std::move(path), std::move(bytes)});
    write(std::move(files));
}

void AsyncFileWriter::write(std::vector<File> files, Done done) {
    auto job = std::make_shared<Job>();
    for (const File& f : files) job->paths.push_back(f.path);
    job->files = std::move(files);
    job->done = std::move(done);
    queue(std::move(job));
}

void AsyncFileWriter::write(std::vector<std::filesystem::path> paths, Maker make, Done done) {
    auto job = std::make_shared<Job>();
    job->paths = std::move(paths);
    job->make = std::move(make);
    job->done = std::move(done);
    queue(std::move(job));
}

void AsyncFileWriter::queue(std::shared_ptr<Job> job) {
    {
        std::lock_guard lock(m_mutex);
        job->seq = m_nextSeq++;
        // A waiting job whose every file the new one rewrites would only be overwritten.
        auto covered = [&](const std::shared_ptr<Job>& old) {
            return std::all_of(old->paths.begin(), old->paths.end(), [&](const std::filesystem::path& p) {
                return std::find(job->paths.begin(), job->paths.end(), p) != job->paths.end();
            });
        };
        size_t before = m_queue.size();
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), covered), m_queue.end());
        m_dropped += before - m_queue.size();
        m_queue.push_back(std::move(job));
        // The thread starts with the first job: a process that never writes stays single-threaded,
        // which keeps the standard library's reference counts and locks on their cheap path.
        if constexpr (kThreadsAvailable)
            if (!m_worker.joinable()) m_worker = std::thread([this] { run(); });
    }
    if constexpr (!kThreadsAvailable) {
        // No threads (a web page): the job runs now, on the caller's thread.
        std::unique_lock lock(m_mutex);
        runQueuedInline(lock);
        return;
    }
    m_wake.notify_one();
}

void AsyncFileWriter::runQueuedInline(std::unique_lock<std::mutex>& lock) {
    // A job queued by a `done` callback waits for the loop that runs the callback's job.
    if (m_running) return;
    while (!m_queue.empty()) runFront(lock);
}

void AsyncFileWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) return;  // stopping, and nothing left to write
        runFront(lock);
    }
}

void AsyncFileWriter::runFront(std::unique_lock<std::mutex>& lock) {
    m_running = std::move(m_queue.front());
    m_queue.pop_front();
    std::shared_ptr<Job> job = m_running;
    lock.unlock();

    Status status;
    if (job->make) {
        try {
            std::vector<File> files = job->make();
            lock.lock();  // read() may be looking at the files
            job->files = std::move(files);
            lock.unlock();
        } catch (const std::exception& e) {
            status = Error{"cannot make " + (job->paths.empty() ? std::string("a file") : job->paths.front().string()) +
                           ": " + e.what()};
        }
    }
    if (status) {
        std::vector<FileToWrite> group;
        group.reserve(job->files.size());
        for (const File& f : job->files) group.push_back({f.path, f.bytes});
        status = writeFilesAtomic(group);
    }
    if (!status) log::error("background write failed: " + status.error());
    if (job->done) job->done(status);

    lock.lock();
    if (!status) ++m_failures;
    m_finishedSeq = job->seq;
    m_running.reset();
    m_finished.notify_all();
}

std::shared_ptr<AsyncFileWriter::Job> AsyncFileWriter::newestFor(const std::filesystem::path& path) const {
    auto writes = [&](const std::shared_ptr<Job>& j) {
        return std::find(j->paths.begin(), j->paths.end(), path) != j->paths.end();
    };
    // Back to front, since the newest job is at the back; the running job is older than all of
    // these and is checked last.
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it)
        if (writes(*it)) return *it;
    if (m_running && writes(m_running)) return m_running;
    return nullptr;
}

std::optional<std::string> AsyncFileWriter::pending(const std::filesystem::path& path) const {
    std::lock_guard lock(m_mutex);
    std::shared_ptr<Job> job = newestFor(path);
    if (!job) return std::nullopt;
    for (const File& f : job->files)
        if (f.path == path) return f.bytes;
    return std::nullopt;
}

void AsyncFileWriter::waitFor(std::unique_lock<std::mutex>& lock, uint64_t seq) {
    if constexpr (!kThreadsAvailable) {
        runQueuedInline(lock);  // from inside a `done` callback, nothing else can finish
        return;
    }
    m_finished.wait(lock, [&] { return m_finishedSeq >= seq; });
}

std::optional<std::string> AsyncFileWriter::read(const std::filesystem::path& path, size_t maxBytes) {
    {
        std::unique_lock lock(m_mutex);
        // Looked up again after each wait: the lock was released meanwhile, so a newer job for the
        // path may have arrived.
        while (std::shared_ptr<Job> job = newestFor(path)) {
            auto f = std::find_if(job->files.begin(), job->files.end(), [&](const File& x) { return x.path == path; });
            if (f != job->files.end()) {
                if (f->bytes.size() > maxBytes) return std::nullopt;
                return f->bytes;
            }
            if (!job->make) break;  // a group that does not write this path after all
            waitFor(lock, job->seq);
        }
    }
    return readFile(path, maxBytes);
}

void AsyncFileWriter::flush() {
    std::unique_lock lock(m_mutex);
    // With nothing ever queued this waits for number 0, which m_finishedSeq already holds, so it
    // returns at once.
    waitFor(lock, m_nextSeq - 1);
}

size_t AsyncFileWriter::queued() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size() + (m_running ? 1 : 0);
}

uint64_t AsyncFileWriter::dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

uint64_t AsyncFileWriter::failures() const {
    std::lock_guard lock(m_mutex);
    return m_failures;
}

}  // namespace engine
