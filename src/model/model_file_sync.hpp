#pragma once

// Copying the joint origins of the robot's own URDF into description files of the application:
// a URDF template and a kinematics YAML template, each saved with ReplaceFile.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ostrel::orva_impl::model_files {

// Largest template read: far above any real one, and a bound on the memory a file that claims
// terabytes (a sparse one) could take. A larger template is refused with the load text.
inline constexpr std::uintmax_t kTemplateLimit = 64 * 1024 * 1024;

// Fetches the robot's URDF text; false when the robot does not deliver it.
using UrdfSource = std::function<bool(std::string& urdf)>;

// Sets "xyz" and "rpy" of the first origin of the first template joint of each robot joint's
// name to the robot's texts. The template is replaced only once everything has succeeded.
// Throws with the texts of Model::SyncURDF; a template that is no regular file (a FIFO, say) is
// refused with the load text, without waiting on it.
void SyncUrdfTemplate(const std::string& template_path, const UrdfSource& fetch_urdf);

// Sets x, y, z, roll, pitch, yaw of every joint listed under "kinematics" from the robot's
// URDF and returns how many joints were synced. The template is replaced only once everything
// has succeeded. Throws with the texts of Model::SyncKinematicsYAML; a template that is no
// regular file is refused with the load text, without waiting on it.
std::size_t SyncKinematicsYaml(const std::string& template_path, const UrdfSource& fetch_urdf);

}  // namespace ostrel::orva_impl::model_files
