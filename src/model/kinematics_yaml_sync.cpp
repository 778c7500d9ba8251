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

namespace ostrel::orva_impl::model_files {
namespace {

const std::string kTag = "[ostrel::orva::Model::SyncKinematicsYAML] ";

// The double as printf's %.17g writes it, whatever the locale; YAML's names for the
// non-finite values.
std::string Scalar(double value) {
  if (std::isnan(value)) return ".nan";
  if (std::isinf(value)) return value > 0 ? ".inf" : "-.inf";
  std::array<char, 40> text{};
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 17);
  return std::string(text.data(), result.ptr);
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
// may still be saved (through an alias): a key node in both would be saved as an alias key.
YAML::Node KeyCopy(const YAML::Node& key) {
  if (!key.IsScalar()) return key;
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
    YAML::Node value = replacements[found].second;
    // A scalar keeps its tag, as when the value was set in place.
    if (value.IsScalar()) value.SetTag(pair.second.Tag());
    out.force_insert(KeyCopy(pair.first), value);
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

}  // namespace

std::size_t SyncKinematicsYaml(const std::string& template_path, const UrdfSource& fetch_urdf) {
  const auto not_loaded = [&] {
    return std::invalid_argument(kTag + "Failed to load template YAML at [" + template_path + "]");
  };
  std::vector<YAML::Node> documents;
  try {
    std::string text;
    if (base::ReadRegularFile(template_path, kYamlTemplateLimit, text).status !=
        base::RegularFileRead::Status::kRead) {
      throw not_loaded();
    }
    documents = YAML::LoadAll(text);
  } catch (const YAML::Exception&) {
    throw not_loaded();
  } catch (const std::bad_alloc&) {
    throw not_loaded();
  }
  // An empty file has no document: a null one, as YAML::Load reads it.
  if (documents.empty()) documents.emplace_back();
  const YAML::Node& document = documents.front();
  const YAML::Node kinematics = document["kinematics"];
  if (!kinematics) {
    throw std::invalid_argument(kTag + "Missing <kinematics> root node in the template YAML");
  }
  tinyxml2::XMLDocument source;
  const tinyxml2::XMLElement& robot = FetchRobotElement(source, fetch_urdf, kTag);

  // Keys set on a sequence would turn it into a map of its indices, so it is refused as a
  // scalar is; a null entry is an empty one and becomes a map.
  RequireMapOrNull(kinematics, "kinematics");
  std::vector<std::pair<std::string, Replacements>> joints;
  std::size_t count = 0;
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

  YAML::Emitter emitter;
  for (const YAML::Node& each : documents) emitter << each;
  if (!emitter.good() || !base::ReplaceFile(template_path, emitter.c_str(), emitter.size())) {
    throw std::runtime_error(kTag + "Failed to save updated YAML to [" + template_path + "]");
  }
  return count;
}

}  // namespace ostrel::orva_impl::model_files
