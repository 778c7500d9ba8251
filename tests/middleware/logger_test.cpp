/*
 * Tests the Logger singleton: the brace-placeholder formatter and its typed front ends, the
 * rendering of one record as a timestamped line with an optional date and ANSI colours, filtering
 * by minimum level, the bounded history of kept records, and whole lines under concurrent logging.
 * All tests share the one instance, so they rely on its minimum level being INFO and undo what
 * they change: LoggerTestPeer lowers the level for one scope, and LoggerLine pins TZ to UTC.
 * Standard output is captured around every call that prints.
 */
#include "logger/logger.hpp"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::middleware2 {

// Lets DEBUG lines through for one scope.
class LoggerTestPeer {
 public:
  // Reaches the private min_level_ directly and restores it in the destructor, so later tests that
  // assert the INFO default are unaffected.
  LoggerTestPeer() : saved_(Logger::Instance().min_level_) {
    Logger::Instance().min_level_ = log_level::DEBUG;
  }
  ~LoggerTestPeer() { Logger::Instance().min_level_ = saved_; }
  LoggerTestPeer(const LoggerTestPeer&) = delete;
  LoggerTestPeer& operator=(const LoggerTestPeer&) = delete;

 private:
  LogLevel saved_;
};

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

struct FormatCase {
  const char* format;
  std::vector<std::string> args;
  const char* expected;
};

TEST(LoggerFormat, PlaceholderRules) {
  // The rules these rows establish: "{" opens a placeholder up to the next "}" and its content is
  // ignored ("{:>8}" and "{ {}" both take one argument), missing arguments become empty, surplus
  // arguments are dropped, "{{" and "}}" become single braces, and an unclosed "{" or a lone "}"
  // is kept as written.
  const FormatCase cases[] = {
      {"a{}b{}c", {"X"}, "aXbc"},
      {"a{}b{}c", {"X", "Y", "Z"}, "aXbYc"},
      {"{{}}", {}, "{}"},
      {"{{{}}}", {"X"}, "{X}"},
      {"}}}", {}, "}}"},
      {"{:>8}", {"X"}, "X"},
      {"{ {}", {"X", "Y"}, "X"},
      {"a{b", {"X"}, "a{b"},
      {"a}b", {}, "a}b"},
      {"", {"X"}, ""},
      {"{}", {"exactly this"}, "exactly this"},
      {"{}{}", {}, ""},
      {"x{", {}, "x{"},
      {"{}{", {"A"}, "A{"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Logger::Format(c.format, c.args), c.expected) << "format '" << c.format << "'";
  }
}

// The front ends turn integers, including the extremes, and texts into strings before formatting;
// a call with no arguments still resolves escaped braces.
TEST(LoggerFormat, FrontEndsConvertIntegersAndTexts) {
  EXPECT_EQ(Logger::FormatInt("n={}", -42), "n=-42");
  EXPECT_EQ(Logger::FormatInt("n={}", 0), "n=0");
  EXPECT_EQ(Logger::FormatText("[{}]", "t"), "[t]");
  EXPECT_EQ(Logger::FormatIdText("id {} is {}", 7, "seven"), "id 7 is seven");
  EXPECT_EQ(Logger::FormatTextIntIntInt("{}: {} {} {}", "v", 1, -2, 2147483647),
            "v: 1 -2 2147483647");
  EXPECT_EQ(Logger::Format("{} {} {}", 18446744073709551615ULL, std::string("s"), "c"),
            "18446744073709551615 s c");
  EXPECT_EQ(Logger::Format("plain {{text}}"), "plain {text}");
}

// Builds a record from nanoseconds since the epoch, a level and a text.
LogRecord At(std::int64_t ns, int level, std::string text) { return {ns, level, std::move(text)}; }

class LoggerLine : public ::testing::Test {
 protected:
  // FormatLine shows local time, so the fixture forces UTC and afterwards restores the previous
  // TZ, or removes it if it was unset; tzset makes the C library reread the variable.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::string saved_tz_;
  bool had_tz_ = false;
};

