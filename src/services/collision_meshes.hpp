#pragma once

// Which collision meshes a robot's URDF names, and under which local name each is saved.

#include <map>
#include <string>
#include <string_view>

namespace ostrel {
namespace orva_impl {
namespace services {

// Link name -> mesh path (a leading "package://" removed) of every link whose first collision
// geometry is a mesh with a file name; the first link of a name wins. Each such link name
// becomes a local file name, so it must be one plain path component. Throws
// std::runtime_error with the scope's tag when the URDF cannot be parsed, has no <robot>
// element, or holds a link without a name or with an unusable one.
std::map<std::string, std::string> CollisionMeshes(const std::string& urdf, std::string_view scope);

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
