#include "puzzle/ExactSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <optional>

namespace {

constexpr int kMaxTubes = 32;
constexpr int kMaxBallsPerTube = 15;  // 4 bits a ball in a 64-bit word, the top ball lowest
constexpr int kMaxColors = 15;        // colour digit 0 marks the end of a tube in a stored key

using Packed = std::uint64_t;
using Tubes = std::array<Packed, kMaxTubes>;

int Length(Packed tube) {
  return tube == 0 ? 0 : (64 - std::countl_zero(tube) + 3) / 4;
}

int Top(Packed tube) {
  return static_cast<int>(tube & 15);
}

// Number of balls in the top run of one colour.
int RunLength(Packed tube) {
  if (tube == 0) return 0;
  const int len = Length(tube);
  const Packed top = tube & 15;
  int run = 1;
  while (run < len && ((tube >> (4 * run)) & 15) == top) ++run;
  return run;
}

// Number of runs of one colour in a tube: one more than the places where neighbours differ.
int RunCount(Packed tube) {
  if (tube == 0) return 0;
  const int len = Length(tube);
  Packed diff = tube ^ (tube >> 4);
  diff = (diff | (diff >> 1) | (diff >> 2) | (diff >> 3)) & 0x1111111111111111ULL;
  const Packed mask = len >= 16 ? ~0ULL : ((1ULL << (4 * (len - 1))) - 1);
  return 1 + std::popcount(diff & mask);
}

int Bottom(Packed tube) {
  return static_cast<int>((tube >> (4 * (Length(tube) - 1))) & 15);
}

Packed Repeat(int color, int count) {
  Packed run = 0;
  for (int i = 0; i < count; ++i) run = (run << 4) | static_cast<Packed>(color);
  return run;
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// The board as the search sees it: colours renumbered 1..K, tubes grouped by capacity so that a
// canonical position is every group sorted by packed value.
struct Layout {
  int tubeCount = 0;
  int levelCapacity = 0;
  std::array<int, kMaxTubes> capacity{};
  std::array<int, kMaxTubes> groupStart{};
  std::array<int, kMaxTubes> groupEnd{};
  std::array<int, kMaxTubes> original{};  // internal index -> board index
  std::array<int, kMaxTubes> internal{};  // board index -> internal index
  std::array<bool, kMaxTubes> canHoldFinal{};
  std::array<int, kMaxColors + 1> tubesNeeded{};  // final tubes each colour fills
  std::map<int, int> colorCode;
  int keyNibbles = 0;
  int keyBytes = 0;

  void Canonicalize(Tubes& t) const {
    for (int i = 0; i < tubeCount;) {
      const int end = groupEnd[i];
      std::sort(t.begin() + i, t.begin() + end);
      i = end;
    }
  }

  // Only tubes a and b changed: re-sort just their groups, which are nearly sorted already.
  void Resort(Tubes& t, int a, int b) const {
    auto fix = [&](int g) {
      const int start = groupStart[g];
      const int end = groupEnd[g];
      for (int i = start + 1; i < end; ++i) {
        Packed v = t[i];
        int j = i;
        while (j > start && t[j - 1] > v) {
          t[j] = t[j - 1];
          --j;
        }
        t[j] = v;
      }
    };
    fix(a);
    if (groupStart[b] != groupStart[a]) fix(b);
  }

  int Heuristic(const Tubes& t) const {
    int runs = 0;
    std::array<int, kMaxColors + 1> bottoms{};
    for (int i = 0; i < tubeCount; ++i) {
      if (t[i] == 0) continue;
      runs += RunCount(t[i]);
      if (canHoldFinal[i] || Length(t[i]) >= levelCapacity) ++bottoms[Bottom(t[i])];
    }
    int stay = 0;
    for (int c = 1; c <= kMaxColors; ++c) stay += std::min(bottoms[c], tubesNeeded[c]);
    return runs - stay;
  }

  bool Won(const Tubes& t) const {
    for (int i = 0; i < tubeCount; ++i) {
      if (t[i] == 0) continue;
      if (Length(t[i]) != levelCapacity || RunCount(t[i]) != 1) return false;
    }
    return true;
  }

  void Encode(const Tubes& t, std::uint8_t* out) const {
    std::memset(out, 0, static_cast<std::size_t>(keyBytes));
    int n = 0;
    auto put = [&](unsigned nibble) {
      out[n >> 1] |= static_cast<std::uint8_t>(nibble << ((n & 1) * 4));
      ++n;
    };
    for (int i = 0; i < tubeCount; ++i) {
      for (Packed x = t[i]; x != 0; x >>= 4) put(static_cast<unsigned>(x & 15));
      put(0);
    }
  }

  void Decode(const std::uint8_t* in, Tubes& t) const {
    int n = 0;
    for (int i = 0; i < tubeCount; ++i) {
      Packed x = 0;
      int shift = 0;
      for (;;) {
        const unsigned nibble = (in[n >> 1] >> ((n & 1) * 4)) & 15;
        ++n;
        if (nibble == 0) break;
        x |= static_cast<Packed>(nibble) << shift;
        shift += 4;
      }
      t[i] = x;
    }
  }

  // The board's tubes in canonical internal form.
  Tubes FromBoard(const std::vector<ExactSolver::Tube>& board) const {
    Tubes t{};
    for (int b = 0; b < tubeCount; ++b) {
      Packed x = 0;
      for (int ball : board[static_cast<std::size_t>(b)].balls)
        x = (x << 4) | static_cast<Packed>(colorCode.at(ball));
      t[internal[b]] = x;
    }
    Canonicalize(t);
    return t;
  }
};

// One search over canonical positions. Weighted searches order by g + weight * h; weight 1 is A*.
class Search {
 public:
  Search(const Layout& layout, std::size_t maxStates) : layout_(layout), maxStates_(maxStates) {}

  struct Outcome {
    enum Kind { Found, Exhausted, Budget } kind = Exhausted;
    std::vector<Tubes> path;  // canonical positions from the start to the win
    int lowerBound = 0;
  };

  // `bound` >= 0 prunes every position whose g + h exceeds it and stops at the first win found.
  Outcome Run(const Tubes& start, int weight, int bound) {
    Outcome result;
    const int h0 = layout_.Heuristic(start);
    result.lowerBound = h0;
    if (bound >= 0 && h0 > bound) {
      result.lowerBound = bound + 1;
      return result;
    }
    std::vector<std::uint8_t> key(static_cast<std::size_t>(layout_.keyBytes));
    layout_.Encode(start, key.data());
    Insert(key.data(), Hash(key.data()), kNone, 0, h0);
    Push(0, 0, h0, weight);
    if (layout_.Won(start)) {
      result.kind = Outcome::Found;
      result.path.push_back(start);
      return result;
    }

    Tubes cur{}, child{};
    while (true) {
      while (bucket_ < buckets_.size() && buckets_[bucket_].empty()) ++bucket_;
      if (bucket_ >= buckets_.size()) {
        result.kind = Outcome::Exhausted;
        if (bound >= 0) result.lowerBound = bound + 1;
        return result;
      }
      const std::uint32_t node = buckets_[bucket_].back();
      buckets_[bucket_].pop_back();
      const int g = g_[node];
      if (static_cast<std::size_t>(g + weight * h_[node]) != bucket_) continue;  // stale entry
      if (weight == 1) result.lowerBound = std::max(result.lowerBound, g + h_[node]);
      ++expanded_;
      layout_.Decode(&keys_[static_cast<std::size_t>(node) * layout_.keyBytes], cur);
      if (weight == 1 && bound < 0 && layout_.Won(cur)) {
        result.kind = Outcome::Found;
        result.path = Path(node);
        return result;
      }
      const int n = layout_.tubeCount;
      for (int s = 0; s < n; ++s) {
        const Packed src = cur[s];
        if (src == 0) continue;
        const int color = Top(src);
        const int run = RunLength(src);
        const int srcLen = Length(src);
        int lastEmptyGroup = -1;
        for (int t = 0; t < n; ++t) {
          if (t == s) continue;
          const Packed dst = cur[t];
          const int dstLen = Length(dst);
          const int room = layout_.capacity[t] - dstLen;
          if (room <= 0) continue;
          if (dst == 0) {
            // Empty tubes of one capacity are interchangeable; a whole single-colour tube poured
            // into an empty one of its own capacity is the same position.
            if (layout_.groupStart[t] == lastEmptyGroup) continue;
            lastEmptyGroup = layout_.groupStart[t];
            if (run == srcLen && layout_.capacity[s] == layout_.capacity[t]) continue;
          } else if (Top(dst) != color) {
            continue;
          }
          const int moved = std::min(run, room);
          child = cur;
          child[s] = src >> (4 * moved);
          child[t] = (dst << (4 * moved)) | Repeat(color, moved);
          layout_.Resort(child, s, t);
          const int h = layout_.Heuristic(child);
          const int cg = g + 1;
          if (bound >= 0 && cg + h > bound) continue;
          if (cg > kMaxDepth) continue;
          layout_.Encode(child, key.data());
          const std::uint64_t hash = Hash(key.data());
          std::uint32_t id = Find(key.data(), hash);
          if (id == kNone) {
            if (stored() >= maxStates_) {
              result.kind = Outcome::Budget;
              return result;
            }
            id = Insert(key.data(), hash, node, cg, h);
          } else if (cg < g_[id]) {
            g_[id] = static_cast<std::uint8_t>(cg);
            parent_[id] = node;
          } else {
            continue;
          }
          const bool won = h == 0 && layout_.Won(child);
          // A win met at the current best f is shortest; with a bound, any win will do.
          if (won && (bound >= 0 || (weight == 1 && static_cast<std::size_t>(cg) <= bucket_) || weight > 1)) {
            result.kind = Outcome::Found;
            result.path = Path(id);
            return result;
          }
          Push(id, cg, h, weight);
        }
      }
    }
  }

  std::size_t expanded() const { return expanded_; }
  std::size_t stored() const { return g_.size(); }

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  static constexpr int kMaxDepth = 250;  // depths are kept in one byte

  std::uint64_t Hash(const std::uint8_t* key) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    const int bytes = layout_.keyBytes;
    int i = 0;
    for (; i + 8 <= bytes; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, key + i, 8);
      h = Mix(h ^ w);
    }
    if (i < bytes) {
      std::uint64_t w = 0;
      std::memcpy(&w, key + i, static_cast<std::size_t>(bytes - i));
      h = Mix(h ^ w ^ 0x5555);
    }
    return h;
  }

