#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml2.h>
#include <yaml-cpp/yaml.h>

#include "base/read_regular_file.hpp"
#include "base/replace_file.hpp"
#include "logger/logger.hpp"
#include "model/fetched_urdf.hpp"
#include "model/model_file_sync.hpp"
#include "model/urdf_origin.hpp"
#include "model/yaml_footprint.hpp"
#include "model/yaml_writer.hpp"

namespace ostrel::orva_impl::model_files {
namespace {

const std::string kTag = "[ostrel::orva::Model::SyncKinematicsYAML] ";

// The double as printf's %.17g writes it, whatever the locale; YAML's names for the
// non-finite values. An exponent without a point ("1e-300") gets ".0": a YAML 1.1 reader takes
// a float only with a point, and would read a string.
std::string Scalar(double value) {
  if (std::isnan(value)) return ".nan";
  if (std::isinf(value)) return value > 0 ? ".inf" : "-.inf";
  std::array<char, 40> text{};
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 17);
  std::string scalar(text.data(), result.ptr);
  const auto exponent = scalar.find('e');
  if (exponent != std::string::npos && scalar.find('.') == std::string::npos) {
    scalar.insert(exponent, ".0");
  }
  return scalar;
}

// New values of a map's keys, in the order that keys the map lacks are appended in.
using Replacements = std::vector<std::pair<std::string, YAML::Node>>;

void Replace(Replacements& replacements, const std::string& key, YAML::Node value) {
  for (auto& [name, node] : replacements) {
    if (name == key) {
      node.reset(value);  // rebinds; an assignment would write into the node
      return;
    }
  }
  replacements.emplace_back(key, std::move(value));
}

void ReplaceTriple(Replacements& replacements, const std::array<const char*, 3>& keys,
                   const Eigen::Vector3d& values) {
  for (int i = 0; i < 3; ++i) {
    Replace(replacements, keys[static_cast<std::size_t>(i)], YAML::Node(Scalar(values[i])));
  }
}

// A new scalar of the same text and tag as `key`; a collection as key stays shared. The old map
// may still be saved (through an alias): a key node in both would be saved as an alias key. A
// key tagged "!" (quoted, or "!" written) stays shared too: only the template's own node tells
// the writer which of the two it was.
YAML::Node KeyCopy(const YAML::Node& key) {
  if (!key.IsScalar() || key.Tag() == "!") return key;
  YAML::Node copy(key.Scalar());
  copy.SetTag(key.Tag());
  return copy;
}

// Fills the new map `out` with the pairs of `map` (a map or null) in their order, sharing their
// values, except that the first value of each replaced key is the replacement; keys the map
// lacks are appended. Nothing reachable from `map` is written to: an alias is the anchored node
// itself, so a value assigned there would show wherever the anchor is used. `out` is the new
// root or already in it: yaml-cpp copies the template's whole node list into every new map
// that gets a template node while it keeps a list of its own, so only the root does.
void CopyReplacing(const YAML::Node& map, const Replacements& replacements, YAML::Node& out) {
  out.SetStyle(map.Style());
  out.SetTag(map.Tag());
  std::vector<bool> used(replacements.size(), false);
  for (const auto& pair : map) {
    std::size_t found = replacements.size();
    if (pair.first.IsScalar()) {
      for (std::size_t i = 0; i < replacements.size(); ++i) {
        if (!used[i] && replacements[i].first == pair.first.Scalar()) {
          found = i;
          break;
        }
      }
    }
    if (found == replacements.size()) {
      out.force_insert(KeyCopy(pair.first), pair.second);
      continue;
    }
    used[found] = true;
    // A plain number, whatever tag or quotes the old value had.
    out.force_insert(KeyCopy(pair.first), replacements[found].second);
  }
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    if (!used[i]) out.force_insert(replacements[i].first, replacements[i].second);
  }
}

// A template part that keys are set in: yaml-cpp's own exception for indexing the wrong kind.
void RequireMapOrNull(const YAML::Node& node, const std::string& key) {
  if (!node.IsMap() && !node.IsNull()) throw YAML::BadSubscript(node.Mark(), key);
}

// The document with the listed joints' keys replaced, in new nodes along the path from the
// root, so that the template's own nodes keep their values.
YAML::Node WithJointValues(const YAML::Node& document, const YAML::Node& kinematics,
                           const std::vector<std::pair<std::string, Replacements>>& joints) {
  YAML::Node root(YAML::NodeType::Map);
  YAML::Node new_kinematics(YAML::NodeType::Map);
  CopyReplacing(document, {{"kinematics", new_kinematics}}, root);
  Replacements entries;
  for (const auto& joint : joints) {
    entries.emplace_back(joint.first, YAML::Node(YAML::NodeType::Map));
  }
  CopyReplacing(kinematics, entries, new_kinematics);
  for (std::size_t i = 0; i < joints.size(); ++i) {
    CopyReplacing(kinematics[joints[i].first], joints[i].second, entries[i].second);
  }
  return root;
}

