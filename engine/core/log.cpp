/*
 * Sends each message to stderr and to the captures registered at that moment, with one mutex
 * guarding the echo settings, the capture list and the captured lines. A capture adds itself to
 * the list when constructed and leaves it when destroyed, so write() can call append() on each one
 * while holding the lock. The mutex is not recursive: code that runs under it must not log or
 * query a capture.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {
// A function-local static is created on first use, so code that logs during static initialisation
// finds the mutex ready.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> c;
    return c;
}
bool g_echo = true;
LogLevel g_echoLevel = LogLevel::Info;

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

namespace log {
void write(LogLevel level, std::string_view text) {
    std::lock_guard lock(logMutex());
    if (g_echo && level >= g_echoLevel)
        std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    for (LogCapture* c : captures()) c->append(level, text);
}
void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }
void setEchoLevel(LogLevel level) {
    std::lock_guard lock(logMutex());
    g_echoLevel = level;
}
void setEcho(bool on) {
    std::lock_guard lock(logMutex());
    g_echo = on;
}
}  // namespace log

LogCapture::LogCapture() {
    std::lock_guard lock(logMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(logMutex());
    auto& c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

// Takes no lock because write() already holds it. The text is copied, so the caller's view may end
// after the call.
void LogCapture::append(LogLevel level, std::string_view text) { m_lines.push_back({level, std::string(text)}); }

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(logMutex());
    return m_lines;
}

// Leaves the locking to count(); taking the mutex here too would lock it twice on one thread.
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

bool LogCapture::contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(logMutex());
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const LogLine& l) { return l.level == level && l.text.find(text) != std::string::npos; });
}

size_t LogCapture::count(std::string_view text) const {
    std::lock_guard lock(logMutex());
    return std::count_if(m_lines.begin(), m_lines.end(),
                         [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

void LogCapture::clear() {
    std::lock_guard lock(logMutex());
    m_lines.clear();
}

}  // namespace engine
