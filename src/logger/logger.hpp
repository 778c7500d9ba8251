#pragma once

// The library's one process-wide console logger: levelled, time-stamped lines on standard
// output, a "{}" placeholder formatter and a bounded history of the newest records.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::middleware2 {

using LogLevel = int;

// Level values; any other int is accepted and printed with a neutral tag.
namespace log_level {
constexpr LogLevel DEBUG = 0;
constexpr LogLevel INFO = 1;
constexpr LogLevel WARN = 2;
constexpr LogLevel ERROR = 3;
constexpr LogLevel CRIT = 4;
}  // namespace log_level

struct LogRecord {
  std::int64_t time = 0;  // system clock, nanoseconds since the Unix epoch
  int level = 0;
  std::string text;
};

class Logger {
 public:
  static constexpr std::size_t kHistoryCapacity = 10000;

  static Logger& Instance();

  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Records and prints one finished message unless its level is below the minimum.
  void Log(LogLevel level, std::string text);

  // Shows the date in the time stamp of the following lines (used for the start banner).
  void SetShowDate(bool show);

  LogLevel min_level() const { return min_level_; }

  // Each "{...}" span takes the next argument (nothing once they are used up); "{{" and "}}"
  // are literal braces; a '{' with no later '}' stays as it is; extra arguments are ignored.
  static std::string Format(std::string_view format, const std::vector<std::string>& args);

  template <typename... Args>
  static std::string Format(std::string_view format, const Args&... args) {
    return Format(format, std::vector<std::string>{ToText(args)...});
  }

  // Logs at a level; below the minimum level nothing is converted or built.
  template <typename... Args>
  static void LogFormat(LogLevel level, std::string_view format, const Args&... args) {
    Logger& logger = Instance();
    if (level < logger.min_level_) return;
    logger.Log(level, Format(format, args...));
  }

  // A fixed text goes to Log as it is: a brace in it is no placeholder.
  static void LogDebug(std::string_view text) {
    Logger& logger = Instance();
    if (log_level::DEBUG < logger.min_level_) return;
    logger.Log(log_level::DEBUG, std::string(text));
  }
  static void LogInfo(std::string_view text) { LogFormat(log_level::INFO, text); }
  static void LogWarn(std::string_view text) { LogFormat(log_level::WARN, text); }
  static void LogError(std::string_view text) { LogFormat(log_level::ERROR, text); }

  template <typename... Args>
  static void LogDebugFormat(std::string_view format, const Args&... args) {
    LogFormat(log_level::DEBUG, format, args...);
  }
  template <typename... Args>
  static void LogInfoFormat(std::string_view format, const Args&... args) {
    LogFormat(log_level::INFO, format, args...);
  }
  template <typename... Args>
  static void LogWarnFormat(std::string_view format, const Args&... args) {
    LogFormat(log_level::WARN, format, args...);
  }
  template <typename... Args>
  static void LogErrorFormat(std::string_view format, const Args&... args) {
    LogFormat(log_level::ERROR, format, args...);
  }

  static std::string FormatText(std::string_view format, const std::string& text) {
    return Format(format, text);
  }
  static std::string FormatIdText(std::string_view format, int id, const std::string& text) {
    return Format(format, id, text);
  }
  static std::string FormatInt(std::string_view format, int value) { return Format(format, value); }
  static std::string FormatTextIntIntInt(std::string_view format, const std::string& text, int a,
                                         int b, int c) {
    return Format(format, text, a, b, c);
  }

  // The whole line Print writes for a record, line feed included.
  static std::string FormatLine(const LogRecord& record, bool show_date, bool colour);

  // For tests: a copy of the kept records, oldest first.
  std::deque<LogRecord> History() const;

 private:
  // Lowers the minimum level in tests, so that DEBUG lines can be seen.
  friend class LoggerTestPeer;

  Logger();
  ~Logger() = default;

  void Print(const LogRecord& record);

  template <typename T>
  static std::string ToText(const T& value) {
    if constexpr (std::is_integral_v<T>) {
      return std::to_string(value);
    } else {
      static_assert(std::is_convertible_v<const T&, std::string_view>,
                    "log arguments are integers or texts");
      return std::string(std::string_view(value));
    }
  }

  mutable std::mutex config_mutex_;
  std::mutex print_mutex_;
  LogLevel min_level_ = log_level::INFO;  // never changes after construction, except in tests
  LogLevel flush_level_ = log_level::WARN;
  bool colour_ = false;
  bool show_date_ = false;
  std::size_t history_capacity_ = kHistoryCapacity;
  std::deque<LogRecord> history_;
};

}  // namespace ostrel::middleware2
