/*
 * Checks logging setup and capture. setup() builds one logger, makes it spdlog's default, gives it
 * a colour console sink and a system-log sink, and returns the same logger on later calls.
 * ScopedCapture records messages only while it is alive and undoes its changes when it leaves
 * scope.
 */
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include "shell/Logging.h"

namespace logging = mirvale::logging;

TEST(Logging, SetUpOnceWithColourConsoleAndSystemLog) {
    auto log = logging::setup();
    ASSERT_TRUE(log);
    // A second call returns the same logger instead of building another one.
    EXPECT_EQ(log, logging::setup());
    EXPECT_EQ(log, spdlog::default_logger());
    EXPECT_EQ(log->name(), logging::kLoggerName);

    int consoles = 0, systemLogs = 0;
    for (const auto& sink : log->sinks()) {
        if (auto console = std::dynamic_pointer_cast<spdlog::sinks::ansicolor_stdout_sink_mt>(sink)) {
            ++consoles;
            EXPECT_TRUE(console->should_color());
        }
        if (std::dynamic_pointer_cast<spdlog::sinks::syslog_sink_mt>(sink)) ++systemLogs;
    }
    EXPECT_EQ(consoles, 1);
    EXPECT_EQ(systemLogs, 1);
}

TEST(Logging, CaptureSeesWhatIsLoggedWhileAlive) {
    const auto sinksBefore = logging::logger()->sinks().size();
    spdlog::info("before capture");
    {
        logging::ScopedCapture capture;
        spdlog::warn("disk {} is full", "A");
        // The debug line is captured too, with its arguments formatted.
        spdlog::debug("detail {}", 7);
        const auto records = capture.records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].level, spdlog::level::warn);
        EXPECT_EQ(records[0].text, "disk A is full");
        EXPECT_TRUE(capture.contains("detail 7"));
        EXPECT_FALSE(capture.contains("before capture"));
    }
    // Leaving scope removes the capture's sink and leaves the logger at info.
    EXPECT_EQ(logging::logger()->sinks().size(), sinksBefore);
    EXPECT_EQ(logging::logger()->level(), spdlog::level::info);
}
