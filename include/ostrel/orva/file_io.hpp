#pragma once

/**
 * @file
 * Moving project, trajectory and collision-mesh files between this computer and the robot.
 */

#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

class Robot;

/**
 * Lists, downloads and uploads the robot's trajectory files and projects, and downloads the
 * collision meshes its model description names.
 *
 * Each file travels whole, in one request or reply, with its CRC-32; uploads are limited to
 * 1,000,000 bytes per file. Every request is an operations request (up to 3 attempts of 2 s);
 * a call blocks until its requests are answered and its local files written. An operation that
 * fails part way leaves what it already did: directories created, files saved or uploaded.
 * Keeps no state between calls. The Robot must outlive the FileIO.
 *
 * The Robot and every service object built from it share one operations channel: concurrent
 * requests take turns one attempt at a time, so other threads' requests lengthen the "up to 6 s"
 * of a request (see Robot).
 */
class OSTREL_ORVA_API FileIO {
 public:
  /**
   * Shares the robot's connection. Sends nothing.
   * @param robot the connected robot; it must outlive this object.
   * @throw std::runtime_error when the Robot has no connection.
   */
  explicit FileIO(const Robot& robot);
  /** Releases the shared connection; sends nothing. */
  virtual ~FileIO();
  /** Neither copyable nor movable. */
  FileIO(const FileIO&) = delete;
  /** Neither copyable nor movable. */
  FileIO& operator=(const FileIO&) = delete;

  /**
   * Names of the projects stored on the robot. One operations request (up to 6 s).
   * @return the names, in the robot's order.
   * @throw std::runtime_error when the request fails.
   */
  std::vector<std::string> projects_list() const;
  /**
   * Names of the trajectory files stored on the robot. One operations request (up to 6 s).
   * @return the names, in the robot's order.
   * @throw std::runtime_error when the request fails.
   */
  std::vector<std::string> traj_files_list() const;

  /**
   * Downloads a trajectory file: the list request, then the download.
   * @param file_name name of the file on the robot, as traj_files_list() gives it.
   * @return the file's content, bytes unchanged.
   * @throw std::invalid_argument when the robot does not list the file.
   * @throw std::runtime_error when a request fails or the content's checksum does not match.
   */
  std::string DownloadTrajFile(const std::string& file_name);
  /**
   * Downloads a trajectory file and saves it as save_dir/file_name, replacing a file of that
   * name. The directory is created, with its parents, after the download succeeded; only that
   * directory: a name with folders ("a/b.traj") can be saved only where save_dir/a exists.
   * @param file_name name of the file on the robot; a relative name without "..".
   * @param save_dir local directory.
   * @throw std::invalid_argument when file_name is absolute or holds "..", or the robot does not
   *   list the file.
   * @throw std::runtime_error when a request fails, the checksum does not match or the file
   *   cannot be saved.
   * @throw std::filesystem::filesystem_error when the directory cannot be created.
   */
  void DownloadTrajFile(const std::string& file_name, const std::string& save_dir);
  /**
   * Uploads file_dir/file_name to the robot under file_name. Works in any control mode. One
   * operations request (up to 6 s).
   * @param file_dir local directory holding the file.
   * @param file_name name of the file, locally and on the robot; a relative name without "..".
   * @throw std::invalid_argument when file_name is absolute or holds "..", or the file cannot be
   *   read.
   * @throw std::length_error when the file exceeds 1,000,000 bytes; nothing is sent.
   * @throw std::runtime_error when the request fails.
   */
  void UploadTrajFile(const std::string& file_dir, const std::string& file_name);

  /**
   * Uploads a project: name.proj, then name.plan from project_dir, where name is the last
   * component of project_dir. One operations request per file; the .proj file is stored before
   * the .plan file is read.
   * @param project_dir local project directory; a path ending in a separator gives an empty name.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when a file cannot be read.
   * @throw std::length_error when a file exceeds 1,000,000 bytes.
   * @throw std::runtime_error when a request fails.
   */
  void UploadProject(const std::string& project_dir);
  /**
   * Downloads a project into save_dir/project_name: project_name.proj, project_name.plan and an
   * empty ".project" marker, replacing files of those names. The list request, then one request
   * per file.
   * @param project_name name of the project on the robot; a relative name without "..".
   * @param save_dir local directory; the project directory is created in it with its parents.
   * @throw std::invalid_argument when project_name is absolute or holds "..", or the robot does
   *   not list the project.
   * @throw std::runtime_error when a request fails, a checksum does not match, or a file or the
   *   marker cannot be saved.
   * @throw std::filesystem::filesystem_error when the directory cannot be created.
   */
  void DownloadProject(const std::string& project_name, const std::string& save_dir);

  /**
   * Saves the collision mesh of every link of the robot's model description that has one, as
   * save_dir/(link name + the mesh file's extension). One request for the description, then one
   * per mesh, in link-name order. The description is checked first; then the directory is
   * created, with its parents, even when no link has a mesh.
   * @param save_dir local directory.
   * @throw std::runtime_error when a request fails, the description cannot be parsed, has no
   *   robot element, names a link without a name or a link with a mesh whose name cannot be a
   *   file name (empty, "." or "..", or holding '/', '\' or a null character), or a file cannot
   *   be saved.
   * @throw std::filesystem::filesystem_error when the directory cannot be created.
   */
  void DownloadCollisionMesh(const std::string& save_dir);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
