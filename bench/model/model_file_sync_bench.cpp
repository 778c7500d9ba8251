// Peak memory and time of the template syncs on templates exactly at their size limits, shape by
// shape, for choosing the limits: each sync runs in a forked child, and the figures are that
// child's peak resident size (ru_maxrss), peak address space (VmPeak), the process's own included
// (the baseline rows), and wall time; then the saved file's size and its ratio to the template.
// Opens no DDS. Run: build/bench/model/model_file_sync_bench [percent of the limits; above 100
// the templates are refused unread]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/model_file_sync.hpp"

namespace {

namespace fs = std::filesystem;
using ostrel::orva_impl::model_files::kUrdfTemplateLimit;
using ostrel::orva_impl::model_files::kYamlTemplateLimit;
using ostrel::orva_impl::model_files::SyncKinematicsYaml;
using ostrel::orva_impl::model_files::SyncUrdfTemplate;
using ostrel::orva_impl::model_files::UrdfSource;

// A seven-joint arm.
constexpr char kRobotUrdf[] = R"(<robot name="robot">
  <joint name="j1"><origin xyz="0 0 0.155" rpy="0 0 1.5707963"/></joint>
  <joint name="j2"><origin xyz="1 2 3" rpy="0.4 0.5 0.6"/></joint>
  <joint name="j3"><origin xyz="0.1 0.2 0.3" rpy="0.4 0.5 0.6"/></joint>
  <joint name="j4"><origin xyz="-0.1 0.2 0.3" rpy="0.4 -0.5 0.6"/></joint>
  <joint name="j5"><origin xyz="0.1 -0.2 0.3" rpy="0.4 0.5 -0.6"/></joint>
  <joint name="j6"><origin xyz="0.1 0.2 -0.3" rpy="-0.4 0.5 0.6"/></joint>
  <joint name="j7"><origin xyz="-1e-300 2e300 -0" rpy="-3.141592653589793 0 1e-7"/></joint>
</robot>)";

// A template is made of head, then unit as many times as fits, then tail; name labels the printed
// row.
struct Shape {
  const char* name;
  std::string head;
  std::string unit;  // repeated to fill the template
  std::string tail;
};

// `head`, `unit` repeated, `tail`, padded with spaces to exactly `size` bytes.
std::string Filled(const Shape& shape, std::uintmax_t size) {
  std::string text = shape.head;
  // A unit is added only while head, the units and tail still fit. For example, head 10, unit 4,
  // tail 8 and size 30 give three units (10+12+8=30). The empty check keeps a shape with no unit
  // from looping forever.
  while (!shape.unit.empty() && text.size() + shape.unit.size() + shape.tail.size() <= size) {
    text += shape.unit;
  }
  text += shape.tail;
  // Pads the remainder with spaces, or cuts the tail when head and tail alone are longer, so every
  // template is exactly size bytes.
  text.resize(size, ' ');
  return text;
}

std::string Repeated(const std::string& unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

// A monotonic clock, so wall time is unaffected by changes to the system clock.
double Seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// `count` attributes of distinct names, as short as they can be, with empty values.
std::string Attributes(int count) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string name;
    // Names count in bijective base 52: 0 to 51 give a to Z, 52 gives aa, 53 ab and 104 ba. The
    // minus one after each division lets aa follow Z with no gap, so every name is distinct and as
    // short as possible.
    for (int rest = i;; rest = rest / static_cast<int>(letters.size()) - 1) {
      name.insert(name.begin(), letters[static_cast<std::size_t>(rest) % letters.size()]);
      if (rest < static_cast<int>(letters.size())) break;
    }
    text += name + "=\"\"";
  }
  return text;
}

// Element(256) gives the one-element unit of the shape at the attribute limit.
std::string Element(int attributes) { return "<e " + Attributes(attributes) + "/>"; }

