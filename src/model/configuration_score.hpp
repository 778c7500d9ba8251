#pragma once

#include <utility>

namespace ostrel {
namespace orva_impl {

// The data server's two configuration measures mapped onto 0-100 scales, each rising piecewise
// linearly: 0 to 20, 20 to 40, then 40 to 100 (capped). Negative or NaN measures score 0.
std::pair<double, double> ConfigurationScores(double first_measure, double second_measure);

}  // namespace orva_impl
}  // namespace ostrel
