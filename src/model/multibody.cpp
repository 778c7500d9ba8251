/*
 * Freezes a list of links into a multibody. For each joint it precomputes the rotation terms, the
 * chain of moving supports and the coordinate index, and it builds a name lookup.
 */
#include "model/multibody.hpp"

#include <utility>

namespace ostrel::orva_impl::rigid {

Multibody::Multibody(std::vector<Link> links) : links_(std::move(links)) {
  support_.resize(links_.size());
  motions_.resize(links_.size());
  for (std::size_t i = 0; i < links_.size(); ++i) {
    Link& link = links_[i];
    Eigen::Matrix3d skew;
    // skew is the cross-product matrix K of the axis, so sine_term = R K and versine_term = R K²,
    // the Rodrigues terms for origin rotation R.
    skew << 0, -link.axis.z(), link.axis.y(), link.axis.z(), 0, -link.axis.x(), -link.axis.y(),
        link.axis.x(), 0;
    motions_[i].sine_term = link.origin.rotation * skew;
    motions_[i].versine_term = motions_[i].sine_term * skew;
    motions_[i].axis_in_parent = link.origin.rotation * link.axis;
    // For a repeated name, emplace keeps the first index.
    index_.emplace(link.name, static_cast<int>(i));
    // Copying the parent's chain requires the parent to come earlier in the list; fixed joints add
    // neither a coordinate nor a chain entry.
    if (link.parent >= 0) support_[i] = support_[static_cast<std::size_t>(link.parent)];
    if (link.type == JointType::kFixed) {
      link.dof_index = -1;
    } else {
      link.dof_index = dof_++;
      support_[i].push_back(static_cast<int>(i));
    }
  }
}

std::vector<std::string> Multibody::body_names() const {
  std::vector<std::string> names;
  names.reserve(links_.size());
  for (const Link& link : links_) names.push_back(link.name);
  return names;
}

int Multibody::BodyIndex(const std::string& name) const {
  const auto found = index_.find(name);
  return found == index_.end() ? -1 : found->second;
}

}  // namespace ostrel::orva_impl::rigid
