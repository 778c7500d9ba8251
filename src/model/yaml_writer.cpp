#include "model/yaml_writer.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "model/yaml_events.hpp"

namespace ostrel::orva_impl::model_files {
namespace {

// Longest simple key that every reader takes; a longer key must be explicit ("? key").
constexpr std::size_t kSimpleKeyLimit = 1024;

// Marks a node's tag as an index into the writer's table. No tag yaml-cpp reads from a text can
// start with a control character.
constexpr char kStamp = '\x01';

// Whether yaml-cpp writes the tag (as "!<tag>"); it drops the non-specific ones.
bool Written(const std::string& tag) { return !tag.empty() && tag != "?" && tag != "!"; }

// Whether `value` holds a character that a YAML 1.1 reader takes for a line break (folding the
// spaces around it) or refuses when it stands raw in the text: U+007F, U+0085, U+2028, U+2029,
// U+FFFE, U+FFFF. yaml-cpp writes them raw, also inside double quotes, all but U+0085.
bool HasUnsafeCharacter(const std::string& value) {
  const auto at = [&value](std::size_t i) { return static_cast<unsigned char>(value[i]); };
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = at(i);
    if (c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < value.size() && at(i + 1) == 0x85) return true;
    if (i + 2 < value.size()) {
      if (c == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9)) return true;
      if (c == 0xEF && at(i + 1) == 0xBF && (at(i + 2) == 0xBE || at(i + 2) == 0xBF)) return true;
    }
  }
  return false;
}

// Whether the node yaml-cpp found at `mark` in `text` carries the tag "!" itself ("! 1", or
// "!<!>"), rather than only quotes, which yaml-cpp also reads as "!". Its properties (a tag and
// an anchor, in either order, apart by blanks, line breaks or comments) start at the mark, which
// counts from after a byte order mark. As yaml-cpp's scanner, a "!" is bare when what follows
// can neither name a handle nor a tag.
bool HasBareTag(const std::string& text, const YAML::Mark& mark) {
  if (mark.pos < 0) return false;
  std::size_t at = static_cast<std::size_t>(mark.pos);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at += 3;
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto ends_anchor = [&is_space](char c) {
    return is_space(c) || c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
  };
  const auto names = [](char c) {  // a word character, one of a tag, or another "!"
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 ||
           std::string_view("-#;/?:@&=+$_.~*'()!%").find(c) != std::string_view::npos;
  };
  for (int property = 0; property < 2 && at < text.size(); ++property) {
    if (text[at] == '!') {
      if (text.compare(at, 2, "!<") == 0) return text.compare(at, 4, "!<!>") == 0;
      return at + 1 == text.size() || !names(text[at + 1]);
    }
    if (text[at] != '&') return false;
    while (at < text.size() && !ends_anchor(text[at])) ++at;
    while (at < text.size()) {
      if (text[at] == '#') {
        while (at < text.size() && text[at] != '\n') ++at;
      } else if (is_space(text[at])) {
        ++at;
      } else {
        break;
      }
    }
  }
  return false;
}

// Writes a scalar's text: see the header. A plain scalar (tag "?"), one of ours (no tag) and one
// whose tag is written ("!" bare included) are written as yaml-cpp chooses: in any form the tag
// keeps their meaning.
void WriteScalarText(YAML::Emitter& out, const std::string& tag, bool bare,
                     const std::string& value) {
  if (tag.empty() || tag == "?") {
    // yaml-cpp would write "--- a" or "... a" plain, which read at the start of a line (the
    // whole of a document) is a document marker.
    const bool marker = value.compare(0, 3, "---") == 0 || value.compare(0, 3, "...") == 0;
    if (marker) out << YAML::DoubleQuoted;
    out << value;
  } else if (HasUnsafeCharacter(value)) {
    out << YAML::DoubleQuoted << YAML::EscapeNonAscii << value;
  } else if (tag == "!" && !bare) {
    out << YAML::DoubleQuoted << value;
  } else {
    out << value;
  }
}

// Whether a scalar key could be written longer than a simple key may be: with its tag, an
// anchor, and its text as written in a flow collection, where yaml-cpp quotes more than in a
// block one. The text is rendered only where its length alone does not tell.
bool NeedsExplicitKey(const std::string& tag, bool bare, const std::string& value) {
  const std::size_t properties = (Written(tag) ? tag.size() + 4 : 0) + 14;  // "!<>", "&N", spaces
  if (properties + value.size() > kSimpleKeyLimit) return true;
  // An escape takes at most four bytes for each byte of the text; two more for the quotes.
  if (properties + 4 * value.size() + 2 <= kSimpleKeyLimit) return false;
  YAML::Emitter rendered;
  rendered << YAML::Flow << YAML::BeginSeq;
  WriteScalarText(rendered, tag, bare, value);
  rendered << YAML::EndSeq;
  return properties + rendered.size() - 2 > kSimpleKeyLimit;  // without "[" and "]"
}

