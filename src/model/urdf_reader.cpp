/*
 * Parses URDF text with tinyxml2 into a body graph. Every link element of the robot becomes a body
 * with its inertia, and every joint element then becomes a joint with type, parent and child
 * names, origin and unit axis. Numbers go through base::ReadNumbers, which demands exactly the
 * expected count. A malformed or missing required part throws std::runtime_error with text naming
 * the joint or link. Optional parts fall back to defaults: a zero origin, no inertia, and an axis
 * along z.
 */
#include "model/urdf_reader.hpp"

#include <tinyxml2.h>

#include <stdexcept>
#include <utility>

#include "base/number_text.hpp"

namespace ostrel::orva_impl::rigid {
namespace {

using tinyxml2::XMLElement;

std::runtime_error Error(const std::string& text) {
  return std::runtime_error("[ostrel::orva::Model] " + text);
}

// Where a value sits, for error texts: "joint [j1]" or "link [base]".
struct Owner {
  // name is a reference, so an Owner must not outlive the string it was built from.
  const char* kind;
  const std::string& name;
};

void Read(const XMLElement* element, const char* attribute, const Owner& owner, double* out,
          int count) {
  // A missing element or attribute leaves out as it is, so the caller's default survives; only
  // text that is present but malformed throws.
  const char* text = element == nullptr ? nullptr : element->Attribute(attribute);
  if (text != nullptr && !base::ReadNumbers(text, out, count)) {
    throw Error("Malformed attribute [" + std::string(attribute) + "] of " + owner.kind + " [" +
                owner.name + "]");
  }
}

Eigen::Vector3d ReadVector(const XMLElement* element, const char* attribute, const Owner& owner,
                           const Eigen::Vector3d& fallback) {
  Eigen::Vector3d value = fallback;
  Read(element, attribute, owner, value.data(), 3);
  return value;
}

Pose ReadOrigin(const XMLElement* parent, const Owner& owner) {
  // Without <origin>, both attributes fall back to zero and the pose is the identity.
  const XMLElement* origin = parent->FirstChildElement("origin");
  Pose pose;
  pose.translation = ReadVector(origin, "xyz", owner, Eigen::Vector3d::Zero());
  pose.rotation = RotationFromRpy(ReadVector(origin, "rpy", owner, Eigen::Vector3d::Zero()));
  return pose;
}

double ReadScalar(const XMLElement* element, const char* attribute, const Owner& owner) {
  double value = 0.0;
  Read(element, attribute, owner, &value, 1);
  return value;
}

Inertia ReadInertial(const XMLElement& link, const Owner& owner) {
  Inertia inertia;
  const XMLElement* inertial = link.FirstChildElement("inertial");
  // A link without <inertial> gets the zero Inertia, which IsZero reports.
  if (inertial == nullptr) return inertia;
  // The inertial frame sits at the centre of mass; its axes may be turned against the link's.
  const Pose frame = ReadOrigin(inertial, owner);
  inertia.mass = ReadScalar(inertial->FirstChildElement("mass"), "value", owner);
  inertia.com = frame.translation;
  const XMLElement* tensor = inertial->FirstChildElement("inertia");
  const double ixx = ReadScalar(tensor, "ixx", owner);
  const double ixy = ReadScalar(tensor, "ixy", owner);
  const double ixz = ReadScalar(tensor, "ixz", owner);
  const double iyy = ReadScalar(tensor, "iyy", owner);
  const double iyz = ReadScalar(tensor, "iyz", owner);
  const double izz = ReadScalar(tensor, "izz", owner);
  Eigen::Matrix3d in_frame;
  // The URDF lists only the six distinct entries; the tensor is symmetric, so each off-diagonal
  // value fills two cells.
  in_frame << ixx, ixy, ixz, ixy, iyy, iyz, ixz, iyz, izz;
  // R I Rᵀ turns the tensor from the inertial frame's axes into the link's axes, still about the
  // com.
  inertia.rotational = frame.rotation * in_frame * frame.rotation.transpose();
  return inertia;
}

std::string LinkOf(const XMLElement& joint, const char* role, const std::string& name) {
  const XMLElement* element = joint.FirstChildElement(role);
  const char* link = element == nullptr ? nullptr : element->Attribute("link");
  if (link == nullptr) throw Error("Joint [" + name + "] lacks its " + role + " link");
  return link;
}

JointType TypeOf(const XMLElement& joint, const std::string& name) {
  const char* type = joint.Attribute("type");
  const std::string text = type == nullptr ? "" : type;
  // Continuous joints map to revolute; a missing type gives the empty text and throws.
  if (text == "revolute" || text == "continuous") return JointType::kRevolute;
  if (text == "prismatic") return JointType::kPrismatic;
  if (text == "fixed") return JointType::kFixed;
  throw Error("Joint [" + name + "] has unsupported type [" + text + "]");
}

Joint ReadJoint(const XMLElement& element) {
  const char* name = element.Attribute("name");
  if (name == nullptr) throw Error("URDF has a joint without a name");
  Joint joint;
  joint.name = name;
  const Owner owner{"joint", joint.name};
  joint.type = TypeOf(element, joint.name);
  joint.parent = LinkOf(element, "parent", joint.name);
  joint.child = LinkOf(element, "child", joint.name);
  joint.origin = ReadOrigin(&element, owner);
  if (joint.type != JointType::kFixed) {
    // Without <axis> the joint turns about z, as the robot's own software reads its URDF.
    const Eigen::Vector3d axis =
        ReadVector(element.FirstChildElement("axis"), "xyz", owner, Eigen::Vector3d::UnitZ());
    // A zero axis could not be normalised, so it is rejected.
    if (axis.norm() == 0.0) throw Error("Joint [" + joint.name + "] has a zero axis");
    // e.g. xyz "0 0 2" is stored as (0, 0, 1).
    joint.axis = axis.normalized();
  }
  return joint;
}

}  // namespace

BodyGraph ReadUrdf(const std::string& urdf) {
  tinyxml2::XMLDocument document;
  if (document.Parse(urdf.data(), urdf.size()) != tinyxml2::XML_SUCCESS) {
    throw Error("URDF is not well-formed XML");
  }
  const XMLElement* robot = document.FirstChildElement("robot");
  if (robot == nullptr) throw Error("URDF has no <robot> element");

  // Links are read in a first pass and joints in a second, so every body is in the graph before
  // any joint naming it is added.
  BodyGraph graph;
  // Only direct <link> children of <robot> are read; the same holds for joints below.
  for (const XMLElement* link = robot->FirstChildElement("link"); link != nullptr;
       link = link->NextSiblingElement("link")) {
    const char* name = link->Attribute("name");
    if (name == nullptr) throw Error("URDF has a link without a name");
    Body body;
    body.name = name;
    body.inertia = ReadInertial(*link, Owner{"link", body.name});
    graph.AddBody(std::move(body));
  }
  for (const XMLElement* joint = robot->FirstChildElement("joint"); joint != nullptr;
       joint = joint->NextSiblingElement("joint")) {
    graph.AddJoint(ReadJoint(*joint));
  }
  return graph;
}

}  // namespace ostrel::orva_impl::rigid
