#pragma once

#include <string>

#include <tinyxml2.h>

#include "model/model_file_sync.hpp"

namespace ostrel::orva_impl::model_files {

// Fetches the robot's URDF into `document` and returns its <robot> element; throws
// std::runtime_error with `tag` and the text of what failed: fetching, parsing or the element.
const tinyxml2::XMLElement& FetchRobotElement(tinyxml2::XMLDocument& document,
                                              const UrdfSource& fetch_urdf, const std::string& tag);

}  // namespace ostrel::orva_impl::model_files
