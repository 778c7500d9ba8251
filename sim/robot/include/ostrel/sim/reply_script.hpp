// How the simulated controller answers one request: a test scripts it per command id.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace ostrel::sim {

// The default script is a normal answer: the command's handler runs, the reply reports its
// result and echoes the request's id, once, at once. Unknown command ids fail unless a test
// scripts them.
template <typename Reply>
struct ReplyScript {
  // false: the command is not carried out and the reply reports failure.
  bool success = true;
  // Set: the reply carries this id instead of echoing the request's (a data-server reply only
  // its low 16 bits).
  std::optional<std::uint32_t> cmd_id;
  // false: no reply at all (the command is still carried out when `success`).
  bool sent = true;
  // How many identical replies go out.
  int copies = 1;
  // How long after the request the replies go out; later requests are answered meanwhile.
  std::chrono::milliseconds delay{0};
  // Set: the reply carries these containers (its id and success flag are still the sim's).
  std::optional<Reply> body;

  static ReplyScript Fail() {
    ReplyScript s;
    s.success = false;
    return s;
  }
  static ReplyScript WrongId(std::uint32_t id) {
    ReplyScript s;
    s.cmd_id = id;
    return s;
  }
  static ReplyScript Never() {
    ReplyScript s;
    s.sent = false;
    return s;
  }
  static ReplyScript Late(std::chrono::milliseconds delay) {
    ReplyScript s;
    s.delay = delay;
    return s;
  }
  static ReplyScript Twice() {
    ReplyScript s;
    s.copies = 2;
    return s;
  }
  static ReplyScript Carrying(Reply body) {
    ReplyScript s;
    s.body = std::move(body);
    return s;
  }
};

}  // namespace ostrel::sim
