#pragma once

// Moving project, trajectory and collision-mesh files between this computer and the robot.

#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

class Robot;

/** Lists, downloads and uploads the robot's trajectory files and projects, and downloads the
 * collision meshes its model description names. Each file travels whole with its CRC-32;
 * uploads are limited to 1,000,000 bytes per file. Keeps no state between calls. The Robot must
 * outlive the FileIO. */
class OSTREL_ORVA_API FileIO {
 public:
  explicit FileIO(const Robot& robot);
  virtual ~FileIO();
  FileIO(const FileIO&) = delete;
  FileIO& operator=(const FileIO&) = delete;

  /** Names of the projects stored on the robot, in the robot's order. */
  std::vector<std::string> projects_list() const;
  /** Names of the trajectory files stored on the robot. */
  std::vector<std::string> traj_files_list() const;

  /** The content of a trajectory file on the robot, bytes unchanged. */
  std::string DownloadTrajFile(const std::string& file_name);
  /** Saves a trajectory file of the robot as save_dir/file_name (directory created if needed). */
  void DownloadTrajFile(const std::string& file_name, const std::string& save_dir);
  /** Uploads file_dir/file_name to the robot under file_name. */
  void UploadTrajFile(const std::string& file_dir, const std::string& file_name);

  /** Uploads <name>.proj, then <name>.plan from project_dir, whose last component is the
   * project's name. Needs IDLE mode. */
  void UploadProject(const std::string& project_dir);
  /** Saves a project of the robot into save_dir/project_name with an empty ".project" marker. */
  void DownloadProject(const std::string& project_name, const std::string& save_dir);

  /** Saves the collision mesh of every link that has one as save_dir/<link name><extension>. */
  void DownloadCollisionMesh(const std::string& save_dir);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
