#pragma once
// The runtime's log: info, warning and error lines to stderr and to any active capture.
// Thread-safe; lines keep the order in which they were written.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);
// Lines below this level are not echoed to stderr (captures still see them).
void setEchoLevel(LogLevel level);
// Turns the stderr echo off entirely (tests, benchmarks).
void setEcho(bool on);
}  // namespace log

// Collects every line written while it lives; captures nest.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // True when some line of that level (any level if omitted) contains the text.
    bool contains(std::string_view text) const;
    bool contains(LogLevel level, std::string_view text) const;
    size_t count(std::string_view text) const;
    void clear();

private:
    friend void log::write(LogLevel, std::string_view);
    void append(LogLevel level, std::string_view text);
    std::vector<LogLine> m_lines;
};

}  // namespace engine