// The nodes a text holds, as a reader meets them: one record a node (its kind, anchor, tag and
// text), in document order. A tag yaml-cpp may drop or give ("", "?" or "!": a plain scalar it
// must quote reads back "!") counts as none; the quoting rules are this file's, not the record's.
class Trace {
 public:
  void Document() { text_ += 'D'; }
  void Node(char kind, YAML::anchor_t anchor, const std::string& tag = "",
            const std::string& value = "") {
    text_ += kind;
    text_ += std::to_string(anchor);
    text_ += '\0';
    if (Written(tag)) text_ += tag;
    text_ += '\0';
    text_ += value;
    text_ += '\0';
  }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// Checks, record by record as the parser goes, that a text holds the nodes of `expected`.
class TraceCheck : public YAML::EventHandler {
 public:
  explicit TraceCheck(const std::string& expected) : expected_(expected) {}

  bool Complete() const { return at_ == expected_.size(); }

  void OnDocumentStart(const YAML::Mark&) override {
    record_.clear();
    record_.Document();
    Compare();
  }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { Record('~', anchor); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override { Record('*', anchor); }
  void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    Record('s', anchor, tag, value);
  }
  void OnSequenceStart(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Record('[', anchor, tag);
  }
  void OnSequenceEnd() override { Record(']', 0); }
  void OnMapStart(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Record('{', anchor, tag);
  }
  void OnMapEnd() override { Record('}', 0); }

  // Thrown to stop the parser at the first difference.
  struct Differs {};

 private:
  void Record(char kind, YAML::anchor_t anchor, const std::string& tag = "",
              const std::string& value = "") {
    record_.clear();
    record_.Node(kind, anchor, tag, value);
    Compare();
  }
  void Compare() {
    const std::string& record = record_.text();
    if (expected_.compare(at_, record.size(), record) != 0) throw Differs();
    at_ += record.size();
  }

  const std::string& expected_;
  std::size_t at_ = 0;
  Trace record_;
};

class DocumentWriter {
 public:
  DocumentWriter(YAML::Emitter& out, const std::string& text, std::size_t limit, Trace& trace)
      : out_(out), text_(text), limit_(limit), trace_(trace) {}

  bool Write(const YAML::Node& root) {
    Count(root);
    trace_.Document();
    Emit(root);
    return Fits();
  }

 private:
  // What the writer knows of one node, found again through the index in its tag.
  struct Entry {
    std::string tag;    // the node's own
    bool bare = false;  // tagged "!" in the text
    int references = 0;
    int anchor = 0;             // once written: the anchor its aliases name
    bool explicit_key = false;  // written first as a map key that must be explicit
    bool block = false;         // a collection that must be written in block style
  };

  bool Fits() const { return !lost_ && out_.good() && out_.size() <= limit_; }

  // The node's entry, or null for a node that Count did not stamp.
  Entry* Find(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    std::size_t index = 0;
    if (tag.size() < 2 || tag[0] != kStamp) return nullptr;
    const auto parsed = std::from_chars(tag.data() + 1, tag.data() + tag.size(), index);
    if (parsed.ec != std::errc() || parsed.ptr != tag.data() + tag.size()) return nullptr;
    return index < entries_.size() ? &entries_[index] : nullptr;
  }

  // Counts the references to every node, visiting each one's children on its first visit only,
  // in the order Emit writes them; returns whether the node, written where it is first met,
  // must be in block style (so must every flow collection around it).
  bool Count(const YAML::Node& node) {
    if (Entry* seen = Find(node)) {
      ++seen->references;
      return false;  // an alias here
    }
    const std::size_t index = entries_.size();
    const std::string& tag = node.Tag();
    // Only a scalar can be quoted: a collection tagged "!" has it written, also a new map made
    // after one, which has no place in the text.
    const bool bare = tag == "!" && (!node.IsScalar() || HasBareTag(text_, node.Mark()));
    entries_.push_back({tag, bare, 1});
    YAML::Node stamped = node;  // the same node: a Node is a handle
    stamped.SetTag(kStamp + std::to_string(index));
    bool block = false;
    if (node.IsSequence()) {
      for (const YAML::Node& element : node) block = Count(element) || block;
    } else if (node.IsMap()) {
      for (const auto& pair : node) {
        const bool first_seen = Find(pair.first) == nullptr;
        block = Count(pair.first) || block;
        const Entry* key = first_seen ? Find(pair.first) : nullptr;
        if (key != nullptr && pair.first.IsScalar() &&
            NeedsExplicitKey(key->tag, key->bare, pair.first.Scalar())) {
          Find(pair.first)->explicit_key = true;
          block = true;
        }
        block = Count(pair.second) || block;
      }
    }
    entries_[index].block = block;
    return block;
  }

