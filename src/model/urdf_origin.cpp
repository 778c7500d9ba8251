/*
 * Reads a URDF joint's origin for the kinematics file sync. Each xyz or rpy attribute is taken by
 * its three leading numbers, and the joint is given up, with a warning, when one is short.
 */
#include "model/urdf_origin.hpp"

#include "base/number_text.hpp"
#include "logger/logger.hpp"

namespace ostrel::orva_impl::rigid {
namespace {

// False, with the WARN line, when the attribute is there but short.
bool ReadTriple(const tinyxml2::XMLElement& origin, const char* attribute, const char* joint,
                std::optional<Eigen::Vector3d>& out) {
  const char* text = origin.Attribute(attribute);
  // An absent attribute is not an error: the optional stays empty.
  if (text == nullptr) return true;
  Eigen::Vector3d value;
  if (base::ReadLeadingNumbers(text, value.data(), 3) != 3) {
    middleware2::Logger::LogWarnFormat(
        "[ostrel::orva::Model::SyncKinematicsYAML] Skipped joint [{}]: attribute [{}] of its "
        "origin holds fewer than three numbers",
        joint, attribute);
    return false;
  }
  out = value;
  return true;
}

}  // namespace

std::optional<JointOrigin> ReadJointOrigin(const tinyxml2::XMLElement& joint) {
  const tinyxml2::XMLElement* origin = joint.FirstChildElement("origin");
  if (origin == nullptr) return std::nullopt;
  // A nameless joint is logged with an empty name.
  const char* name = joint.Attribute("name");
  JointOrigin result;
  // The || stops at the first short attribute, so at most one warning is logged per joint.
  if (!ReadTriple(*origin, "xyz", name == nullptr ? "" : name, result.xyz) ||
      !ReadTriple(*origin, "rpy", name == nullptr ? "" : name, result.rpy)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace ostrel::orva_impl::rigid
