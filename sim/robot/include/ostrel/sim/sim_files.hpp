// The files the simulated controller keeps: trajectory files, projects, its own model
// description and the meshes that description names. A test seeds and inspects them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ostrel::sim {

using FileBytes = std::vector<std::uint8_t>;

struct SimFiles {
  // Trajectory files by name (listed by command 60, sent by 62, stored by 61).
  std::map<std::string, FileBytes> trajectories;
  // Project files by file name, "<project>.proj" and "<project>.plan" (sent by 65, stored by
  // 64). A project is listed (command 63) once its ".proj" file is stored.
  std::map<std::string, FileBytes> project_files;
  // The model description, sent by command 5 under the serial number + ".urdf". Empty: the
  // reply carries no file, which the client refuses.
  std::string urdf;
  // Mesh files by the path the description names (sent by command 66).
  std::map<std::string, FileBytes> meshes;
  // The CRC-32 each upload carried, by file name, as the robot received it.
  std::map<std::string, std::uint32_t> received_crcs;
};

// The bytes of a text, for seeding files.
inline FileBytes BytesOf(const std::string& text) { return FileBytes(text.begin(), text.end()); }

}  // namespace ostrel::sim
