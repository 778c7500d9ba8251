#include "model/yaml_footprint.hpp"

#include <string>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include "model/yaml_events.hpp"

namespace ostrel::orva_impl::model_files {
namespace {

// Whether yaml-cpp's emitter, once it quotes `text`, writes other text: it replaces what is not
// UTF-8 (a stray byte, a sequence cut short, one too long, a surrogate) and the noncharacters by
// U+FFFD, which yaml-cpp's reader lets through from the file or an escape ("\uFFFE").
bool HasUnwritableText(const std::string& text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || i + length > text.size()) return true;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return true;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) {
      return true;
    }
    i += length;
  }
  return false;
}

class Measure : public YAML::EventHandler {
 public:
  explicit Measure(YamlFootprint& footprint) : footprint_(footprint) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override { ++footprint_.nodes; }
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override { ++footprint_.nodes; }
  void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t,
                const std::string& value) override {
    Node(tag, value.size());
    if (!footprint_.unwritable) footprint_.unwritable = HasUnwritableText(value);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string& tag, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    Node(tag, 0);
  }
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string& tag, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {
    Node(tag, 0);
  }
  void OnMapEnd() override {}

 private:
  void Node(const std::string& tag, std::size_t value_bytes) {
    // The non-specific tags are kept in every node and never written.
    if (!tag.empty() && tag != "?" && tag != "!") footprint_.written_tag_bytes += tag.size();
    ++footprint_.nodes;
    footprint_.scalar_bytes += value_bytes;
    footprint_.tag_bytes += tag.size();
  }

  YamlFootprint& footprint_;
};

}  // namespace

YamlFootprint MeasureYaml(const std::string& text) {
  YamlFootprint footprint;
  Measure measure(footprint);
  ParseYaml(text, measure);
  return footprint;
}

}  // namespace ostrel::orva_impl::model_files
