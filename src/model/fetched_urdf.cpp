/*
 * Fetches URDF text through the caller's UrdfSource, parses it into the caller's document and
 * returns the top-level <robot> element, throwing std::runtime_error prefixed with the tag at the
 * first step that fails.
 */
#include "model/fetched_urdf.hpp"

#include <stdexcept>

namespace ostrel::orva_impl::model_files {

const tinyxml2::XMLElement& FetchRobotElement(tinyxml2::XMLDocument& document,
                                              const UrdfSource& fetch_urdf,
                                              const std::string& tag) {
  std::string urdf;
  if (!fetch_urdf(urdf)) throw std::runtime_error(tag + "Failed to obtain URDF from server");
  if (document.Parse(urdf.data(), urdf.size()) != tinyxml2::XML_SUCCESS) {
    throw std::runtime_error(tag + "Failed to parse the URDF obtained from server");
  }
  const tinyxml2::XMLElement* robot = document.FirstChildElement("robot");
  if (robot == nullptr) throw std::runtime_error(tag + "Failed to find <robot> element in URDF");
  // The reference points into `document`, so it is valid only while that document lives and is not
  // parsed again.
  return *robot;
}

}  // namespace ostrel::orva_impl::model_files