// Whether the copies WithJointValues may make hold no more than the template itself: the pairs
// of the root, of "kinematics" and of each of its entries, each with a key of its own (KeyCopy).
// Without aliases each pair is copied once at most; an entry that aliases share is copied for
// each of them.
bool CopiesFit(const YAML::Node& document, const YAML::Node& kinematics,
               const YamlFootprint& footprint) {
  std::size_t weight = 0;  // as the footprint counts nodes and scalar bytes: key and value
  std::size_t tag_bytes = 0;
  const auto add = [&](const YAML::Node& map) {
    if (!map.IsMap()) return;
    for (const auto& pair : map) {
      weight += 2;
      if (!pair.first.IsScalar()) continue;
      weight += pair.first.Scalar().size();
      tag_bytes += pair.first.Tag().size();
    }
  };
  add(document);
  add(kinematics);
  if (kinematics.IsMap()) {
    for (const auto& entry : kinematics) add(entry.second);
  }
  return weight <= footprint.nodes + footprint.scalar_bytes + kYamlCopyAllowance &&
         tag_bytes <= footprint.tag_bytes + kYamlCopyAllowance;
}

}  // namespace

std::size_t SyncKinematicsYaml(const std::string& template_path, const UrdfSource& fetch_urdf) {
  const auto not_loaded = [&] {
    return std::invalid_argument(kTag + "Failed to load template YAML at [" + template_path + "]");
  };
  const auto not_saved = [&] {
    return std::runtime_error(kTag + "Failed to save updated YAML to [" + template_path + "]");
  };
  std::string text;
  std::vector<YAML::Node> documents;
  YamlFootprint footprint;
  try {
    if (base::ReadRegularFile(template_path, kYamlTemplateLimit, text).status !=
        base::RegularFileRead::Status::kRead) {
      throw not_loaded();
    }
    // Measured first: the tags a "%TAG" directive lengthens would be held in every node.
    footprint = MeasureYaml(text);
    if (footprint.written_tag_bytes > kYamlTagBytesPerByte * text.size() || footprint.unwritable) {
      throw not_loaded();
    }
    documents = YAML::LoadAll(text);
    // An empty file has no document: a null one, as YAML::Load reads it.
    if (documents.empty()) documents.emplace_back();
  } catch (const YAML::Exception&) {
    throw not_loaded();
  } catch (const std::bad_alloc&) {
    throw not_loaded();
  }
  const YAML::Node& document = documents.front();
  // yaml-cpp's own exception for a scalar at the top level goes to the caller as it is.
  YAML::Node kinematics = [&] {
    try {
      YAML::Node found = document["kinematics"];
      if (!found) {
        throw std::invalid_argument(kTag + "Missing <kinematics> root node in the template YAML");
      }
      if (!CopiesFit(document, found, footprint)) throw not_loaded();
      return found;
    } catch (const std::bad_alloc&) {
      throw not_loaded();
    }
  }();
  std::size_t count = 0;
  try {
    tinyxml2::XMLDocument source;
    const tinyxml2::XMLElement& robot = FetchRobotElement(source, fetch_urdf, kTag);

    // Keys set on a sequence would turn it into a map of its indices, so it is refused as a
    // scalar is; a null entry is an empty one and becomes a map.
    RequireMapOrNull(kinematics, "kinematics");
    std::vector<std::pair<std::string, Replacements>> joints;
    for (const tinyxml2::XMLElement* joint = robot.FirstChildElement("joint"); joint != nullptr;
         joint = joint->NextSiblingElement("joint")) {
      const char* name = joint->Attribute("name");
      if (name == nullptr || !kinematics[name]) continue;
      RequireMapOrNull(kinematics[name], name);
      const std::optional<rigid::JointOrigin> origin = rigid::ReadJointOrigin(*joint);
      if (!origin) continue;
      // A joint named twice in the URDF: the later origin's values win, as when set in place.
      auto entry = std::find_if(joints.begin(), joints.end(),
                                [name](const auto& listed) { return listed.first == name; });
      if (entry == joints.end()) {
        joints.emplace_back(name, Replacements{});
        entry = std::prev(joints.end());
      }
      if (origin->xyz) ReplaceTriple(entry->second, {"x", "y", "z"}, *origin->xyz);
      if (origin->rpy) ReplaceTriple(entry->second, {"roll", "pitch", "yaw"}, *origin->rpy);
      ++count;
      middleware2::Logger::LogDebugFormat("[ostrel::orva::Model::SyncKinematicsYAML] Synced [{}]",
                                          name);
    }
    if (!joints.empty()) documents.front().reset(WithJointValues(document, kinematics, joints));
    // The nodes are freed once written, before the text is read back, when nothing else holds
    // them: `joints` and `kinematics` share their memory.
    joints.clear();
    kinematics.reset();

    std::string saved;
    const std::size_t limit =
        kYamlSavedBytesPerByte * text.size() + kYamlSavedAllowance + kYamlSyncedJointBytes * count;
    if (!WriteDocuments(std::move(documents), text, limit, saved) ||
        !base::ReplaceFile(template_path, saved.data(), saved.size())) {
      throw not_saved();
    }
  } catch (const std::bad_alloc&) {
    throw not_saved();
  }
  return count;
}

}  // namespace ostrel::orva_impl::model_files
