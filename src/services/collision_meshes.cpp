/*
 * Parses a URDF text with tinyxml2 and maps each link's name to the file of its first collision
 * mesh; this map is the source list for saving meshes locally under the link names.
 */
#include "services/collision_meshes.hpp"

#include <stdexcept>

#include <tinyxml2.h>

#include "service_base/service_support.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {
namespace {

// Follows only the first <collision>, then its first <geometry>, then that element's first <mesh>;
// a missing step yields nullptr, and the caller then skips the link.
const tinyxml2::XMLElement* MeshOf(const tinyxml2::XMLElement& link) {
  const tinyxml2::XMLElement* collision = link.FirstChildElement("collision");
  const tinyxml2::XMLElement* geometry =
      collision ? collision->FirstChildElement("geometry") : nullptr;
  return geometry ? geometry->FirstChildElement("mesh") : nullptr;
}

bool UsableAsFileName(const std::string& name) {
  // Refuses an empty name, "." and "..", and any name holding a slash, backslash or NUL; the
  // length 3 puts the NUL into the searched set, where the C-string constructor would have stopped
  // before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

std::map<std::string, std::string> CollisionMeshes(const std::string& urdf,
                                                   std::string_view scope) {
  tinyxml2::XMLDocument document;
  if (document.Parse(urdf.data(), urdf.size()) != tinyxml2::XML_SUCCESS) {
    throw std::runtime_error(Tagged(scope, "Failed to parse the URDF obtained from server"));
  }
  const tinyxml2::XMLElement* robot = document.FirstChildElement("robot");
  if (robot == nullptr) {
    throw std::runtime_error(Tagged(scope, "Failed to find <robot> field in URDF"));
  }
  const auto invalid_link = [scope] {
    return std::runtime_error(Tagged(scope, "Invalid link contained in URDF"));
  };
  static const std::string kPackage = "package://";
  std::map<std::string, std::string> meshes;
  for (const tinyxml2::XMLElement* link = robot->FirstChildElement("link"); link != nullptr;
       link = link->NextSiblingElement("link")) {
    const char* name = link->Attribute("name");
    if (name == nullptr) throw invalid_link();
    const tinyxml2::XMLElement* mesh = MeshOf(*link);
    const char* file = mesh ? mesh->Attribute("filename") : nullptr;
    if (file == nullptr) continue;
    if (!UsableAsFileName(name)) throw invalid_link();
    std::string path = file;
    if (path.compare(0, kPackage.size(), kPackage) == 0) path.erase(0, kPackage.size());
    meshes.emplace(name, std::move(path));
  }
  return meshes;
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
