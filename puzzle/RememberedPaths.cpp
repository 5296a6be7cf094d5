#include "puzzle/RememberedPaths.h"

#include <algorithm>

void RememberedPaths::Add(uint64_t code, std::span<const int32_t> canonical, int32_t sourceTube,
                          int32_t destinationTube) {
  steps_.push_back({code, static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(canonical.size()),
                    sourceTube, destinationTube});
  pool_.insert(pool_.end(), canonical.begin(), canonical.end());
}

std::optional<Move> RememberedPaths::Find(const State& position) const {
  const uint64_t code = position.hashCode();
  for (const Step& step : steps_) {
    if (step.code != code) continue;
    const auto canonical = position.canonical();
    if (step.length != canonical.size() ||
        !std::equal(canonical.begin(), canonical.end(), pool_.begin() + step.offset)) {
      continue;
    }
    return State::MapMove(step.sourceTube, step.destinationTube, position.tubes());
  }
  return std::nullopt;
}

void RememberedPaths::Clear() {
  steps_.clear();
  pool_.clear();
}
