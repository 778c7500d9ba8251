#pragma once

#include "base/transform.hpp"
#include "model/body_graph.hpp"

namespace ostrel::orva_impl::rigid {

// Adds the tool in use as body "tool", fixed to body "flange" through joint "tool_joint" at
// `tcp` (the TCP frame in the flange frame), so the tool body's frame is the TCP frame.
// `inertia` is about the centre of mass, `com` is in the TCP frame. Throws std::out_of_range,
// leaving the graph unchanged, when there is no body "flange".
void AttachTool(BodyGraph& graph, double mass, const Eigen::Matrix3d& inertia,
                const Eigen::Vector3d& com, const base::Transform& tcp);

}  // namespace ostrel::orva_impl::rigid
