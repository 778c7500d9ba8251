/*
 * Implements the process-wide logger. Log stamps each record with the system clock and appends it
 * under config_mutex_ to a history capped at history_capacity_. It then prints the record under
 * print_mutex_, and each line goes out in a single fwrite. Print copies the date, colour and flush
 * settings under config_mutex_ and passes them to FormatLine, which builds the time stamp, the
 * level tag and the text. Format expands the brace placeholders used by the LogFormat helpers.
 */
#include "logger/logger.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace ostrel::middleware2 {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

struct LevelStyle {
  std::string_view tag;
  std::string_view start;
};

// Any level outside the five known ones falls to the default: a blank tag whose start sequence is
// the reset sequence, so the line prints uncoloured.
LevelStyle StyleOf(LogLevel level) {
  switch (level) {
    case log_level::DEBUG:
      return {" DEBUG ", "\x1b[1;30;46m"};
    case log_level::INFO:
      return {" INFO ", "\x1b[1;30;42m"};
    case log_level::WARN:
      return {" WARN ", "\x1b[1;30;43m"};
    case log_level::ERROR:
      return {" ERROR ", "\x1b[1;97;41m"};
    case log_level::CRIT:
      return {" CRIT ", "\x1b[1;97;41m"};
    default:
      return {" ", kReset};
  }
}

}  // namespace

Logger& Logger::Instance() {
  // Deliberately never destroyed: DDS threads may still log during static destruction.
  static Logger& instance = *new Logger();
  return instance;
}

// Colour is decided once, from whether file descriptor 1 is a terminal. Output redirected to a
// file or pipe gets plain text.
Logger::Logger() : colour_(isatty(1) != 0) {}

std::string Logger::Format(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size());
  std::size_t next_arg = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    // A single '}' outside a placeholder is not doubled and is copied as an ordinary character.
    const bool doubled = i + 1 < format.size() && format[i + 1] == c;
    if (c == '{' && doubled) {
      out += '{';
      i += 2;
    } else if (c == '{') {
      // Example: Format("a {x} b {}", {"1"}) gives "a 1 b ". The text inside a span is ignored,
      // and the second span finds no argument left but still advances next_arg.
      const std::size_t close = format.find('}', i);
      if (close == std::string_view::npos) {
        // With no closing brace anywhere later in the text, the '{' is emitted as a literal and
        // scanning continues, so the rest of the text is still copied.
        out += '{';
        ++i;
        continue;
      }
      if (next_arg < args.size()) out += args[next_arg];
      ++next_arg;
      i = close + 1;
    } else if (c == '}' && doubled) {
      out += '}';
      i += 2;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

void Logger::Log(LogLevel level, std::string text) {
  if (level < min_level_) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  LogRecord record{std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), level,
                   std::move(text)};
  {
    std::lock_guard<std::mutex> lock(config_mutex_);
    // The history lock is released before print_mutex_ is taken. Print locks config_mutex_ again
    // inside, so the order is always print lock first, then config lock, and never the reverse.
    history_.push_back(record);
    while (history_.size() > history_capacity_) history_.pop_front();
  }
  std::lock_guard<std::mutex> lock(print_mutex_);
  Print(record);
}

void Logger::SetShowDate(bool show) {
  std::lock_guard<std::mutex> lock(config_mutex_);
  show_date_ = show;
}

std::deque<LogRecord> Logger::History() const {
  std::lock_guard<std::mutex> lock(config_mutex_);
  return history_;
}

std::string Logger::FormatLine(const LogRecord& record, bool show_date, bool colour) {
  // Example: a time of 5123456789 ns gives 5 whole seconds for strftime and 123 for the
  // millisecond field.
  const std::time_t seconds = static_cast<std::time_t>(record.time / 1000000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[48];
  std::size_t used =
      std::strftime(stamp, sizeof stamp, show_date ? "[%Y-%m-%d %H:%M:%S" : "[%H:%M:%S", &local);
  const int millis = static_cast<int>((record.time / 1000000) % 1000);
  const int written = std::snprintf(stamp + used, sizeof stamp - used, ".%03d]", millis);
  // snprintf returns the length it wanted to write. Clamping that to the space left minus the
  // terminator keeps used inside stamp even if the text was cut short.
  if (written > 0) used += std::min(static_cast<std::size_t>(written), sizeof stamp - used - 1);

  const LevelStyle style = StyleOf(record.level);
  std::string line;
  line.reserve(used + record.text.size() + 32);
  line.append(stamp, used);
  line += ' ';
  // Only the tag is coloured. kReset right after it leaves the message text in the terminal's own
  // colours.
  if (colour) line += style.start;
  line += style.tag;
  if (colour) line += kReset;
  line += ' ';
  line += record.text;
  line += '\n';
  return line;
}

void Logger::Print(const LogRecord& record) {
  bool show_date = false;
  bool colour = false;
  LogLevel flush_level = 0;
  {
    std::lock_guard<std::mutex> lock(config_mutex_);
    show_date = show_date_;
    colour = colour_;
    flush_level = flush_level_;
  }
  const std::string line = FormatLine(record, show_date, colour);
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Records at or above flush_level (WARN by default) are flushed at once. Lower levels may stay
  // in the stdout buffer.
  if (record.level >= flush_level) std::fflush(stdout);
}

}  // namespace ostrel::middleware2
