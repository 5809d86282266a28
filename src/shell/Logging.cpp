#include "shell/Logging.h"

#include <algorithm>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>

namespace mirvale::logging {

std::shared_ptr<spdlog::logger> setup() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
        auto system = std::make_shared<spdlog::sinks::syslog_sink_mt>(
            kLoggerName, LOG_PID, LOG_USER, /*enable_formatting=*/false);
        auto log = std::make_shared<spdlog::logger>(
            kLoggerName, spdlog::sinks_init_list{console, system});
        console->set_color_mode(spdlog::color_mode::always);
        spdlog::register_logger(log);
        spdlog::set_default_logger(log);
    });
    return spdlog::get(kLoggerName);
}

std::shared_ptr<spdlog::logger> logger() { return setup(); }

class ScopedCapture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<Record> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        records_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    std::vector<Record> records_;
};

ScopedCapture::ScopedCapture() : sink_(std::make_shared<Sink>()) {
    auto log = logger();
    previousLevel_ = log->level();
    log->set_level(spdlog::level::trace);
    log->sinks().push_back(sink_);
}

ScopedCapture::~ScopedCapture() {
    auto log = logger();
    auto& sinks = log->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    log->set_level(previousLevel_);
}

std::vector<Record> ScopedCapture::records() const { return sink_->records(); }

bool ScopedCapture::contains(std::string_view fragment) const {
    const auto all = records();
    return std::any_of(all.begin(), all.end(), [&](const Record& r) {
        return r.text.find(fragment) != std::string::npos;
    });
}

}  // namespace mirvale::logging
