/*
 * Collects bodies and joints behind name indices that reject duplicates and dangling links as they
 * are added. It then turns them into a Multibody by finding the one parentless body and walking
 * its joints depth first. Positions in bodies_ and joints_ are what the three maps store. Joint
 * order fixes sibling order. Tree shape is checked only when MakeMultibody runs.
 */
#include "model/body_graph.hpp"

#include <stdexcept>
#include <utility>

namespace ostrel::orva_impl::rigid {
namespace {

constexpr const char* kTag = "[ostrel::orva::Model] ";

}  // namespace

void BodyGraph::AddBody(Body body) {
  // emplace inserts only a new name, recording the position the body is about to take. A duplicate
  // therefore throws before anything changes.
  if (!body_index_.emplace(body.name, bodies_.size()).second) {
    throw std::runtime_error(std::string(kTag) + "Link [" + body.name +
                             "] is defined more than once in URDF");
  }
  bodies_.push_back(std::move(body));
}

void BodyGraph::AddJoint(Joint joint) {
  // Every check runs before joint_index_ and joints_ change, so a rejected joint leaves the graph
  // untouched.
  if (joint_index_.count(joint.name) != 0) {
    throw std::runtime_error(std::string(kTag) + "Joint [" + joint.name +
                             "] is defined more than once in URDF");
  }
  // Both ends must already be added, so bodies have to come before the joints that name them.
  for (const std::string* link : {&joint.parent, &joint.child}) {
    if (!HasBody(*link)) {
      throw std::runtime_error(std::string(kTag) + "Joint [" + joint.name +
                               "] refers to unknown link [" + *link + "]");
    }
  }
  // Recording the child here is what limits each body to at most one parent joint.
  if (!parent_joint_.emplace(joint.child, joints_.size()).second) {
    throw std::runtime_error(std::string(kTag) + "Link [" + joint.child +
                             "] is the child of more than one joint");
  }
  joint_index_.emplace(joint.name, joints_.size());
  joints_.push_back(std::move(joint));
}

Multibody BodyGraph::MakeMultibody() const {
  const std::runtime_error not_a_tree(std::string(kTag) + "URDF links do not form a single tree");
  // bodies_.size() stands for "no root found yet". For bodies A and B with a joint from A to B,
  // only A lacks a parent joint, so root becomes 0.
  std::size_t root = bodies_.size();
  for (std::size_t b = 0; b < bodies_.size(); ++b) {
    if (parent_joint_.count(bodies_[b].name) != 0) continue;
    if (root != bodies_.size()) throw not_a_tree;
    root = b;
  }
  // An empty graph also ends here, since root equals size 0.
  if (root == bodies_.size()) throw not_a_tree;

  // For each body, the joints it is parent of, in the order they were added.
  std::vector<std::vector<std::size_t>> child_joints(bodies_.size());
  for (std::size_t j = 0; j < joints_.size(); ++j) {
    child_joints[body_index_.at(joints_[j].parent)].push_back(j);
  }

  std::vector<Multibody::Link> links;
  links.reserve(bodies_.size());
  Multibody::Link base;
  base.name = bodies_[root].name;
  base.joint_name = "Root";
  base.inertia = bodies_[root].inertia;
  links.push_back(std::move(base));

  // Depth first: a stack of (body index in links, next child joint to visit).
  std::vector<std::pair<int, std::size_t>> stack{{0, 0}};
  // Runs parallel to links, mapping a position in links back to the body's index in bodies_.
  std::vector<std::size_t> graph_index{root};
  while (!stack.empty()) {
    auto& [link, next] = stack.back();
    const auto& children = child_joints[graph_index[static_cast<std::size_t>(link)]];
    if (next == children.size()) {
      stack.pop_back();
      continue;
    }
    const Joint& joint = joints_[children[next++]];
    const std::size_t child = body_index_.at(joint.child);
    Multibody::Link added;
    added.name = joint.child;
    added.joint_name = joint.name;
    // The parent's position in links, which is always smaller than the child's because a parent is
    // pushed before any of its children.
    added.parent = link;
    added.type = joint.type;
    added.axis = joint.axis;
    added.origin = joint.origin;
    added.inertia = bodies_[child].inertia;
    links.push_back(std::move(added));
    graph_index.push_back(child);
    stack.emplace_back(static_cast<int>(links.size()) - 1, 0);
  }
  // A body on a cycle of joints has a parent but is never reached from the root.
  if (links.size() != bodies_.size()) throw not_a_tree;
  return Multibody(std::move(links));
}

}  // namespace ostrel::orva_impl::rigid
