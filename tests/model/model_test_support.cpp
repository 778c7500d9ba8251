/*
 * Helpers for the model tests: fixtures are read from the folder named by OSTREL_MODEL_FIXTURES,
 * two variants of the seven-joint arm are derived from its text, and Evaluated pairs a Multibody
 * with a configuration that Set refreshes by forward kinematics and then forward velocity.
 * RandomState fills q and dq from a seeded generator, so the same seed reproduces the same state,
 * and RelativeError compares matrices with a floor on the expected norm.
 */
#include "model_test_support.hpp"

#include <tinyxml2.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "model/urdf_reader.hpp"

namespace ostrel::orva_impl::rigid::testing {

std::string FixtureText(const std::string& name) {
  std::ifstream file(std::string(OSTREL_MODEL_FIXTURES) + "/" + name);
  if (!file) throw std::runtime_error("missing fixture " + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string ArmWithoutBranch() {
  tinyxml2::XMLDocument document;
  const std::string text = FixtureText("arm7.urdf");
  document.Parse(text.c_str(), text.size());
  tinyxml2::XMLElement* robot = document.FirstChildElement("robot");
  // For each kind only the first element named camera or camera_joint is deleted; the break leaves
  // the loop at once, since DeleteChild removes the element the loop would step on from.
  for (const char* kind : {"link", "joint"}) {
    for (tinyxml2::XMLElement* e = robot->FirstChildElement(kind); e != nullptr;
         e = e->NextSiblingElement(kind)) {
      const std::string name = e->Attribute("name");
      if (name == "camera" || name == "camera_joint") {
        robot->DeleteChild(e);
        break;
      }
    }
  }
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  return printer.CStr();
}

std::string ArmWithMovingBranch() {
  std::string text = FixtureText("arm7.urdf");
  const std::string fixed = "<joint name=\"camera_joint\" type=\"fixed\">";
  const auto at = text.find(fixed);
  if (at == std::string::npos) throw std::runtime_error("arm7.urdf lacks camera_joint");
  // Only the opening tag changes, so the branch joint keeps every other element the fixture gives
  // it.
  text.replace(at, fixed.size(), "<joint name=\"camera_joint\" type=\"revolute\">");
  return text;
}

// config is initialised from mb, the member, which the struct declares first, so the multibody has
// already been moved in.
Evaluated::Evaluated(Multibody multibody, const Eigen::Vector3d& gravity)
    : mb(std::move(multibody)), config(mb) {
  config.gravity = gravity;
}

// Kinematics runs before velocity, so queries on config afterwards reflect both q and dq.
void Evaluated::Set(const Eigen::VectorXd& q, const Eigen::VectorXd& dq) {
  config.q = q;
  config.dq = dq;
  ForwardKinematics(mb, config);
  ForwardVelocity(mb, config);
}

Evaluated FromUrdf(const std::string& text, const Eigen::Vector3d& gravity) {
  return Evaluated(ReadUrdf(text).MakeMultibody(), gravity);
}

void RandomState(const Multibody& mb, unsigned seed, Eigen::VectorXd& q, Eigen::VectorXd& dq) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  q.resize(mb.dof());
  dq.resize(mb.dof());
  // Bodies with a negative dof_index carry no coordinate and are skipped; each moving body draws
  // its position and then its velocity in body order, so a draw of 0.4 gives q = 0.6 for a
  // revolute joint and 0.04 for a prismatic one.
  for (int i = 0; i < mb.body_count(); ++i) {
    const Multibody::Link& link = mb.body(i);
    if (link.dof_index < 0) continue;
    const bool prismatic = link.type == JointType::kPrismatic;
    q[link.dof_index] = unit(random) * (prismatic ? 0.1 : 1.5);
    dq[link.dof_index] = unit(random) * 2.0;
  }
}

double RelativeError(const Eigen::MatrixXd& actual, const Eigen::MatrixXd& expected) {
  // The 1e-12 floor keeps a zero expected matrix from dividing by zero; the result is then the
  // absolute error times 1e12.
  return (actual - expected).norm() / std::max(expected.norm(), 1e-12);
}

}  // namespace ostrel::orva_impl::rigid::testing
