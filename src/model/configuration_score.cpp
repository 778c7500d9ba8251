#include "model/configuration_score.hpp"

namespace ostrel {
namespace orva_impl {
namespace {

// `top_width` is the width of the top segment, given rather than computed so that it is the
// exact literal (0.22 - 0.15 is not 0.07 in double precision).
double Score(double value, double low, double mid, double top_width) {
  if (value >= mid) {
    const double score = 40.0 + 60.0 * (value - mid) / top_width;
    return score >= 100.0 ? 100.0 : score;
  }
  if (value >= low) return 20.0 + 20.0 * (value - low) / (mid - low);
  if (value >= 0.0) return (value / low) * 20.0;
  return 0.0;  // negative or NaN
}

}  // namespace

std::pair<double, double> ConfigurationScores(double first_measure, double second_measure) {
  return {Score(first_measure, 0.08, 0.15, 0.07), Score(second_measure, 0.08, 0.3, 0.45)};
}

}  // namespace orva_impl
}  // namespace ostrel
