#pragma once

// Writing loaded YAML documents back so that they mean the same to every YAML reader.

#include <cstddef>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

namespace ostrel::orva_impl::model_files {

// Writes `documents`, loaded from `text`, one after another into `out`, as yaml-cpp's emitter
// writes them with `emitter << document`, "---" between them (yaml-cpp's layout: each collection in
// its own flow or block style, a shared node anchored &1, &2, ... where it first appears and
// aliased after), except where that would change what a reader gets:
// - yaml-cpp reads both a quoted scalar and one tagged "!" with the tag "!" (a string to it), and
//   drops that tag when writing: "1.0", "yes", "0755" would come back plain, a float, a boolean
//   and an int to a YAML 1.1 reader (PyYAML, most robot software), and a "<<" key a merge key.
//   A quoted scalar is written double-quoted; a node the text tags "!" keeps that tag ("! 1"),
//   which PyYAML reads as if untagged, so both readers read it as before.
// - A quoted or tagged scalar holding a character that a YAML 1.1 reader takes for a line break
//   (folding the spaces around it) or refuses raw (U+007F, U+0085, U+2028, U+2029, U+FFFE,
//   U+FFFF) is written double-quoted with every non-ASCII character escaped.
// - A map key that could be written longer than 1,024 characters, which readers do not take as
//   a simple key, is written as an explicit key ("? key" then ": value"). A flow collection that
//   holds such a key, itself or in a flow collection inside it, is written in block style:
//   yaml-cpp writes an explicit first key of a flow map without the space after "?".
// - A plain scalar that starts as a document marker ("---", "...") is written double-quoted.
// - A document after the first may start with a tag or an anchor, which yaml-cpp's emitter
//   refuses there.
// Other scalars are written as yaml-cpp chooses. Returns false, having stopped, once `out` holds
// more than `limit` bytes or the emitter has failed; and false when `out`, read again by
// yaml-cpp, does not give the nodes written (same kinds, anchors, aliases, texts and written
// tags): yaml-cpp's reader takes texts that are no YAML (its plain scalars may hold ": " or
// "]"), which its emitter then writes so that they read back as something else, or not at all.
//
// The documents are consumed: their tags are overwritten while they are written (yaml-cpp offers
// no other node identity than pairwise comparison), so they must not be used afterwards; they are
// released before the text is read back, and freed then where no other handle holds them. A node
// tagged "!" is told apart by its place in `text` (its mark), so it must be the template's own,
// not a copy.
bool WriteDocuments(std::vector<YAML::Node> documents, const std::string& text, std::size_t limit,
                    std::string& out);

}  // namespace ostrel::orva_impl::model_files
