#pragma once
// The outcome of an operation that can fail with a message: a value, or the error text that
// says what failed and why (fit for a log line, naming the file or the object it is about).
// Result<void> (Status) carries no value. A failure the caller cannot go on from is an
// exception instead; everything else comes back as one of these (no empty-string errors, no
// out-parameters), and a callback told how an operation ended takes a const Status&.
//
// A reader that fills storage in place (a component's field, a list) returns a Status and
// writes only on success. A parser may throw inside itself to leave a deep file at once, as
// long as its boundary catches that and returns the Result (the sound recipe, the NRBF reader).
// Two reports stay structs of their own, being more than a value or a message: a scene load's
// LoadResult (a lenient load goes on past its faults, so it hands back what it built together
// with every fault) and nrbf::ReadResult (a failure is a message at a byte of the stream, and
// that offset is data its callers hold against the input).
//
//   Result<Config> readConfig(path);        // return config;  or  return Error{"PATH: why"};
//   if (auto r = readConfig(p)) use(*r); else log::error(r.error());
//
// Most callers only log the message. The few that must act on what failed read its kind
// (failure().kind): Missing for nothing at the path (a first run, not a damaged file),
// NotRegular for a path that is there but no regular file (a directory, a FIFO, a device: not
// ours to read, move or write over); every other failure is Failed. A failure passed on keeps
// its kind: `return r.failure();`. A kind is added only for a caller that must act on it.
//
// Reading value() of a failure (or error()/failure() of a success) is a programming error: it
// throws std::logic_error rather than read garbage.

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace engine {

// The message of a failure, as returned where a Result is expected, and its kind.
struct Error {
    enum class Kind { Failed, Missing, NotRegular };
    std::string message;
    Kind kind = Kind::Failed;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(checked(true)); }
    const T& value() const& { return std::get<0>(checked(true)); }
    T&& value() && { return std::get<0>(std::move(checked(true))); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The failure's message, and the whole of it (message and kind).
    const std::string& error() const { return failure().message; }
    const Error& failure() const { return std::get<1>(checked(false)); }

private:
    std::variant<T, Error>& checked(bool wantValue) {
        if (ok() != wantValue)
            throw std::logic_error(wantValue ? "Result: no value, " + errorText() : "Result: no error");
        return m_state;
    }
    const std::variant<T, Error>& checked(bool wantValue) const {
        return const_cast<Result*>(this)->checked(wantValue);
    }
    std::string errorText() const { return ok() ? std::string() : std::get<1>(m_state).message; }

    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_failed(true), m_error(std::move(error)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return failure().message; }
    const Error& failure() const {
        if (!m_failed) throw std::logic_error("Result: no error");
        return m_error;
    }

private:
    bool m_failed = false;
    Error m_error;
};

// Success or a failure's message, for operations with nothing to hand back.
using Status = Result<void>;

}  // namespace engine