  std::uint32_t Find(const std::uint8_t* key, std::uint64_t hash) const {
    if (table_.empty()) return kNone;
    const std::uint64_t tag = hash >> 32;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = table_[i];
      if (slot == 0) return kNone;
      if ((slot >> 32) == tag) {
        const std::uint32_t id = static_cast<std::uint32_t>(slot & 0xffffffffu) - 1;
        if (std::memcmp(&keys_[static_cast<std::size_t>(id) * layout_.keyBytes], key,
                        static_cast<std::size_t>(layout_.keyBytes)) == 0)
          return id;
      }
    }
  }

  void Place(std::uint64_t hash, std::uint32_t id) {
    const std::size_t mask = table_.size() - 1;
    std::size_t i = hash & mask;
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = ((hash >> 32) << 32) | (static_cast<std::uint64_t>(id) + 1);
  }

  std::uint32_t Insert(const std::uint8_t* key, std::uint64_t hash, std::uint32_t parent, int g, int h) {
    const std::uint32_t id = static_cast<std::uint32_t>(g_.size());
    keys_.insert(keys_.end(), key, key + layout_.keyBytes);
    hashes_.push_back(hash);
    parent_.push_back(parent);
    g_.push_back(static_cast<std::uint8_t>(g));
    h_.push_back(static_cast<std::uint8_t>(h));
    if ((g_.size()) * 2 > table_.size()) {
      table_.assign(std::max<std::size_t>(1024, table_.size() * 2), 0);
      for (std::uint32_t k = 0; k < g_.size(); ++k) Place(hashes_[k], k);
    } else {
      Place(hash, id);
    }
    return id;
  }

  void Push(std::uint32_t id, int g, int h, int weight) {
    const std::size_t f = static_cast<std::size_t>(g + weight * h);
    if (f >= buckets_.size()) buckets_.resize(f + 1);
    buckets_[f].push_back(id);
    if (f < bucket_) bucket_ = f;
  }

  std::vector<Tubes> Path(std::uint32_t id) const {
    std::vector<Tubes> path;
    for (std::uint32_t k = id; k != kNone; k = parent_[k]) {
      Tubes t{};
      layout_.Decode(&keys_[static_cast<std::size_t>(k) * layout_.keyBytes], t);
      path.push_back(t);
    }
    std::reverse(path.begin(), path.end());
    return path;
  }

  const Layout& layout_;
  std::size_t maxStates_;
  std::vector<std::uint8_t> keys_;
  std::vector<std::uint64_t> hashes_;
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint8_t> g_;
  std::vector<std::uint8_t> h_;
  std::vector<std::uint64_t> table_;
  std::vector<std::vector<std::uint32_t>> buckets_;
  std::size_t bucket_ = 0;
  std::size_t expanded_ = 0;
};

