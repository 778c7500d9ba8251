#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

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

void SetTriple(YAML::Node joint, const std::array<const char*, 3>& keys,
               const Eigen::Vector3d& values) {
  for (int i = 0; i < 3; ++i) joint[keys[static_cast<std::size_t>(i)]] = Scalar(values[i]);
}

// A template part that keys are set in: yaml-cpp's own exception for indexing the wrong kind.
void RequireMapOrNull(const YAML::Node& node, const std::string& key) {
  if (!node.IsMap() && !node.IsNull()) throw YAML::BadSubscript(node.Mark(), key);
}

}  // namespace

std::size_t SyncKinematicsYaml(const std::string& template_path, const UrdfSource& fetch_urdf) {
  const auto not_loaded = [&] {
    return std::invalid_argument(kTag + "Failed to load template YAML at [" + template_path + "]");
  };
  std::string text;
  if (base::ReadRegularFile(template_path, kTemplateLimit, text).status !=
      base::RegularFileRead::Status::kRead) {
    throw not_loaded();
  }
  YAML::Node document;
  try {
    document = YAML::Load(text);
  } catch (const YAML::Exception&) {
    throw not_loaded();
  }
  YAML::Node kinematics = document["kinematics"];
  if (!kinematics) {
    throw std::invalid_argument(kTag + "Missing <kinematics> root node in the template YAML");
  }
  tinyxml2::XMLDocument source;
  const tinyxml2::XMLElement& robot = FetchRobotElement(source, fetch_urdf, kTag);

  // Keys set on a sequence would turn it into a map of its indices, so it is refused as a
  // scalar is; a null entry is an empty one and becomes a map.
  RequireMapOrNull(kinematics, "kinematics");
  std::size_t count = 0;
  for (const tinyxml2::XMLElement* joint = robot.FirstChildElement("joint"); joint != nullptr;
       joint = joint->NextSiblingElement("joint")) {
    const char* name = joint->Attribute("name");
    if (name == nullptr || !static_cast<const YAML::Node&>(kinematics)[name]) continue;
    YAML::Node entry = kinematics[name];
    RequireMapOrNull(entry, name);
    const std::optional<rigid::JointOrigin> origin = rigid::ReadJointOrigin(*joint);
    if (!origin) continue;
    if (origin->xyz) SetTriple(entry, {"x", "y", "z"}, *origin->xyz);
    if (origin->rpy) SetTriple(entry, {"roll", "pitch", "yaw"}, *origin->rpy);
    ++count;
    middleware2::Logger::LogDebugFormat("[ostrel::orva::Model::SyncKinematicsYAML] Synced [{}]",
                                        name);
  }

  YAML::Emitter emitter;
  emitter << document;
  if (!emitter.good() || !base::ReplaceFile(template_path, emitter.c_str(), emitter.size())) {
    throw std::runtime_error(kTag + "Failed to save updated YAML to [" + template_path + "]");
  }
  return count;
}

}  // namespace ostrel::orva_impl::model_files