  void Properties(const Entry& entry) {
    if (Written(entry.tag)) {
      out_ << YAML::VerbatimTag(entry.tag);
    } else if (entry.bare) {
      out_ << YAML::LocalTag("");  // "!"
    }
    if (entry.anchor != 0) out_ << YAML::Anchor(std::to_string(entry.anchor));
  }

  void Style(const Entry& entry, const YAML::Node& node) {
    if (entry.block || node.Style() == YAML::EmitterStyle::Block) {
      out_ << YAML::Block;
    } else if (node.Style() == YAML::EmitterStyle::Flow) {
      out_ << YAML::Flow;
    }
    // As yaml-cpp does: the node's style overrides, not changes, the emitter's settings.
    out_.RestoreGlobalModifiedSettings();
  }

  void Emit(const YAML::Node& node) {
    if (!Fits()) return;
    Entry* entry = Find(node);
    if (entry == nullptr) {
      lost_ = true;  // a node without a handle of its own, which cannot be stamped
      return;
    }
    if (entry->references > 1) {
      if (entry->anchor != 0) {
        out_ << YAML::Alias(std::to_string(entry->anchor));
        trace_.Node('*', entry->anchor);
        return;
      }
      entry->anchor = ++anchors_;
    }
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
        break;
      case YAML::NodeType::Null:
        if (entry->anchor != 0) out_ << YAML::Anchor(std::to_string(entry->anchor));
        out_ << YAML::Null;
        trace_.Node('~', entry->anchor);
        break;
      case YAML::NodeType::Scalar:
        Properties(*entry);
        WriteScalarText(out_, entry->tag, entry->bare, node.Scalar());
        trace_.Node('s', entry->anchor, entry->tag, node.Scalar());
        break;
      case YAML::NodeType::Sequence:
        Properties(*entry);
        Style(*entry, node);
        out_ << YAML::BeginSeq;
        trace_.Node('[', entry->anchor, entry->tag);
        for (const YAML::Node& element : node) Emit(element);
        out_ << YAML::EndSeq;
        trace_.Node(']', 0);
        break;
      case YAML::NodeType::Map:
        Properties(*entry);
        Style(*entry, node);
        out_ << YAML::BeginMap;
        trace_.Node('{', entry->anchor, entry->tag);
        for (const auto& pair : node) {
          out_ << YAML::Key;
          const Entry* key = Find(pair.first);
          const bool explicit_key = key != nullptr && key->explicit_key && key->anchor == 0;
          // Before the key's properties, which yaml-cpp would otherwise start as a simple key.
          if (explicit_key) out_ << YAML::LongKey;
          Emit(pair.first);
          // yaml-cpp sets the key format of a key above 1,024 bytes once more, and undoes the two
          // in the order they were made, which leaves every later key explicit.
          if (explicit_key) out_.SetMapFormat(YAML::Auto);
          out_ << YAML::Value;
          Emit(pair.second);
        }
        out_ << YAML::EndMap;
        trace_.Node('}', 0);
        break;
    }
  }

  YAML::Emitter& out_;
  const std::string& text_;
  const std::size_t limit_;
  Trace& trace_;
  std::vector<Entry> entries_;
  int anchors_ = 0;
  bool lost_ = false;
};

// Whether `written` reads back to the nodes of `expected`, so that a scalar yaml-cpp's emitter
// writes so that its reader takes it for something else (a text of a lenient read) is never saved.
bool ReadsBack(const std::string& written, const std::string& expected) {
  TraceCheck check(expected);
  try {
    ParseYaml(written, check);
  } catch (const TraceCheck::Differs&) {
    return false;
  } catch (const YAML::Exception&) {
    return false;
  }
  return check.Complete();
}

}  // namespace

bool WriteDocuments(std::vector<YAML::Node> documents, const std::string& text, std::size_t limit,
                    std::string& out) {
  out.clear();
  Trace trace;
  for (const YAML::Node& document : documents) {
    // An emitter of its own for each document, as yaml-cpp's cannot start a document after the
    // first with a tag or an anchor ("Unexpected begin document"); the separator is the one it
    // writes. Anchors are numbered from 1 in each document, as yaml-cpp numbers them.
    YAML::Emitter emitter;
    DocumentWriter writer(emitter, text, limit - std::min(limit, out.size()), trace);
    if (!writer.Write(document)) return false;
    if (!out.empty()) out += "\n---\n";
    out.append(emitter.c_str(), emitter.size());
    if (out.size() > limit) return false;
  }
  documents.clear();  // not needed to read the text back
  return ReadsBack(out, trace.text());
}

}  // namespace ostrel::orva_impl::model_files