int CountBalls(const std::vector<ExactSolver::Tube>& tubes) {
  int n = 0;
  for (const auto& t : tubes) n += static_cast<int>(t.balls.size());
  return n;
}

}  // namespace

const char* ExactSolver::OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Shortest:
      return "shortest";
    case Outcome::Found:
      return "found";
    case Outcome::NoSolution:
      return "no solution";
    case Outcome::BudgetReached:
      return "budget reached";
    case Outcome::Unsupported:
      return "unsupported";
  }
  return "?";
}

int ExactSolver::ApplyPour(std::vector<Tube>& tubes, int from, int to) {
  const int count = static_cast<int>(tubes.size());
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return 0;
  auto& src = tubes[static_cast<std::size_t>(from)].balls;
  auto& dst = tubes[static_cast<std::size_t>(to)].balls;
  if (src.empty()) return 0;
  const int color = src.back();
  if (!dst.empty() && dst.back() != color) return 0;
  int run = 0;
  for (auto it = src.rbegin(); it != src.rend() && *it == color; ++it) ++run;
  const int room = tubes[static_cast<std::size_t>(to)].capacity - static_cast<int>(dst.size());
  const int moved = std::min(run, room);
  for (int i = 0; i < moved; ++i) {
    dst.push_back(color);
    src.pop_back();
  }
  return std::max(moved, 0);
}

