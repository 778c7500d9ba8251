#pragma once

// Bounding the attributes of each XML element before tinyxml2 reads them: it checks every new
// attribute of an element against all earlier ones, so that loading an element takes time
// quadratic in its attributes (a 1 MiB template whose one element carries 116,000 takes 30 s).

#include <cstddef>
#include <string>

namespace ostrel::orva_impl::model_files {

// Most attributes an element of a URDF template may carry; a template with more on one element
// is refused with the load text, unparsed. Real URDF elements carry fewer than ten. At this
// limit the slowest template within kUrdfTemplateLimit, elements of 256 short attributes each,
// is synced in ~0.2 s.
inline constexpr std::size_t kUrdfAttributeLimit = 256;

// Whether no element of `xml` carries more than `limit` attributes, end tags included (tinyxml2
// reads attributes there too). The text is split as tinyxml2 splits it, up to its first NUL and
// with tinyxml2's own character classes, so that nothing it reads as an attribute goes
// uncounted. Past a point where tinyxml2 fails (a misplaced declaration, a mismatched end tag)
// counting may go on, which refuses only a template that cannot load anyway.
bool AttributesWithin(const std::string& xml, std::size_t limit);

}  // namespace ostrel::orva_impl::model_files
