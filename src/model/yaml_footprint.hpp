#pragma once

// What a YAML text takes once yaml-cpp has loaded it, found by parsing it without loading it.

#include <cstddef>
#include <string>

namespace ostrel::orva_impl::model_files {

struct YamlFootprint {
  // Bytes of the tags yaml-cpp resolves and writes out in full ("!<tag>"): a "%TAG" directive
  // can make each short tag in the text stand for a long one.
  std::size_t written_tag_bytes = 0;
  // What the loaded documents hold: the nodes and aliases, the bytes of their scalars, and the
  // bytes of their tags, "?" (plain) and "!" (quoted) included.
  std::size_t nodes = 0;
  std::size_t scalar_bytes = 0;
  std::size_t tag_bytes = 0;
  // Whether a scalar holds text that yaml-cpp's emitter, once it quotes the scalar, writes as
  // U+FFFD: bytes that are no UTF-8, a surrogate or a noncharacter (U+FDD0 to U+FDEF, U+FFFE and
  // U+FFFF of any plane), which the file or an escape ("\uFFFE") can give.
  bool unwritable = false;
};

// Parses every document of `text`; throws as ParseYaml (yaml_events.hpp).
YamlFootprint MeasureYaml(const std::string& text);

}  // namespace ostrel::orva_impl::model_files
