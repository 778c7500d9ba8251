/*
 * Updates the application's description files from templates. Each call hands the model_files
 * helpers the template path and a callback that downloads the robot's URDF into a string and
 * reports whether the request succeeded.
 */
#include <string>

#include "model/model_file_sync.hpp"
#include "model/model_impl.hpp"

namespace ostrel {
namespace orva {

void Model::Impl::SyncURDF(const std::string& template_urdf_path) const {
  // The callback reduces the RpcResult to its ok flag.
  orva_impl::model_files::SyncUrdfTemplate(
      template_urdf_path, [this](std::string& urdf) { return GetUrdfContent(urdf).ok; });
}

std::size_t Model::Impl::SyncKinematicsYAML(const std::string& template_yaml_path) const {
  return orva_impl::model_files::SyncKinematicsYaml(
      template_yaml_path, [this](std::string& urdf) { return GetUrdfContent(urdf).ok; });
}

void Model::SyncURDF(const std::string& template_urdf_path) { pimpl->SyncURDF(template_urdf_path); }

std::size_t Model::SyncKinematicsYAML(const std::string& template_yaml_path) {
  return pimpl->SyncKinematicsYAML(template_yaml_path);
}

}  // namespace orva
}  // namespace ostrel
