/*
 * Converts a Multibody that is a single chain into a KDL chain, so that KDL's own solvers can
 * check the same bodies. Each non-root body becomes one segment, with its joint, origin frame and
 * inertia.
 */
#include "kdl_chain.hpp"

#include <stdexcept>

namespace ostrel::orva_impl::rigid::testing {
namespace {

KDL::Vector ToKdl(const Eigen::Vector3d& v) { return KDL::Vector(v.x(), v.y(), v.z()); }

KDL::Rotation ToKdl(const Eigen::Matrix3d& r) {
  return KDL::Rotation(r(0, 0), r(0, 1), r(0, 2), r(1, 0), r(1, 1), r(1, 2), r(2, 0), r(2, 1),
                       r(2, 2));
}

}  // namespace

KDL::Chain ToKdlChain(const Multibody& mb) {
  KDL::Chain chain;
  for (int i = 1; i < mb.body_count(); ++i) {
    const Multibody::Link& link = mb.body(i);
    // Segment i - 1 must belong to body i, so anything but body i hanging from body i - 1 throws.
    if (link.parent != i - 1) throw std::invalid_argument("not a chain");
    const KDL::Frame origin(ToKdl(link.origin.rotation), ToKdl(link.origin.translation));
    // The link axis is expressed in the joint origin's frame, and the origin rotation carries it
    // into the parent frame, where KDL expects joint axes; joint types other than revolute and
    // prismatic stay Fixed.
    const KDL::Vector axis = origin.M * ToKdl(link.axis);
    KDL::Joint joint(link.joint_name, KDL::Joint::Fixed);
    if (link.type == JointType::kRevolute) {
      joint = KDL::Joint(link.joint_name, origin.p, axis, KDL::Joint::RotAxis);
    } else if (link.type == JointType::kPrismatic) {
      joint = KDL::Joint(link.joint_name, origin.p, axis, KDL::Joint::TransAxis);
    }
    const Eigen::Matrix3d& ic = link.inertia.rotational;
    // KDL takes the diagonal terms (xx, yy, zz) first, then xy, xz and yz.
    const KDL::RotationalInertia rotational(ic(0, 0), ic(1, 1), ic(2, 2), ic(0, 1), ic(0, 2),
                                            ic(1, 2));
    chain.addSegment(KDL::Segment(
        link.name, joint, origin,
        KDL::RigidBodyInertia(link.inertia.mass, ToKdl(link.inertia.com), rotational)));
  }
  return chain;
}

}  // namespace ostrel::orva_impl::rigid::testing