// Block maps nested `depth` deep, each level one space further in.
std::string Indented(int depth) {
  std::string text;
  // Level k is indented k spaces, so depth 3 gives "a:\n a:\n  a:\n". The caller places the leaf
  // at depth spaces.
  for (int level = 0; level < depth; ++level) text += std::string(level, ' ') + "a:\n";
  return text;
}

// A block sequence of one map in each map, `depth` deep, as written by hand: "- b:" under "a:".
std::string IndentedSequences(int depth) {
  std::string text = "a:\n";
  for (int level = 0; level < depth; ++level) {
    // Each "- b:" sits two spaces further in than the one before, so depth 2 gives "a:\n- b:\n  -
    // b:\n"; the caller puts the leaf at twice depth spaces.
    text += std::string(2 * level, ' ') + "- b:\n";
  }
  return text;
}

// VmPeak in KiB from this process's status, or 0 when the line is missing. It is called in the
// child, so it includes everything inherited from the parent.
std::uintmax_t VmPeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmPeak:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10);
  }
  return 0;
}

// Runs the sync in a child; prints its peaks, its outcome and the saved file's size.
void Measure(const char* format, const Shape& shape, std::uintmax_t size,
             const std::function<void(const std::string&)>& sync) {
  // The pid in the name keeps simultaneous runs apart. The same file is written as the template,
  // rewritten by the sync, and measured afterwards.
  const fs::path path = fs::temp_directory_path() /
                        ("ostrel_file_sync_bench_" + std::to_string(::getpid()) + ".template");
  { std::ofstream(path, std::ios::binary) << Filled(shape, size); }
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Taken before fork, so the seconds cover the fork, the sync, and the child's exit and reaping.
  const double start = Seconds();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    std::string outcome = "ok";
    try {
      // A thrown exception becomes the outcome text, and the peaks still cover what the sync used
      // before it gave up.
      sync(path.string());
    } catch (const std::exception& e) {
      outcome = e.what();
    }
    // The outcome is cut to 60 bytes to keep the printed row narrow.
    const std::string out = std::to_string(VmPeakKiB()) + " " + outcome.substr(0, 60);
    // _exit skips the destructors and atexit handlers copied from the parent. A short write exits
    // with 1, which the parent reports as the child dying.
    const bool written =
        ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  // Reads until end of file, which comes only once every write end is closed. That is why the
  // parent closes its own write end first.
  std::string out;
  char buffer[512];
  ssize_t count = 0;
  while ((count = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, buffer + count);
  ::close(fds[0]);
  int status = 0;
  // wait4 fills usage with the child's resources; Linux gives ru_maxrss in KiB, so the row divides
  // by 1024 to show MiB.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double seconds = Seconds() - start;
  std::istringstream fields(out);
  std::uintmax_t vm_peak_kib = 0;
  fields >> vm_peak_kib;
  std::string outcome;
  // The rest of the line after the number and its spaces is the outcome, which may itself contain
  // spaces.
  std::getline(fields >> std::ws, outcome);
  // A signal or a non-zero exit replaces whatever the child wrote.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    outcome = "child died, status " + std::to_string(status);
  std::error_code error;
  // The error_code forms do not throw when the file is missing; file_size then returns the
  // all-ones error value.
  const std::uintmax_t saved = fs::file_size(path, error);
  fs::remove(path, error);
  std::printf("%-5s %-44s %9ju %8.1f %8.1f %7.2f %10ju %6.1f  %s\n", format, shape.name, size,
              static_cast<double>(usage.ru_maxrss) / 1024.0,
              static_cast<double>(vm_peak_kib) / 1024.0, seconds, saved,
              static_cast<double>(saved) / static_cast<double>(size), outcome.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The percentage of each limit, 100 by default. Text strtod cannot parse gives 0, and every
  // template is then empty.
  const double percent = argc > 1 ? std::strtod(argv[1], nullptr) : 100.0;
  const auto scaled = [percent](std::uintmax_t limit) {
    // For example, a limit of 1,000,000 bytes at 110 gives 1,100,000, with any fraction truncated
    // toward zero.
    return static_cast<std::uintmax_t>(static_cast<double>(limit) * percent / 100.0);
  };
  // Every sync is handed the same seven-joint URDF and a success result.
  const UrdfSource robot = [](std::string& urdf) {
    urdf = kRobotUrdf;
    return true;
  };
  const auto urdf_sync = [&robot](const std::string& path) { SyncUrdfTemplate(path, robot); };
  const auto yaml_sync = [&robot](const std::string& path) { SyncKinematicsYaml(path, robot); };

  // tinyxml2 refuses elements nested deeper than 100; the leaves are printed 4 spaces per level.
  const std::string joint = R"(<robot><joint name="j1"><origin xyz="0" rpy="0"/></joint>)";
  // robot plus 97 <a> puts the unit 98 levels deep, just inside tinyxml2's nesting bound.
  const std::vector<Shape> urdf_shapes = {
      {"empty elements <a/>", joint, "<a/>", "</robot>"},
      {"text and elements x<a/>", joint, "x<a/>", "</robot>"},
      {"attributes <a b=\"\" c=\"\" .../>", joint, R"(<a b="" c="" d="" e="" f="" g="" h=""/>)",
       "</robot>"},
      {"comments <!---->", joint, "<!---->", "</robot>"},
      {"leaves <b/> 98 levels deep", joint + Repeated("<a>", 97), "<b/>",
       Repeated("</a>", 97) + "</robot>"},
      {"comments 98 levels deep", joint + Repeated("<a>", 97), "<!---->",
       Repeated("</a>", 97) + "</robot>"},
      {"unknown nodes <!> 98 levels deep", joint + Repeated("<a>", 97), "<!>",
       Repeated("</a>", 97) + "</robot>"},
      {"elements of 256 short attributes (the limit)", joint, Element(256), "</robot>"},
      {"one element of 115,000 attributes", joint + "<e " + Attributes(115000), "", "/></robot>"},
      {"an attribute of ' (printed &apos;)", joint + "<a b=\"", "'", "\"/></robot>"},
      {"text of > (printed &gt;)", joint + "<a>", ">", "</a></robot>"},
  };
  // Most YAML shapes list j1 and j2 under kinematics and put their bulk under a separate key.
  const std::string listed = "kinematics: {j1: {x: 0}, j2: {}}\nbulk: ";
  const std::vector<Shape> yaml_shapes = {
      {"flow sequence [1,1,...]", listed + "[", "1,", "1]"},
      {"one-pair maps [:,:,...]", listed + "[", ":,", ":]"},
      {"flow map of keys {a,a,...}", listed + "{", "a,", "a}"},
      {"flow map {a: 1,...}", listed + "{", "a: 1,", "a: 1}"},
      {"block sequence - 1", listed + "\n", "- 1\n", ""},
      {"empty sequences [[],[],...]", listed + "[", "[],", "[]]"},
      {"aliases [&a 1,*a,*a,...]", listed + "[&a 1,", "*a,", "*a]"},
      {"anchor and alias pairs [&a 1,*a,...]", listed + "[", "&a 1,*a,", "1]"},
      {"documents ---", "kinematics: {j1: {}}\n", "---\n", ""},
      {"a long scalar", listed + "'", "a", "'"},
      {"root map {kinematics: ..., a,a,...}", "{kinematics: {j1: {}}, ", "a,", "a}"},
      {"kinematics {j1: {}, a,a,...}", "kinematics: {j1: {}, ", "a,", "a}"},
      {"a listed entry {j1: {a,a,...}}", "kinematics: {j1: {", "a,", "a}}"},
      {"a listed entry aliased [*e,*e,...]", "kinematics: {j1: &e {a: 1}}\nbulk: [", "*e,", "*e]"},
      {"an entry of {a,a,...} aliased by 7 joints", "e: &e {", "a,",
       "a}\nkinematics: {j1: *e, j2: *e, j3: *e, j4: *e, j5: *e, j6: *e, j7: *e}\n"},
      {"an entry of {a,a,...} aliased by 1 joint", "e: &e {", "a,", "a}\nkinematics: {j1: *e}\n"},
      {"an entry of {:,:,...} aliased by 1 joint", "e: &e {", ":,", ":}\nkinematics: {j1: *e}\n"},
      {"half a scalar, half {:,:,...} aliased by 2",
       "s: '" + std::string(128 * 1024, 's') + "'\ne: &e {", ":,",
       ":}\nkinematics: {j1: *e, j2: *e}\n"},
      {"a root of {a,a,...} as kinematics and entry", "&r {kinematics: *r, j1: *r, ", "a,", "a}"},
      {"a %TAG of 8,000 bytes [!e!a,...]",
       "%TAG !e! tag:" + std::string(8000, 'x') + "\n---\n" + listed + "[", "!e!a,", "!e!a]"},
      {"a %TAG of 8,000 bytes, used 100 times",
       "%TAG !e! tag:" + std::string(8000, 'x') + "\n---\n" + listed + "[" +
           Repeated("!e!a 1,", 100),
       "1,", "1]"},
      {"a %TAG of 1,000 bytes at the tag limit",
       "%TAG !e! tag:" + std::string(1000, 'x') + "\n---\n" + listed + "[" +
           Repeated("!e!a,", 2060),
       "1,", "1]"},
      {"standard tags [!!a 1,...]", listed + "[", "!!a 1,", "1]"},
      {"quoted numbers ['1.0',...]", listed + "[", "'1.0',", "'1.0']"},
      {"a quoted string of raw control bytes", listed + "'", "\x01", "'"},
      {"a quoted string of U+2028", listed + "'", "\u2028", "'"},
      {"long keys {? k*1100: 1,...}", listed + "{", "? " + std::string(1100, 'k') + ": 1,", "a}"},
      {"long tagged keys in flow [{? !!str k*1100: 1}]", listed + "[",
       "{? !!str " + std::string(1100, 'k') + ": 1},", "1]"},
      {"keys of 300 quotes {'\"...': 1}", listed + "{", "'" + std::string(300, '"') + "': 1,",
       "a}"},
      {"block maps 490 deep, 1 space a level", listed + "\n" + Indented(490),
       std::string(490, ' ') + "b: 1\n", ""},
      {"block sequences in maps 240 deep", listed + "\n" + IndentedSequences(240),
       std::string(480, ' ') + "- 1\n", ""},
  };

  // Both limits are printed so each row's byte count can be read against them.
  std::printf("URDF limit %ju bytes, YAML limit %ju bytes; templates at %.0f%% of them\n",
              kUrdfTemplateLimit, kYamlTemplateLimit, percent);
  std::printf("%-5s %-44s %9s %8s %8s %7s %10s %6s  %s\n", "", "shape", "bytes", "RSS MiB",
              "VM MiB", "seconds", "saved", "ratio", "outcome");
  // The joint plus the 8 bytes of "</robot>" leaves no padding. The row shows the peaks of the
  // process and its smallest sync.
  Measure("URDF", {"baseline: a joint", joint, "", "</robot>"}, joint.size() + 8, urdf_sync);
  for (const Shape& shape : urdf_shapes) {
    Measure("URDF", shape, scaled(kUrdfTemplateLimit), urdf_sync);
  }
  // Exactly the 21 bytes of the one entry, the YAML baseline.
  Measure("YAML", {"baseline: one entry", "kinematics: {j1: {}}\n", "", ""}, 21, yaml_sync);
  for (const Shape& shape : yaml_shapes) {
    Measure("YAML", shape, scaled(kYamlTemplateLimit), yaml_sync);
  }
  // Every row is printed as it finishes, so the exit status does not reflect the outcomes.
  return 0;
}
