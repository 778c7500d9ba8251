/*
 * Runs yaml-cpp's parser over the text one document at a time, handing each event through a
 * Guarded wrapper to the caller's handler. The wrapper remembers the position where each document
 * began; a later document that begins at the same position means the parser consumed no text, so
 * it throws instead of letting ParseYaml's loop run forever.
 */
#include "model/yaml_events.hpp"

#include <sstream>

#include <yaml-cpp/yaml.h>

namespace ostrel::orva_impl::model_files {
namespace {

// Passes every event on, and stops a document that starts where the one before started.
class Guarded : public YAML::EventHandler {
 public:
  explicit Guarded(YAML::EventHandler& handler) : handler_(handler) {}

  void OnDocumentStart(const YAML::Mark& mark) override {
    // The post-increment skips the first document, so only a repeat counts: a document at pos 12
    // followed by another at pos 12 throws.
    if (documents_++ > 0 && mark.pos == last_start_) {
      throw YAML::ParserException(mark, "a document that takes no text");
    }
    last_start_ = mark.pos;
    handler_.OnDocumentStart(mark);
  }
  void OnDocumentEnd() override { handler_.OnDocumentEnd(); }
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    handler_.OnNull(mark, anchor);
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    handler_.OnAlias(mark, anchor);
  }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    handler_.OnScalar(mark, tag, anchor, value);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value style) override {
    handler_.OnSequenceStart(mark, tag, anchor, style);
  }
  void OnSequenceEnd() override { handler_.OnSequenceEnd(); }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override {
    handler_.OnMapStart(mark, tag, anchor, style);
  }
  void OnMapEnd() override { handler_.OnMapEnd(); }

 private:
  YAML::EventHandler& handler_;
  int documents_ = 0;
  int last_start_ = -1;
};

}  // namespace

void ParseYaml(const std::string& text, YAML::EventHandler& handler) {
  std::istringstream stream(text);
  YAML::Parser parser(stream);
  Guarded guarded(handler);
  // Ends when the parser reports no further document, or earlier when Guarded or the parser
  // throws.
  while (parser.HandleNextDocument(guarded)) {
  }
}

}  // namespace ostrel::orva_impl::model_files