bool ExactSolver::IsWon(const std::vector<Tube>& tubes, int levelCapacity) {
  for (const auto& t : tubes) {
    if (t.balls.empty()) continue;
    if (static_cast<int>(t.balls.size()) != levelCapacity) return false;
    for (int b : t.balls)
      if (b != t.balls.front()) return false;
  }
  return true;
}

int ExactSolver::LowerBound(const std::vector<Tube>& tubes, int levelCapacity) {
  if (levelCapacity <= 0) return 0;
  std::map<int, int> counts;
  std::map<int, int> bottoms;
  int runs = 0;
  for (const auto& t : tubes) {
    if (t.balls.empty()) continue;
    for (std::size_t i = 0; i < t.balls.size(); ++i) {
      ++counts[t.balls[i]];
      if (i == 0 || t.balls[i] != t.balls[i - 1]) ++runs;
    }
    if (std::max(t.capacity, static_cast<int>(t.balls.size())) >= levelCapacity) ++bottoms[t.balls.front()];
  }
  int stay = 0;
  for (const auto& [color, k] : bottoms) stay += std::min(k, counts[color] / levelCapacity);
  return runs - stay;
}

ExactSolver::Result ExactSolver::Solve(const std::vector<Tube>& tubes) const {
  return Solve(tubes, tubes.empty() ? 0 : tubes.front().capacity);
}

