#pragma once

// Copying the joint origins of the robot's own URDF into description files of the application:
// a URDF template and a kinematics YAML template, each saved with ReplaceFile.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ostrel::orva_impl::model_files {

// Largest template read of each format; a larger one is refused with the load text, unread.
// Far above real templates (the test arm's URDF is 4.5 KB), and low enough that a whole sync of
// a template at the limit stays below 512 MiB whatever its shape (the shapes are measured by
// bench/model/model_file_sync_bench). tinyxml2 takes up to ~50 bytes per byte read, but a URDF
// nested to tinyxml2's depth limit is saved with ~100 bytes of indentation per byte read, into
// a buffer that doubles as it grows and briefly takes three times the text while it does:
// ~200 MiB of address space at 1 MiB, at most ~350 MiB wherever a doubling falls (~715 MiB
// measured at 2.5 MiB). yaml-cpp takes ~470 bytes per node, and "[:,:,...]" makes three nodes
// of two bytes: ~210 MiB at 256 KiB.
inline constexpr std::uintmax_t kUrdfTemplateLimit = 1024 * 1024;
inline constexpr std::uintmax_t kYamlTemplateLimit = 256 * 1024;

// Fetches the robot's URDF text; false when the robot does not deliver it.
using UrdfSource = std::function<bool(std::string& urdf)>;

// Sets "xyz" and "rpy" of the first origin of the first template joint of each robot joint's
// name to the robot's texts. The template is replaced only once everything has succeeded.
// Throws with the texts of Model::SyncURDF; a template that is no regular file (a FIFO, say) is
// refused with the load text, without waiting on it, and so is one whose loading runs out of
// memory (std::bad_alloc).
void SyncUrdfTemplate(const std::string& template_path, const UrdfSource& fetch_urdf);

// Sets x, y, z, roll, pitch, yaw of every joint listed under "kinematics" from the robot's
// URDF and returns how many joints were synced. The template is replaced only once everything
// has succeeded. Throws with the texts of Model::SyncKinematicsYAML; a template that is no
// regular file is refused with the load text, without waiting on it, and so is one whose
// loading runs out of memory (std::bad_alloc).
//
// Nothing is written through an alias: each listed joint gets values of its own, and every
// other node keeps its value, also one that an alias or a merge key ("<<") shares with a listed
// joint; what is still shared is saved with an anchor and aliases. yaml-cpp reads a merge key as
// an ordinary key: it is kept as written, and the keys set beside it override what it merges.
// Only the first YAML document is synced; every later one (after "---") is kept and saved
// after it, re-emitted as the first is.
std::size_t SyncKinematicsYaml(const std::string& template_path, const UrdfSource& fetch_urdf);

}  // namespace ostrel::orva_impl::model_files
