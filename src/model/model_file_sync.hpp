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
// a template at the limit, whatever its shape, stays below 512 MiB resident and takes well under
// two seconds. bench/model/model_file_sync_bench measures the shapes; the worst are:
// - URDF: "<!>" nodes 98 elements deep, 250 MiB resident, 359 MiB of address space, 0.6 s.
//   tinyxml2 takes up to ~50 bytes per byte read, but saves each node indented by four spaces a
//   level, into a buffer that doubles as it grows and briefly holds the text twice while it does.
// - YAML: "[:,:,...]", 234 MiB resident, 250 MiB of address space: yaml-cpp takes ~470 bytes per
//   node, and each two bytes make three nodes. The slowest, 1.5 s, is an entry of 128,000 keys
//   that a listed joint aliases, copied for it.
inline constexpr std::uintmax_t kUrdfTemplateLimit = 1024 * 1024;
inline constexpr std::uintmax_t kYamlTemplateLimit = 256 * 1024;

// The bounds of a kinematics template besides its size, each checked before the robot is asked
// (a template beyond one is refused with the load text), and of the file saved from it.
//
// Bytes of the tags yaml-cpp resolves and writes out in full, per byte of the template. A
// "%TAG" directive lets each short tag stand for a long one, which every node would hold and the
// saved file repeat; the standard ones ("!!str", 21 bytes in full) stay well below.
inline constexpr std::size_t kYamlTagBytesPerByte = 8;
// What the copies of the keys of the root, of "kinematics" and of its entries may hold beyond
// what the template itself holds (its nodes and scalar bytes; its tags): an entry that several
// aliases share is copied for each of them, a small shared entry for a few joints fits here.
inline constexpr std::size_t kYamlCopyAllowance = 4096;
// Largest saved file: kYamlSavedBytesPerByte times the template, plus kYamlSavedAllowance, plus
// kYamlSyncedJointBytes for each synced joint (its six numbers). Templates within the bounds
// above are saved at most ~20 times their size (measured); a larger save fails with the save
// text, the file unchanged.
inline constexpr std::size_t kYamlSavedBytesPerByte = 32;
inline constexpr std::size_t kYamlSavedAllowance = 64 * 1024;
inline constexpr std::size_t kYamlSyncedJointBytes = 256;

// Fetches the robot's URDF text; false when the robot does not deliver it.
using UrdfSource = std::function<bool(std::string& urdf)>;

// Sets "xyz" and "rpy" of the first origin of the first template joint of each robot joint's
// name to the robot's texts. The template is replaced only once everything has succeeded.
// Throws with the texts of Model::SyncURDF; a template that is no regular file (a FIFO, say) is
// refused with the load text, without waiting on it, and so is one whose loading runs out of
// memory (std::bad_alloc). A template with an element of more than kUrdfAttributeLimit
// attributes (xml_attribute_count.hpp), which tinyxml2 would load in time quadratic in their
// number, is refused with the load text before the robot is asked; running out of memory after
// the load throws the save text, the file unchanged. The saved file is at most 132 times its
// template: tinyxml2 indents each node four spaces a level, and reads nodes 98 elements deep at
// most, each of three bytes at least ("<!>", saved in 396).
void SyncUrdfTemplate(const std::string& template_path, const UrdfSource& fetch_urdf);

// Sets x, y, z, roll, pitch, yaw of every joint listed under "kinematics" from the robot's
// URDF and returns how many joints were synced. The template is replaced only once everything
// has succeeded. Throws with the texts of Model::SyncKinematicsYAML; a template that is no
// regular file is refused with the load text, without waiting on it, and so is one whose
// loading runs out of memory (std::bad_alloc), or one beyond the bounds above. Running out of
// memory after the load throws the save text, the file unchanged.
//
// Nothing is written through an alias: each listed joint gets values of its own, and every
// other node keeps its value, also one that an alias or a merge key ("<<") shares with a listed
// joint; what is still shared is saved with an anchor and aliases. yaml-cpp reads a merge key as
// an ordinary key: it is kept as written, and the keys set beside it override what it merges.
// Only the first YAML document is synced; every later one (after "---") is kept and saved
// after it, re-emitted as the first is.
//
// The saved file means to yaml-cpp and to a YAML 1.1 reader (PyYAML, say) what the template
// meant to each: a quoted scalar is saved double-quoted, one tagged "!" keeps that tag, and long
// keys are saved explicit (yaml_writer.hpp). Each synced value is a plain number, whatever tag or
// quotes the old value had: the double's %.17g text, with ".0" added to an exponent without a
// point ("1.0e-300"), which such a reader would take for a string. A key given twice (invalid
// YAML) is set where yaml-cpp finds it, the first time; other readers may take the last one.
// A template holding text that is no UTF-8, a surrogate or a noncharacter (an escape such as
// "\uFFFE" gives one) is refused with the load text: yaml-cpp would save it as U+FFFD.
std::size_t SyncKinematicsYaml(const std::string& template_path, const UrdfSource& fetch_urdf);

}  // namespace ostrel::orva_impl::model_files
