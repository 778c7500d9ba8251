#include "model/xml_attribute_count.hpp"

#include <cstring>

#include <tinyxml2.h>

namespace ostrel::orva_impl::model_files {
namespace {

using tinyxml2::XMLUtil;

// Past the first `end` from `p` on, as tinyxml2 finds the end of a comment, a declaration,
// CDATA, an unknown or an attribute value; null when there is none (tinyxml2 then fails).
const char* Past(const char* p, const char* end) {
  const char* found = std::strstr(p, end);
  return found == nullptr ? nullptr : found + std::strlen(end);
}

bool StartsName(char c) { return XMLUtil::IsNameStartChar(static_cast<unsigned char>(c)); }

const char* PastName(const char* p) {
  ++p;
  while (*p != '\0' && XMLUtil::IsNameChar(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Reads the tag that follows a "<" as XMLElement::ParseDeep and ParseAttributes do. Returns the
// text past it; null where tinyxml2 fails, or at an attribute beyond `limit` (`over` then set).
const char* PastTag(const char* p, std::size_t limit, bool& over) {
  p = XMLUtil::SkipWhiteSpace(p, nullptr);
  if (*p == '/') ++p;
  if (!StartsName(*p)) return nullptr;
  p = PastName(p);
  for (std::size_t count = 0;;) {
    p = XMLUtil::SkipWhiteSpace(p, nullptr);
    if (*p == '>') return p + 1;
    if (p[0] == '/' && p[1] == '>') return p + 2;
    if (!StartsName(*p)) return nullptr;
    if (++count > limit) {
      over = true;
      return nullptr;
    }
    p = XMLUtil::SkipWhiteSpace(PastName(p), nullptr);
    if (*p != '=') return nullptr;
    p = XMLUtil::SkipWhiteSpace(p + 1, nullptr);
    if (*p != '"' && *p != '\'') return nullptr;
    const char quote[] = {*p, '\0'};
    p = Past(p + 1, quote);
    if (p == nullptr) return nullptr;
  }
}

}  // namespace

bool AttributesWithin(const std::string& xml, std::size_t limit) {
  bool over = false;
  // Each node starts where XMLDocument::Identify looks, in the order it tries the headers.
  // Nesting needs no tracking: an element's content is read by the same loop.
  for (const char* p = xml.c_str(); p != nullptr && *p != '\0';) {
    p = XMLUtil::SkipWhiteSpace(p, nullptr);
    if (*p != '<') {
      p = std::strchr(p, '<');  // text (or a byte-order mark) ends at the next '<', if any
    } else if (XMLUtil::StringEqual(p, "<?", 2)) {
      p = Past(p + 2, "?>");
    } else if (XMLUtil::StringEqual(p, "<!--", 4)) {
      p = Past(p + 4, "-->");
    } else if (XMLUtil::StringEqual(p, "<![CDATA[", 9)) {
      p = Past(p + 9, "]]>");
    } else if (XMLUtil::StringEqual(p, "<!", 2)) {
      p = Past(p + 2, ">");
    } else {
      p = PastTag(p + 1, limit, over);
    }
  }
  return !over;
}

}  // namespace ostrel::orva_impl::model_files