// 2023-11-14 22:13:20 UTC plus 5 ms.
constexpr std::int64_t kTime = 1700000000005000000LL;

// Time is shown to the millisecond: 5000000 ns past the second gives .005, and adding 987000000
// gives .992. The second argument adds the date and the third adds colour; the tag has two spaces
// on each side, and an empty text still ends the line.
TEST_F(LoggerLine, PlainLine) {
  EXPECT_EQ(Logger::FormatLine(At(kTime, log_level::INFO, "hello"), false, false),
            "[22:13:20.005]  INFO  hello\n");
  EXPECT_EQ(Logger::FormatLine(At(kTime + 987000000, log_level::WARN, ""), false, false),
            "[22:13:20.992]  WARN  \n");
  EXPECT_EQ(Logger::FormatLine(At(kTime, log_level::ERROR, "e"), true, false),
            "[2023-11-14 22:13:20.005]  ERROR  e\n");
}

TEST_F(LoggerLine, LevelTagsAndColours) {
  struct Case {
    int level;
    const char* plain;
    const char* coloured;
  };
  // Levels 0 to 4 have tags; out-of-range levels such as 7 and -1 get an empty tag, and in colour
  // mode a reset code takes the place of a colour.
  const Case cases[] = {
      {0, "  DEBUG  m", " \x1b[1;30;46m DEBUG \x1b[0m m"},
      {1, "  INFO  m", " \x1b[1;30;42m INFO \x1b[0m m"},
      {2, "  WARN  m", " \x1b[1;30;43m WARN \x1b[0m m"},
      {3, "  ERROR  m", " \x1b[1;97;41m ERROR \x1b[0m m"},
      {4, "  CRIT  m", " \x1b[1;97;41m CRIT \x1b[0m m"},
      {7, "   m", " \x1b[0m \x1b[0m m"},
      {-1, "   m", " \x1b[0m \x1b[0m m"},
  };
  const std::string stamp = "[22:13:20.005]";
  for (const auto& c : cases) {
    EXPECT_EQ(Logger::FormatLine(At(kTime, c.level, "m"), false, false), stamp + c.plain + "\n")
        << "level " << c.level;
    EXPECT_EQ(Logger::FormatLine(At(kTime, c.level, "m"), false, true), stamp + c.coloured + "\n")
        << "level " << c.level;
  }
}

std::size_t HistorySize() { return Logger::Instance().History().size(); }

// The INFO marker is logged first, so if it is still the newest history entry afterwards, none of
// the lower-level calls, including one with a negative level, was stored.
TEST(LoggerLog, BelowMinimumIsNeitherPrintedNorKept) {
  Logger& logger = Logger::Instance();
  ASSERT_EQ(logger.min_level(), log_level::INFO);
  logger.Log(log_level::INFO, "marker");
  const std::size_t before = HistorySize();
  CaptureStdout();
  logger.Log(log_level::DEBUG, "debug text");
  logger.Log(-3, "negative level");
  Logger::LogDebug("debug text");
  Logger::LogDebugFormat("debug {}", std::string("arg"));
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(out, "");
  EXPECT_EQ(HistorySize(), before);
  EXPECT_EQ(logger.History().back().text, "marker");
}

TEST(LoggerLog, PrintsAndKeepsFormattedRecord) {
  // The exact uncoloured text checked below holds only when standard output is not a terminal.
  if (isatty(1)) GTEST_SKIP() << "standard output is a terminal; lines are coloured";
  CaptureStdout();
  Logger::LogWarnFormat("w {} {}", 3, std::string("x"));
  Logger::LogInfo("brace {{}} text {}");
  Logger::LogErrorFormat("{}", std::string("err"));
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  const std::regex line(R"(\[\d\d:\d\d:\d\d\.\d{3}\]  (WARN|INFO|ERROR)  [^\n]*\n)");
  std::istringstream lines(out);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) {
    EXPECT_TRUE(std::regex_match(l + "\n", line)) << l;
    // Keeps what follows the timestamp, so the comparison does not depend on the clock.
    got.push_back(l.substr(l.find(']') + 1));
  }
  EXPECT_EQ(got,
            (std::vector<std::string>{"  WARN  w 3 x", "  INFO  brace {} text ", "  ERROR  err"}));
  const auto history = Logger::Instance().History();
  ASSERT_GE(history.size(), 3u);
  EXPECT_EQ(history.back().text, "err");
  EXPECT_EQ(history.back().level, log_level::ERROR);
}

