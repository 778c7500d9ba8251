#pragma once

/**
 * @file
 * The robot's kinematics and dynamics, computed locally from the robot's own model description.
 */

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

class Robot;

/**
 * Rigid-body model of the connected robot and of the tool in use, built from the URDF the robot
 * serves; a tool other than "Flange" is added as a body "tool" fixed to the link "flange".
 *
 * The computed queries (M, C, g, c, J, dJ, T) use the joint positions and velocities last given
 * to Update; after construction and after every Reload the model stands at zero positions and
 * velocities. Joint-space results follow the robot's joint order and have RobotInfo::DoF rows or
 * columns; link results are expressed in the robot's base frame (the model's world frame). The
 * model does not follow the robot by itself: call Reload after the tool in use or its parameters
 * changed. Calls that touch the model are serialised by the object's lock; reachable and
 * configuration_score take no lock. The Robot must outlive the Model.
 *
 * The Robot and every service object built from it share one operations channel, and one
 * data-server channel (configuration_score): on each, concurrent requests take turns one attempt
 * at a time, so other threads' requests lengthen the wait of a request (see Robot).
 */
class OSTREL_ORVA_API Model {
 public:
  /**
   * Builds the model: one operations request for the tool in use and one for the robot's URDF,
   * each up to 3 attempts of 2 s.
   * @param robot the connected robot; it must outlive this object.
   * @param gravity gravitational acceleration in the base frame [m/s^2].
   * @throw std::runtime_error when the Robot has no connection, a request fails, or the URDF
   *   cannot be parsed into a tree of links.
   * @throw std::logic_error for an Ombrine robot (before any request), or when the URDF's
   *   joints do not match RobotInfo::DoF.
   * @throw std::out_of_range when a tool is in use and the URDF has no link "flange".
   */
  explicit Model(const Robot& robot,
                 const Eigen::Vector3d& gravity = Eigen::Vector3d(0.0, 0.0, -9.81));
  /** Releases the shared connection; sends nothing. */
  virtual ~Model();
  /** Neither copyable nor movable. */
  Model(const Model&) = delete;
  /** Neither copyable nor movable. */
  Model& operator=(const Model&) = delete;

  /**
   * Rebuilds the model from the robot's URDF and the tool now in use, as the constructor does,
   * and resets it to zero positions and velocities. Holds the lock across both requests. When
   * it fails, the model held before stays in use.
   * @throw std::runtime_error when a request fails or the URDF cannot be parsed.
   * @throw std::logic_error when the URDF's joints do not match RobotInfo::DoF.
   * @throw std::out_of_range when a tool is in use and the URDF has no link "flange".
   */
  void Reload();
  /**
   * Sets the state that the computed queries use.
   * @param positions joint positions [rad], one per joint.
   * @param velocities joint velocities [rad/s], one per joint.
   * @throw std::invalid_argument when a vector does not hold DoF values (positions tested
   *   first); the state is unchanged.
   */
  void Update(const std::vector<double>& positions, const std::vector<double>& velocities);

  /**
   * Joint-space mass (inertia) matrix at the current positions.
   * @return DoF x DoF matrix [kg·m^2 for revolute joints].
   */
  Eigen::MatrixXd M();
  /**
   * Coriolis matrix at the current positions and velocities.
   * @return DoF x DoF matrix.
   */
  Eigen::MatrixXd C();
  /**
   * Joint torques that hold the robot against gravity at the current positions.
   * @return DoF torques [N·m].
   */
  Eigen::VectorXd g();
  /**
   * Coriolis and centrifugal joint torques at the current positions and velocities, gravity
   * excluded.
   * @return DoF torques [N·m].
   */
  Eigen::VectorXd c();
  /**
   * Jacobian of the link frame's origin, expressed in the base frame.
   * @param link_name a name from link_names().
   * @return 6 x DoF matrix: rows 0 to 2 the linear velocity (x, y, z) [m/s], rows 3 to 5 the
   *   angular velocity (x, y, z) [rad/s] per unit joint velocity; columns of joints that do not
   *   move the link are zero.
   * @throw std::invalid_argument when the model has no link of that name.
   */
  Eigen::MatrixXd J(const std::string& link_name);
  /**
   * Time derivative of J at the current positions and velocities, rows as in J.
   * @param link_name a name from link_names().
   * @return 6 x DoF matrix.
   * @throw std::invalid_argument when the model has no link of that name.
   */
  Eigen::MatrixXd dJ(const std::string& link_name);
  /**
   * Pose of the link frame in the base frame.
   * @param link_name a name from link_names().
   * @return homogeneous transform: rotation in the upper-left 3 x 3 block, position [m] in the
   *   last column, (0, 0, 0, 1) as last row.
   * @throw std::invalid_argument when the model has no link of that name.
   */
  Eigen::Matrix4d T(const std::string& link_name);
  /**
   * Names of all links of the model. Needs no Update.
   * @return the names, the root first; "tool" when a tool is in use.
   */
  std::vector<std::string> link_names() const;

