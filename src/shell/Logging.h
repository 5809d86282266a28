#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>

namespace mirvale::logging {

inline constexpr char kLoggerName[] = "mirvale";

// Builds the process logger once: a colour console sink and a system-log sink,
// then makes it spdlog's default so every module can log without knowing us.
// Later calls return the same logger.
std::shared_ptr<spdlog::logger> setup();

// The process logger (set up on first use).
std::shared_ptr<spdlog::logger> logger();

// One captured record.
struct Record {
    spdlog::level::level_enum level;
    std::string text;
};

// While alive, keeps a copy of everything the process logger writes, so a
// test can check what was (or was not) logged.
class ScopedCapture {
public:
    ScopedCapture();
    ~ScopedCapture();
    ScopedCapture(const ScopedCapture&) = delete;
    ScopedCapture& operator=(const ScopedCapture&) = delete;

    std::vector<Record> records() const;
    bool contains(std::string_view fragment) const;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    spdlog::level::level_enum previousLevel_;
};

}  // namespace mirvale::logging
