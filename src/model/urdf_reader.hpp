#pragma once

#include <string>

#include "model/body_graph.hpp"

namespace ostrel::orva_impl::rigid {

// Reads a URDF text into bodies and joints: every link is kept, links without an inertial as
// massless bodies; an inertial's origin is carried into the link frame; revolute, continuous,
// prismatic and fixed joints are read, any other type is refused. Throws std::runtime_error
// with a text naming the fault.
BodyGraph ReadUrdf(const std::string& urdf);

}  // namespace ostrel::orva_impl::rigid
