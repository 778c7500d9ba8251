#pragma once

#include <string>

namespace ostrel {
namespace orva_impl {

// Outcome of every client operation: {true, ""} on success, otherwise a non-empty reason.
struct RpcResult {
  bool ok = true;
  std::string message;
};

inline RpcResult Succeeded() { return {true, {}}; }
inline RpcResult Failed(std::string message) { return {false, std::move(message)}; }

}  // namespace orva_impl
}  // namespace ostrel
