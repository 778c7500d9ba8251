#pragma once

#include <string>

namespace ostrel {
namespace orva_impl {

// std::stoi with its exact results and exceptions, always read in the C locale.
int StoiClassic(const std::string& text);

}  // namespace orva_impl
}  // namespace ostrel
