#pragma once
// The regularity index by the engine's earlier, slower counting: the reference that the engine's
// faster counting must match to the last bit.

#include <optional>

#include "core/SharedState.h"

namespace sequora::test {

std::optional<double> ReferenceRegularityIndex(const SharedState& state);

}  // namespace sequora::test