// A plain DEBUG text is logged as it is; the format front ends and the other plain texts still
// go through the formatter.
TEST(LoggerLog, PlainDebugTextKeepsItsBraces) {
  // LogDebug stores its text verbatim, while LogDebugFormat and LogInfo resolve placeholders and
  // escapes.
  const struct {
    const char* front_end;
    std::function<void()> log;
    LogLevel level;
    const char* kept;
  } rows[] = {
      {"LogDebug", [] { Logger::LogDebug("a {x} {{}} }} {"); }, log_level::DEBUG,
       "a {x} {{}} }} {"},
      {"LogDebugFormat", [] { Logger::LogDebugFormat("d {} {{}}", std::string("X")); },
       log_level::DEBUG, "d X {}"},
      {"LogInfo", [] { Logger::LogInfo("i {x} {{}}"); }, log_level::INFO, "i  {}"},
  };
  // Lowers the minimum level for the whole loop, so the DEBUG rows reach the history at all.
  LoggerTestPeer debug_lines;
  for (const auto& row : rows) {
    CaptureStdout();
    row.log();
    // The printed line is discarded; the check reads the newest history record instead.
    GetCapturedStdout();
    const LogRecord last = Logger::Instance().History().back();
    EXPECT_EQ(last.level, row.level) << row.front_end;
    EXPECT_EQ(last.text, row.kept) << row.front_end;
  }
}

TEST(LoggerLog, DateOnlyWhileSwitchedOn) {
  Logger& logger = Logger::Instance();
  CaptureStdout();
  // The date is shown only while switched on, and it is switched off again so later tests on the
  // shared instance see time-only lines.
  logger.SetShowDate(true);
  logger.Log(log_level::INFO, "banner");
  logger.SetShowDate(false);
  logger.Log(log_level::INFO, "after");
  const std::string out = GetCapturedStdout();
  const std::regex expected(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] [^\n]*banner\n)"
                            R"(\[\d\d:\d\d:\d\d\.\d{3}\] [^\n]*after\n)");
  EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

TEST(LoggerLog, HistoryKeepsTheNewest10000) {
  Logger& logger = Logger::Instance();
  CaptureStdout();
  // Logs 10001 records, from "h0" to "h10000", so with the capacity of 10000 only the oldest one,
  // "h0", is evicted.
  for (int i = 0; i <= 10000; ++i) logger.Log(log_level::INFO, "h" + std::to_string(i));
  GetCapturedStdout();
  const auto history = logger.History();
  ASSERT_EQ(history.size(), Logger::kHistoryCapacity);
  EXPECT_EQ(history.front().text, "h1");
  EXPECT_EQ(history.back().text, "h10000");
}

// Four threads log 500 lines each; every captured line must match the whole pattern, and the count
// must be 2000, so two lines interleaved in the output would fail either check.
TEST(LoggerLog, ConcurrentLinesStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 500;
  CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        Logger::LogInfoFormat("thread {} line {} {}", t, i, std::string(40, 'a' + t));
      }
    });
  }
  for (auto& th : threads) th.join();
  const std::string out = GetCapturedStdout();
  const std::regex line(
      R"(\[\d\d:\d\d:\d\d\.\d{3}\] .*INFO.* thread (\d) line \d+ (a{40}|b{40}|c{40}|d{40}))");
  std::istringstream lines(out);
  int count = 0;
  for (std::string l; std::getline(lines, l); ++count) {
    ASSERT_TRUE(std::regex_match(l, line)) << l;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace ostrel::middleware2
