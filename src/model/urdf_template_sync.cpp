#include <new>
#include <stdexcept>
#include <string>

#include <tinyxml2.h>

#include "base/read_regular_file.hpp"
#include "base/replace_file.hpp"
#include "model/fetched_urdf.hpp"
#include "model/model_file_sync.hpp"
#include "model/xml_attribute_count.hpp"

namespace ostrel::orva_impl::model_files {
namespace {

const std::string kTag = "[ostrel::orva::Model::SyncURDF] ";

const tinyxml2::XMLElement* FirstNamedJoint(const tinyxml2::XMLElement& robot, const char* name) {
  for (const tinyxml2::XMLElement* joint = robot.FirstChildElement("joint"); joint != nullptr;
       joint = joint->NextSiblingElement("joint")) {
    const char* joint_name = joint->Attribute("name");
    if (joint_name != nullptr && std::string(joint_name) == name) return joint;
  }
  return nullptr;
}

}  // namespace

void SyncUrdfTemplate(const std::string& template_path, const UrdfSource& fetch_urdf) {
  tinyxml2::XMLDocument target;
  tinyxml2::XMLElement* target_robot = nullptr;
  try {
    std::string text;
    if (base::ReadRegularFile(template_path, kUrdfTemplateLimit, text).status ==
            base::RegularFileRead::Status::kRead &&
        AttributesWithin(text, kUrdfAttributeLimit) &&
        target.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS) {
      target_robot = target.FirstChildElement("robot");
    }
  } catch (const std::bad_alloc&) {
    // Out of memory while loading: refused below with the load text, target_robot unset.
  }
  if (target_robot == nullptr) {
    throw std::invalid_argument(kTag + "Failed to load template URDF at [" + template_path + "]");
  }
  bool saved = false;
  try {
    tinyxml2::XMLDocument source;
    const tinyxml2::XMLElement& source_robot = FetchRobotElement(source, fetch_urdf, kTag);

    for (const tinyxml2::XMLElement* joint = source_robot.FirstChildElement("joint");
         joint != nullptr; joint = joint->NextSiblingElement("joint")) {
      const char* name = joint->Attribute("name");
      if (name == nullptr) continue;
      // The look-up is const; the match is an element of the template, which is ours to change.
      auto* match = const_cast<tinyxml2::XMLElement*>(FirstNamedJoint(*target_robot, name));
      if (match == nullptr) continue;
      const tinyxml2::XMLElement* origin = joint->FirstChildElement("origin");
      tinyxml2::XMLElement* target_origin = match->FirstChildElement("origin");
      if (origin == nullptr || target_origin == nullptr) continue;
      const char* rpy = origin->Attribute("rpy");
      const char* xyz = origin->Attribute("xyz");
      if (rpy == nullptr || xyz == nullptr) continue;
      target_origin->SetAttribute("rpy", rpy);
      target_origin->SetAttribute("xyz", xyz);
    }

    tinyxml2::XMLPrinter printer;  // indented, as a file saved by tinyxml2
    target.Print(&printer);
    const auto size = static_cast<std::size_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
    saved = base::ReplaceFile(template_path, printer.CStr(), size);
  } catch (const std::bad_alloc&) {
    // Out of memory after the load (the robot's URDF, the edit, the printing, the save): refused
    // below with the save text.
  }
  if (!saved) {
    throw std::runtime_error(kTag + "Failed to save updated URDF to [" + template_path + "]");
  }
}

}  // namespace ostrel::orva_impl::model_files