ExactSolver::Result ExactSolver::Solve(const std::vector<Tube>& tubes, int levelCapacity) const {
  Result result;
  const int balls = CountBalls(tubes);
  if (IsWon(tubes, levelCapacity)) {
    result.outcome = Outcome::Shortest;
    return result;
  }
  if (levelCapacity <= 0) {
    result.outcome = Outcome::NoSolution;
    result.message = "a level capacity of 0 cannot hold any ball";
    return result;
  }
  if (tubes.size() > static_cast<std::size_t>(kMaxTubes)) {
    result.outcome = Outcome::Unsupported;
    result.message = "more than " + std::to_string(kMaxTubes) + " tubes";
    return result;
  }

  Layout layout;
  layout.tubeCount = static_cast<int>(tubes.size());
  layout.levelCapacity = levelCapacity;
  std::map<int, int> counts;
  for (const auto& t : tubes) {
    if (t.capacity > kMaxBallsPerTube || static_cast<int>(t.balls.size()) > kMaxBallsPerTube) {
      result.outcome = Outcome::Unsupported;
      result.message = "a tube above " + std::to_string(kMaxBallsPerTube) + " balls";
      return result;
    }
    for (int b : t.balls) ++counts[b];
  }
  if (counts.size() > static_cast<std::size_t>(kMaxColors)) {
    result.outcome = Outcome::Unsupported;
    result.message = "more than " + std::to_string(kMaxColors) + " colours";
    return result;
  }
  int code = 0;
  int finalTubes = 0;
  for (const auto& [color, count] : counts) {
    layout.colorCode[color] = ++code;
    if (count % levelCapacity != 0) {
      result.outcome = Outcome::NoSolution;
      result.message = "colour " + std::to_string(color) + " has " + std::to_string(count) +
                       " balls, not a multiple of the level capacity " + std::to_string(levelCapacity);
      return result;
    }
    layout.tubesNeeded[static_cast<std::size_t>(code)] = count / levelCapacity;
    finalTubes += count / levelCapacity;
  }

  // Group tubes by capacity (in order of capacity), keeping board order inside a group.
  std::vector<int> order(tubes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return tubes[static_cast<std::size_t>(a)].capacity < tubes[static_cast<std::size_t>(b)].capacity;
  });
  int possibleFinal = 0;
  for (int i = 0; i < layout.tubeCount; ++i) {
    const auto& t = tubes[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
    layout.original[i] = order[static_cast<std::size_t>(i)];
    layout.internal[order[static_cast<std::size_t>(i)]] = i;
    layout.capacity[i] = t.capacity;
    layout.canHoldFinal[i] = t.capacity >= levelCapacity;
    if (std::max(t.capacity, static_cast<int>(t.balls.size())) >= levelCapacity) ++possibleFinal;
  }
  for (int i = 0; i < layout.tubeCount;) {
    int end = i;
    while (end < layout.tubeCount && layout.capacity[end] == layout.capacity[i]) ++end;
    for (int k = i; k < end; ++k) {
      layout.groupStart[k] = i;
      layout.groupEnd[k] = end;
    }
    i = end;
  }
  if (finalTubes > possibleFinal) {
    result.outcome = Outcome::NoSolution;
    result.message = "not enough tubes to hold every colour";
    return result;
  }
  layout.keyNibbles = balls + layout.tubeCount;
  layout.keyBytes = (layout.keyNibbles + 1) / 2;

  const Tubes start = layout.FromBoard(tubes);
  std::optional<std::vector<Tubes>> path;

  if (limits_.targetPours >= 0) {
    // Weighted ordering finds a solution under a loose bound quickly; the bound keeps it honest.
    Search search(layout, limits_.maxStates);
    auto out = search.Run(start, 2, limits_.targetPours);
    result.statesExpanded = search.expanded();
    result.statesStored = search.stored();
    result.lowerBound = out.lowerBound;
    if (out.kind == Search::Outcome::Found) {
      path = std::move(out.path);
      result.outcome = Outcome::Found;
    } else if (out.kind == Search::Outcome::Exhausted) {
      result.outcome = Outcome::NoSolution;
      result.message = "no solution within " + std::to_string(limits_.targetPours) + " pours";
      return result;
    } else {
      result.outcome = Outcome::BudgetReached;
      return result;
    }
  } else {
    Search search(layout, limits_.maxStates);
    auto out = search.Run(start, 1, -1);
    result.statesExpanded = search.expanded();
    result.statesStored = search.stored();
    result.lowerBound = out.lowerBound;
    if (out.kind == Search::Outcome::Found) {
      path = std::move(out.path);
      result.outcome = Outcome::Shortest;
    } else if (out.kind == Search::Outcome::Exhausted) {
      result.outcome = Outcome::NoSolution;
      return result;
    } else {
      // Out of room for a proof: settle for a solution from a greedier search.
      Search greedy(layout, limits_.maxStates);
      auto fallback = greedy.Run(start, 4, -1);
      result.statesExpanded += greedy.expanded();
      if (fallback.kind != Search::Outcome::Found) {
        result.outcome = Outcome::BudgetReached;
        return result;
      }
      path = std::move(fallback.path);
      result.outcome = Outcome::Found;
    }
  }

  // Replay the canonical path on the board itself to recover pours in board order.
  std::vector<Tube> board = tubes;
  for (std::size_t step = 1; step < path->size(); ++step) {
    const Tubes& want = (*path)[step];
    bool matched = false;
    for (int from = 0; from < layout.tubeCount && !matched; ++from) {
      for (int to = 0; to < layout.tubeCount && !matched; ++to) {
        std::vector<Tube> next = board;
        const int moved = ApplyPour(next, from, to);
        if (moved == 0) continue;
        if (layout.FromBoard(next) == want) {
          result.pours.push_back({from, to, moved});
          board = std::move(next);
          matched = true;
        }
      }
    }
    if (!matched) {
      // Cannot happen for a path the search built; report it rather than hand back a wrong answer.
      result.outcome = Outcome::BudgetReached;
      result.pours.clear();
      result.message = "internal error: could not replay the solution";
      return result;
    }
  }
  if (result.outcome == Outcome::Shortest) result.lowerBound = static_cast<int>(result.pours.size());
  return result;
}
