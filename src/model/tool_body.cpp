/*
 * Adds the tool as a rigid body hung from the flange by a fixed joint placed at the TCP. The body
 * carries the given mass, com and inertia.
 */
#include "model/tool_body.hpp"

#include <stdexcept>
#include <utility>

namespace ostrel::orva_impl::rigid {

void AttachTool(BodyGraph& graph, double mass, const Eigen::Matrix3d& inertia,
                const Eigen::Vector3d& com, const base::Transform& tcp) {
  // The flange is checked before anything is added, so a throw here leaves the graph as it was.
  if (!graph.HasBody("flange")) {
    throw std::out_of_range(
        "[ostrel::orva::Model] URDF has no link [flange] to attach the tool to");
  }
  Body tool;
  tool.name = "tool";
  tool.inertia.mass = mass;
  tool.inertia.com = com;
  tool.inertia.rotational = inertia;
  graph.AddBody(std::move(tool));

  Joint joint;
  joint.name = "tool_joint";
  joint.type = JointType::kFixed;
  joint.parent = "flange";
  joint.child = "tool";
  joint.origin.rotation = tcp.rotation();
  joint.origin.translation = tcp.translation();
  graph.AddJoint(std::move(joint));
}

}  // namespace ostrel::orva_impl::rigid
