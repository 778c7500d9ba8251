// Kinematics templates are the application's files, read and written back: whatever yaml-cpp
// loads is written so that it loads again to the same nodes (kinds, texts, tags, a quoted scalar
// still quoted), or not written at all; never a crash, a hang or an exception.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "model/yaml_footprint.hpp"
#include "model/yaml_writer.hpp"

namespace {

// One node as a reader gets it: "~", a scalar's tag and text, "[", "{" or the end "]".
struct Token {
  std::string tag;
  std::string text;
  bool operator==(const Token& other) const { return tag == other.tag && text == other.text; }
};

// The nodes in document order, up to a budget and a depth: aliases can make a document a cycle
// or exponentially large. yaml-cpp reads no deeper than 500.
void Describe(const YAML::Node& node, std::vector<Token>& out, int& budget, int depth = 0) {
  if (--budget < 0 || depth > 600) return;
  switch (node.Type()) {
    case YAML::NodeType::Null:
      out.push_back({"", "~"});
      return;
    case YAML::NodeType::Scalar:
      out.push_back({node.Tag(), "'" + node.Scalar()});
      return;
    case YAML::NodeType::Sequence:
      out.push_back({node.Tag(), "["});
      for (const YAML::Node& element : node) Describe(element, out, budget, depth + 1);
      out.push_back({"", "]"});
      return;
    case YAML::NodeType::Map:
      out.push_back({node.Tag(), "{"});
      for (const auto& pair : node) {
        Describe(pair.first, out, budget, depth + 1);
        Describe(pair.second, out, budget, depth + 1);
      }
      out.push_back({"", "]"});
      return;
    default:
      out.push_back({"", "undefined"});
  }
}

std::vector<std::vector<Token>> Described(const std::vector<YAML::Node>& documents) {
  std::vector<std::vector<Token>> described;
  for (const YAML::Node& document : documents) {
    int budget = 20000;
    described.emplace_back();
    Describe(document, described.back(), budget);
  }
  return described;
}

// The same nodes, but that a plain scalar yaml-cpp cannot write plain (a control character in
// it, say) comes back quoted: a string either way. A quoted one must stay quoted.
bool Same(const std::vector<std::vector<Token>>& before,
          const std::vector<std::vector<Token>>& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t d = 0; d < before.size(); ++d) {
    if (before[d].size() != after[d].size()) return false;
    for (std::size_t i = 0; i < before[d].size(); ++i) {
      const Token& was = before[d][i];
      const Token& is = after[d][i];
      const bool quoted_now = was.tag == "?" && is.tag == "!" && was.text[0] == '\'';
      if (!(was == is) && !(quoted_now && was.text == is.text)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel::orva_impl::model_files;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<YAML::Node> documents;
  try {
    const YamlFootprint footprint = MeasureYaml(text);
    if (footprint.unwritable) return 0;
    documents = YAML::LoadAll(text);
  } catch (const YAML::Exception&) {
    return 0;
  }
  const auto before = Described(documents);
  // False where yaml-cpp's emitter would not write what its lenient reader took (checked by
  // reading the text back), and the save fails: nothing to compare then.
  std::string written;
  if (!WriteDocuments(documents, text, 64 * size + 65536, written)) return 0;
  std::vector<YAML::Node> again;
  try {
    again = YAML::LoadAll(written);
  } catch (const YAML::Exception& e) {
    std::fprintf(stderr, "written text does not load: %s\n%s\n", e.what(), written.c_str());
    std::abort();
  }
  // An empty text has no document, and is written as none.
  if (!Same(before, Described(again))) {
    std::fprintf(stderr, "written text means something else:\n%s\n", written.c_str());
    std::abort();
  }
  return 0;
}
