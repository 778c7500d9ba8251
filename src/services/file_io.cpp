/*
 * Implements the FileIO service over the operations RPC: listing trajectory files and projects,
 * moving single trajectory files in either direction, moving a project as its .proj and .plan
 * pair, and saving the collision meshes named by the robot's URDF. Before a download, the name is
 * checked against a freshly fetched list. Names from the application pass CheckRelativeName before
 * they are joined to a local directory, and local reads and writes go through the file_io_local
 * helpers. Every failure is thrown tagged with the public method's scope.
 */
#include <ostrel/orva/file_io.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <ostrel/orva/robot.hpp>

#include "client/command_ids.hpp"
#include "logger/logger.hpp"
#include "service_base/service_support.hpp"
#include "services/collision_meshes.hpp"
#include "services/file_io_local.hpp"

namespace ostrel {
namespace orva {
namespace {

namespace fs = std::filesystem;
using middleware2::Logger;
namespace orva_cmd = orva_impl::orva_cmd;
using orva_impl::services::Tagged;

// A project is these two files, both named after it; upload and download handle them in this
// order.
constexpr const char* kProjectSuffixes[] = {".proj", ".plan"};

// For example ("Failed to save file", "a.txt") gives "Failed to save file [a.txt]".
std::string Bracketed(std::string_view what, const std::string& name) {
  return std::string(what) + " [" + name + "]";
}

}  // namespace

class FileIO::Impl {
 public:
  explicit Impl(const Robot& owner)
      : client(orva_impl::services::AcquireClient(owner, "FileIO")), robot(&owner) {}
  virtual ~Impl() = default;

  std::vector<std::string> List(std::uint16_t cmd_id, std::string_view scope) const {
    std::vector<std::string> names;
    if (!client->operations_rpc.GetStringList(cmd_id, names).ok)
      orva_impl::services::ThrowNoReply(scope);
    return names;
  }
  std::vector<std::string> TrajFiles() const {
    return List(orva_cmd::kTrajFileList, "FileIO::traj_files_list");
  }
  std::vector<std::string> Projects() const {
    return List(orva_cmd::kProjectList, "FileIO::projects_list");
  }

  // The trajectory file's bytes, once it is known to exist on the robot.
  std::vector<std::uint8_t> FetchTrajFile(const std::string& file_name) {
    static constexpr std::string_view kScope = "FileIO::DownloadTrajFile";
    // The list is fetched anew on every download, so a file removed on the robot since the caller
    // last listed is refused here with invalid_argument before any transfer.
    const std::vector<std::string> names = TrajFiles();
    if (std::find(names.begin(), names.end(), file_name) == names.end()) {
      throw std::invalid_argument(Tagged(
          kScope, Bracketed("The specified trajectory file", file_name) + " does not exist"));
    }
    std::vector<std::uint8_t> bytes;
    if (!client->operations_rpc.DownloadFile(orva_cmd::kDownloadTrajFile, file_name, bytes).ok) {
      throw std::runtime_error(
          Tagged(kScope, Bracketed("Failed to download trajectory file", file_name)));
    }
    return bytes;
  }

  // Downloads one file and saves it as `path`.
  void DownloadTo(std::uint16_t cmd_id, const std::string& remote_name, const fs::path& path,
                  std::string_view scope, std::string_view download_failure) {
    std::vector<std::uint8_t> bytes;
    if (!client->operations_rpc.DownloadFile(cmd_id, remote_name, bytes).ok) {
      throw std::runtime_error(Tagged(scope, Bracketed(download_failure, remote_name)));
    }
    Save(path, bytes, scope);
  }

  static void Save(const fs::path& path, const std::vector<std::uint8_t>& bytes,
                   std::string_view scope) {
    if (!orva_impl::services::SaveRawBytes(path, bytes).ok) {
      throw std::runtime_error(Tagged(scope, Bracketed("Failed to save file", path.string())));
    }
  }

  void Upload(std::uint16_t cmd_id, const fs::path& path, const std::string& remote_name,
              std::string_view scope, std::string_view kind) {
    // LoadForUpload fills crc, which is sent along with the bytes under remote_name rather than
    // under the local path.
    std::int32_t crc = 0;
    const std::vector<std::uint8_t> bytes =
        orva_impl::services::LoadForUpload(path, scope, kind, crc);
    if (!client->operations_rpc.UploadFile(cmd_id, remote_name, crc, bytes).ok) {
      throw std::runtime_error(
          Tagged(scope, Bracketed("Failed to upload " + std::string(kind), path.string())));
    }
  }

