#pragma once

#include <kdl/chain.hpp>

#include "model/multibody.hpp"

namespace ostrel::orva_impl::rigid::testing {

// The same bodies as a KDL chain, one segment per non-root body. The multibody must be a
// single chain: body i hangs from body i - 1.
KDL::Chain ToKdlChain(const Multibody& mb);

}  // namespace ostrel::orva_impl::rigid::testing
