/*
 * Keeps steps, tube contents and layouts in three growing lists linked by index, so BeginPath must
 * come before the first Add, also after Clear.
 */
#include "puzzle/RememberedPaths.h"

#include <algorithm>

void RememberedPaths::BeginPath(std::shared_ptr<const BoardLayout> layout) {
  layouts_.push_back(std::move(layout));
}

void RememberedPaths::Add(uint64_t code, std::span<const int32_t> tubes, int32_t from, int32_t to) {
  // The offset is read before the tubes are appended: after two steps of 3 tubes, the third gets
  // offset 6.
  steps_.push_back({code, static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(layouts_.size() - 1),
                    tubes[static_cast<size_t>(from)], tubes[static_cast<size_t>(to)]});
  pool_.insert(pool_.end(), tubes.begin(), tubes.end());
}

std::optional<Move> RememberedPaths::Find(const State& position) const {
  const uint64_t code = position.hashCode();
  std::vector<int32_t> canonical;
  for (const Step& step : steps_) {
    if (step.code != code) continue;
    const BoardLayout& layout = *layouts_[step.path];
    const auto wanted = position.canonical();
    // Different positions can share a hash code, so the canonical tubes decide; equal counts keep
    // std::equal within canonical.
    if (layout.Count() != wanted.size()) continue;
    canonical.resize(layout.Count());
    layout.Canonical(pool_.data() + step.offset, canonical.data());
    if (!std::equal(wanted.begin(), wanted.end(), canonical.begin())) continue;
    // The step holds tube contents, not indices, so it fits another tube order.
    return State::MapMove(step.sourceTube, step.destinationTube, position.tubes());
  }
  return std::nullopt;
}

void RememberedPaths::Clear() {
  steps_.clear();
  pool_.clear();
  layouts_.clear();
}