  /**
   * Asks the robot whether a pose is reachable (inverse kinematics on the robot). One
   * operations request (up to 6 s); the local model is not used.
   * @param pose target pose: position [m], then unit quaternion (qw, qx, qy, qz); passed to the
   *   robot unchanged.
   * @param seed_positions joint positions [rad] to start from, one per joint.
   * @param free_orientation let the robot leave the orientation free.
   * @return whether the robot found the pose reachable, and the joint positions [rad] it found.
   * @throw std::invalid_argument when seed_positions does not hold DoF values; nothing is sent.
   * @throw std::runtime_error when the request fails or the reply is malformed.
   */
  std::pair<bool, std::vector<double>> reachable(const std::array<double, 7>& pose,
                                                 const std::vector<double>& seed_positions,
                                                 bool free_orientation) const;
  /**
   * Two scores of the robot's current configuration, mapped from the data server's values.
   * One data-server request of at most 2 s; the local model is not used.
   * @return the two scores, each rising piecewise linearly from 0 to 100.
   * @throw std::runtime_error when the request fails.
   */
  std::pair<double, double> configuration_score() const;

  /**
   * Copies the origin ("xyz" and "rpy") of each joint in the robot's URDF into the first joint
   * of the same name in a URDF template and saves the template. Everything else in the
   * template keeps its content. One operations request (up to 6 s) for the URDF; the model is
   * not touched.
   *
   * The file is saved only once all else has succeeded. A regular file is replaced: the content
   * goes into a new file (a new inode) with the old one's owner, group, permissions and extended
   * attributes (ACL entries and security labels among them; not file capabilities), which is
   * flushed and renamed over it, so descriptors already open still see the old content. A file
   * with other hard links, an attribute the caller may not copy, or one that may not be
   * replaced so (directory permissions, an owner the caller cannot give), and the file a
   * symbolic link leads to, are rewritten in place instead, after the room for the new content
   * has been claimed, so that a full disk fails the save with the old content whole.
   *
   * The template is saved in tinyxml2's indented layout, four spaces a level: the saved file is
   * at most 132 times as large as the template (nodes 98 elements deep, the most tinyxml2 reads,
   * of three bytes each).
   * @param template_urdf_path path of the template: a regular file (or a symbolic link to one)
   *   of at most 1 MiB (1,048,576 bytes) with no element of more than 256 attributes, bounds
   *   that keep the call below 512 MiB resident (250 MiB and 0.6 s for the worst shape
   *   measured) whatever the template holds.
   * @throw std::invalid_argument when the template cannot be loaded (missing, unreadable, not a
   *   regular file, over 1 MiB, an element of more than 256 attributes, not XML, or memory to
   *   load it cannot be had) or has no robot element; nothing is asked then.
   * @throw std::runtime_error when the URDF cannot be obtained, parsed or has no robot element,
   *   or the file cannot be saved (memory running out after the load among the causes); the
   *   file is left as it was.
   */
  void SyncURDF(const std::string& template_urdf_path);
  /**
   * Copies the joint origins of the robot's URDF into the "kinematics" section of a YAML
   * template (keys x, y, z [m] and roll, pitch, yaw [rad] of each joint named there) and
   * saves the whole template anew; its comments are not kept. One operations request (up to
   * 6 s) for the URDF; the model is not touched. The file is saved as by SyncURDF.
   *
   * Each joint gets values of its own, also one whose entry (or the "kinematics" section) is
   * an alias, and every other part of the template keeps its values, also one that an alias or
   * a merge key ("<<") shares with a synced joint; what stays shared is saved with an anchor
   * and aliases. A merge key is kept as written, as an ordinary key: the values set beside it
   * override the ones it merges. Only the first YAML document is synced; later ones (after
   * "---") are saved after it, their content unchanged.
   *
   * The saved file means to yaml-cpp and to YAML 1.1 readers (PyYAML, most robot software)
   * what the template meant to each: a quoted scalar is saved double-quoted (so "1.0", "yes"
   * and "0755" stay strings), a node tagged "!" keeps that tag, and a key longer than 1,024
   * characters is saved as an explicit key ("? key"), its map in block style. Each synced value
   * is a plain number, whatever tag or quotes the old value had: the double's \%.17g text, ".0"
   * added where that has an exponent but no point ("1.0e-300"). A key given twice is set where
   * yaml-cpp finds it, the first time. The saved file is at most 32 times as large as the
   * template, plus 64 KiB, plus 256 bytes for each synced joint.
   * @param template_yaml_path path of the template: a regular file (or a symbolic link to one)
   *   of at most 256 KiB (262,144 bytes), whose tags written out in full ("\%TAG" directives
   *   lengthen them) take at most 8 bytes per byte of the template, and whose entries shared
   *   by aliases, copied for each joint, hold little more than the template itself: bounds that
   *   keep the call below 512 MiB resident (234 MiB and 1.5 s for the worst shapes
   *   measured) whatever the template holds.
   * @return the number of joints synced.
   * @throw std::invalid_argument when the template cannot be loaded (missing, unreadable, not a
   *   regular file, beyond the bounds above, not YAML, holding text that is no UTF-8, a
   *   surrogate or a noncharacter, which yaml-cpp would save as U+FFFD, or memory to load it
   *   cannot be had) or its first document has no "kinematics" key; nothing is asked then.
   * @throw std::runtime_error when the URDF cannot be obtained, parsed or has no robot element,
   *   or the file cannot be saved (memory running out after the load, or a save above the size
   *   bound, among the causes); the file is left as it was.
   * @throw YAML::BadSubscript (yaml-cpp's, a std::runtime_error) when the template has the wrong
   *   shape: a scalar at the top level (before the URDF is asked for), or a scalar or sequence
   *   as the "kinematics" value or as the entry of a joint the URDF names (after it; an empty
   *   entry is filled in); the file is left as it was.
   */
  std::size_t SyncKinematicsYAML(const std::string& template_yaml_path);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
