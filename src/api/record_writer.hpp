#pragma once

// Writes the shared text form of a record: "{", one `"name": value` line per field joined by
// ", " and a line break, then a line break and "}".

#include <ostream>
#include <string>

namespace ostrel {
namespace orva_impl {

class RecordWriter {
 public:
  explicit RecordWriter(std::ostream& os) : os_(os) { os_ << "{\n"; }

  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Closes the record and returns the stream.
  std::ostream& End() { return os_ << "\n}"; }

  // Starts a field and returns the stream for its value.
  std::ostream& Field(const char* name) {
    if (!first_) os_ << ", \n";
    first_ = false;
    return os_ << '"' << name << "\": ";
  }

  // An integer in decimal whatever base the caller set, without changing the stream's flags.
  template <typename Integer>
  void Decimal(const char* name, Integer value) {
    Field(name) << std::to_string(value);
  }

  // A text value, quoted as stored, without escaping.
  void Text(const char* name, const std::string& value) { Field(name) << '"' << value << '"'; }

  // Numbers in the stream's current notation and precision: "[a, b, c]".
  template <typename Range>
  void List(const char* name, const Range& values) {
    std::ostream& os = Field(name);
    os << '[';
    const char* separator = "";
    for (const auto& value : values) {
      os << separator << value;
      separator = ", ";
    }
    os << ']';
  }

 private:
  std::ostream& os_;
  bool first_ = true;
};

}  // namespace orva_impl
}  // namespace ostrel