  std::shared_ptr<orva_impl::OrvaClient> client;
  // Dereferenced later for the IDLE check and the serial number, so the Robot must outlive this
  // FileIO.
  const Robot* robot;
};

FileIO::FileIO(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}

FileIO::~FileIO() = default;

std::vector<std::string> FileIO::projects_list() const { return pimpl->Projects(); }

std::vector<std::string> FileIO::traj_files_list() const { return pimpl->TrajFiles(); }

std::string FileIO::DownloadTrajFile(const std::string& file_name) {
  const std::vector<std::uint8_t> bytes = pimpl->FetchTrajFile(file_name);
  // The bytes are copied unchanged, so embedded NUL bytes stay in the returned string.
  return std::string(bytes.begin(), bytes.end());
}

void FileIO::DownloadTrajFile(const std::string& file_name, const std::string& save_dir) {
  static constexpr std::string_view kScope = "FileIO::DownloadTrajFile";
  // The name is checked before anything is fetched, and the directory is created only after the
  // download succeeds, so a refused or missing file creates no directory.
  orva_impl::services::CheckRelativeName(file_name, kScope, "trajectory file");
  const std::vector<std::uint8_t> bytes = pimpl->FetchTrajFile(file_name);
  orva_impl::services::CreateDirectories(save_dir, kScope);
  Impl::Save(fs::path(save_dir) / file_name, bytes, kScope);
}

void FileIO::UploadTrajFile(const std::string& file_dir, const std::string& file_name) {
  static constexpr std::string_view kScope = "FileIO::UploadTrajFile";
  orva_impl::services::CheckRelativeName(file_name, kScope, "trajectory file");
  pimpl->Upload(orva_cmd::kUploadTrajFile, fs::path(file_dir) / file_name, file_name, kScope,
                "trajectory file");
}

void FileIO::UploadProject(const std::string& project_dir) {
  static constexpr std::string_view kScope = "FileIO::UploadProject";
  // Needs IDLE mode. The project name is the last component of project_dir, so "/data/cell1"
  // uploads "/data/cell1/cell1.proj" and then "cell1.plan", each under its bare file name.
  orva_impl::services::RequireIdle(*pimpl->robot, kScope);
  const std::string name = fs::path(project_dir).filename().string();
  for (const char* suffix : kProjectSuffixes) {
    const fs::path path = fs::path(project_dir) / (name + suffix);
    // If the .plan upload fails after the .proj succeeded, the .proj has already been sent; the
    // two are not sent as one unit.
    pimpl->Upload(orva_cmd::kUploadProject, path, path.filename().string(), kScope, "project file");
  }
}

void FileIO::DownloadProject(const std::string& project_name, const std::string& save_dir) {
  static constexpr std::string_view kScope = "FileIO::DownloadProject";
  orva_impl::services::CheckRelativeName(project_name, kScope, "project");
  // The project must be in a freshly fetched list; its directory is then created under save_dir,
  // and both files are downloaded into it.
  const std::vector<std::string> names = pimpl->Projects();
  if (std::find(names.begin(), names.end(), project_name) == names.end()) {
    throw std::invalid_argument(
        Tagged(kScope, Bracketed("The specified project", project_name) + " does not exist"));
  }
  const fs::path project_dir = fs::path(save_dir) / project_name;
  orva_impl::services::CreateDirectories(project_dir, kScope);
  for (const char* suffix : kProjectSuffixes) {
    const std::string remote_name = project_name + suffix;
    pimpl->DownloadTo(orva_cmd::kDownloadProject, remote_name, project_dir / remote_name, kScope,
                      "Failed to download project file");
  }
  // Written as the project's files are, so that a FIFO in its place cannot hang the call.
  const fs::path marker = project_dir / ".project";
  // An empty byte vector writes an empty .project marker, and only after both project files were
  // saved.
  if (!orva_impl::services::SaveRawBytes(marker, {}).ok) {
    throw std::runtime_error(
        Tagged(kScope, Bracketed("Failed to create marker file", marker.string())));
  }
}

void FileIO::DownloadCollisionMesh(const std::string& save_dir) {
  static constexpr std::string_view kScope = "FileIO::DownloadCollisionMesh";
  // The URDF is requested under the robot's serial number plus ".urdf".
  const std::string urdf_name = pimpl->robot->info().serial_num + ".urdf";
  std::vector<std::uint8_t> urdf;
  if (!pimpl->client->operations_rpc.DownloadFile(orva_cmd::kDownloadUrdf, urdf_name, urdf).ok) {
    throw std::runtime_error(Tagged(kScope, "Failed to obtain URDF"));
  }
  const auto meshes =
      orva_impl::services::CollisionMeshes(std::string(urdf.begin(), urdf.end()), kScope);
  orva_impl::services::CreateDirectories(save_dir, kScope);
  for (const auto& [link, mesh_path] : meshes) {
    // Each mesh is saved under its link name plus the mesh path's extension, so link "base" with
    // "r/meshes/base_v2.stl" becomes save_dir/base.stl. The map is ordered, so downloads go by
    // ascending link name.
    const fs::path path = fs::path(save_dir) / (link + fs::path(mesh_path).extension().string());
    pimpl->DownloadTo(orva_cmd::kDownloadCollisionMesh, mesh_path, path, kScope,
                      "Failed to download mesh file");
    Logger::LogDebugFormat("[ostrel::orva::FileIO::DownloadCollisionMesh] Saved file [{}]",
                           path.string());
  }
}

}  // namespace orva
}  // namespace ostrel
