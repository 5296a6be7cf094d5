#include "puzzle/ExactSolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr int kMaxTubes = 32;
constexpr int kMaxBallsPerTube = 15;  // 4 bits a ball in a 64-bit word, the top ball lowest
constexpr int kMaxColors = 15;        // colour digit 0 marks the end of a tube in a stored key
// The weight of h in the search for a first solution: greedy enough to be quick, careful enough
// that its length is seldom far above the shortest.
constexpr int kFirstSolutionWeight = 3;
constexpr int kMaxPours = 250;  // depths are kept in one byte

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
  int colors = 0;
  std::uint32_t groupStarts = 0;                      // the first tube of every group, as a mask
  std::array<std::uint32_t, kMaxTubes> groupTubes{};  // the tubes of each tube's group
  int keyNibbles = 0;
  int keyBytes = 0;

  void Canonicalize(Tubes& t) const {
    for (int i = 0; i < tubeCount;) {
      const int end = groupEnd[i];
      std::sort(t.begin() + i, t.begin() + end);
      i = end;
    }
  }

  // The tubes of `changed` (a mask) changed: re-sort their groups, which are nearly sorted already.
  void SortGroups(Tubes& t, std::uint32_t changed) const {
    while (changed != 0) {
      const int i = std::countr_zero(changed);
      const int start = groupStart[i], end = groupEnd[i];
      for (int k = start + 1; k < end; ++k) {
        const Packed v = t[k];
        int j = k;
        for (; j > start && t[j - 1] > v; --j) t[j] = t[j - 1];
        t[j] = v;
      }
      changed &=
          ~static_cast<std::uint32_t>(((std::uint64_t{1} << end) - 1) ^ ((std::uint64_t{1} << start) - 1));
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

// The caller's stop flag and time limit, read every few hundred positions so that the clock costs
// nothing measurable.
class Stopper {
 public:
  Stopper(const std::atomic<bool>* flag, std::chrono::milliseconds limit)
      : flag_(flag), timed_(limit.count() > 0), deadline_(std::chrono::steady_clock::now() + limit) {}

  enum class Why { None, Cancelled, TimeLimit };

  // True once the search has to end; call once per position expanded. The first call looks, so a
  // flag raised before the search starts stops it at once.
  bool Due() {
    if (why_ != Why::None) return true;
    if ((calls_++ & 255) != 0) return false;
    if (flag_ && flag_->load(std::memory_order_relaxed))
      why_ = Why::Cancelled;
    else if (timed_ && std::chrono::steady_clock::now() >= deadline_)
      why_ = Why::TimeLimit;
    return why_ != Why::None;
  }
  Why why() const { return why_; }

 private:
  const std::atomic<bool>* flag_;
  bool timed_;
  std::chrono::steady_clock::time_point deadline_;
  unsigned calls_ = 0;
  Why why_ = Why::None;
};

// One search over canonical positions that stores every child it makes. Weighted searches order by
// g + weight * h; weight 1 is A*.
class Search {
 public:
  Search(const Layout& layout, std::size_t maxStates, Stopper& stop)
      : layout_(layout), maxStates_(maxStates), stop_(stop) {}

  struct Outcome {
    enum Kind { Found, Exhausted, Budget, Stopped } kind = Exhausted;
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
      if (stop_.Due()) {
        result.kind = Outcome::Stopped;
        return result;
      }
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
  Stopper& stop_;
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

// Word-at-a-time helpers for the proof search, which reads every position it expands and packs
// every child it keeps. The plain search above keeps its own nibble-at-a-time versions.
constexpr std::uint64_t kNibbleOnes = 0x1111111111111111ULL;

// Balls in the top run of a tube of `len` balls.
int TopRun(Packed tube, int len) {
  const Packed differ = tube ^ ((tube & 15) * kNibbleOnes);
  return len >= 16 ? std::countr_zero(differ | (1ULL << 63)) / 4
                   : std::countr_zero(differ | (1ULL << (4 * len))) / 4;
}

// Runs of one colour in a tube of `len` balls, without a population count instruction.
int Runs(Packed tube, int len) {
  if (len == 0) return 0;
  Packed diff = tube ^ (tube >> 4);
  diff = (diff | (diff >> 1) | (diff >> 2) | (diff >> 3)) & kNibbleOnes;
  diff &= len >= 16 ? ~0ULL : ((1ULL << (4 * (len - 1))) - 1);
  return 1 + static_cast<int>((diff * kNibbleOnes) >> 60);  // at most 14 boundaries: no overflow
}

constexpr std::size_t kMaxKeyWords = (kMaxTubes * (kMaxBallsPerTube + 1) * 4 + 63) / 64;

// Each tube's balls, top first, then a 0 digit, as one bit stream: a key of layout.keyBytes bytes.
void PackKey(const Layout& layout, const Tubes& t, std::uint8_t* out) {
  std::array<std::uint64_t, kMaxKeyWords + 1> words;
  std::fill_n(words.begin(), static_cast<std::size_t>(layout.keyBytes) / 8 + 2, 0);
  std::size_t bit = 0;
  for (int i = 0; i < layout.tubeCount; ++i) {
    const std::uint64_t v = t[i];
    const std::size_t bits = 4 * static_cast<std::size_t>(Length(v) + 1);
    const std::size_t w = bit >> 6, shift = bit & 63;
    words[w] |= v << shift;
    if (shift + bits > 64) words[w + 1] |= v >> (64 - shift);
    bit += bits;
  }
  std::memcpy(out, words.data(), static_cast<std::size_t>(layout.keyBytes));
}

void UnpackKey(const Layout& layout, const std::uint8_t* in, Tubes& t) {
  std::array<std::uint64_t, kMaxKeyWords + 1> words;
  std::fill_n(words.begin(), static_cast<std::size_t>(layout.keyBytes) / 8 + 2, 0);
  std::memcpy(words.data(), in, static_cast<std::size_t>(layout.keyBytes));
  std::size_t bit = 0;
  for (int i = 0; i < layout.tubeCount; ++i) {
    const std::size_t w = bit >> 6, shift = bit & 63;
    std::uint64_t x = words[w] >> shift;
    if (shift != 0) x |= words[w + 1] << (64 - shift);
    // The lowest zero digit ends the tube; colours are never 0.
    const std::uint64_t zero = (x - kNibbleOnes) & ~x & 0x8888888888888888ULL;
    const int len = zero == 0 ? 16 : std::countr_zero(zero) / 4;
    t[i] = len >= 16 ? x : x & ((1ULL << (4 * len)) - 1);
    bit += 4 * static_cast<std::size_t>(len + 1);
  }
}

// What an expansion needs to know of its position to score each child in a few steps, kept up to
// date pour by pour while forced pours are followed.
struct Node {
  std::array<std::uint8_t, kMaxTubes> length{};
  std::array<std::uint8_t, kMaxTubes> run{};
  std::array<std::uint8_t, kMaxTubes> top{};
  std::array<std::uint8_t, kMaxTubes> bottom{};
  // Tubes as bit masks: those with room, the empty ones, those whose bottom run may be where that
  // colour ends up ("counted"), and by colour the tubes with it on top and the counted ones with it
  // at the bottom.
  std::uint32_t open = 0;
  std::uint32_t empty = 0;
  std::uint32_t counted = 0;
  std::array<std::uint32_t, kMaxColors + 1> topTubes{};
  std::array<std::uint32_t, kMaxColors + 1> bottomTubes{};
  std::array<int, kMaxColors + 1> bottoms{};
  int runs = 0;
  int stay = 0;

  int Heuristic() const { return runs - stay; }

  void Read(const Layout& layout, const Tubes& t) {
    open = empty = counted = 0;
    topTubes.fill(0);
    bottomTubes.fill(0);
    bottoms.fill(0);
    runs = 0;
    stay = 0;
    for (int i = 0; i < layout.tubeCount; ++i) {
      Learn(layout, t, i);
      runs += Runs(t[i], length[i]);
    }
  }

  // Layout::Heuristic of the position after pouring `moved` balls of `color` from s onto t,
  // from what changes: the runs of the two tubes and the bottoms they count.
  int ChildHeuristic(const Layout& layout, int s, int t, int color, int moved) const {
    const int childRuns = runs - (moved == run[s] ? 1 : 0) + (length[t] == 0 ? 1 : 0);
    const int srcLeft = length[s] - moved;
    const bool srcCounted = srcLeft > 0 && (layout.canHoldFinal[s] || srcLeft >= layout.levelCapacity);
    const bool dstCounted = layout.canHoldFinal[t] || length[t] + moved >= layout.levelCapacity;
    const int cs = bottom[s];
    const int ct = length[t] == 0 ? color : bottom[t];
    const int ds = (srcCounted ? 1 : 0) - (Has(counted, s) ? 1 : 0);
    const int dt = (dstCounted ? 1 : 0) - (Has(counted, t) ? 1 : 0);
    auto change = [&](int c, int d) {
      return std::min(bottoms[c] + d, layout.tubesNeeded[c]) - std::min(bottoms[c], layout.tubesNeeded[c]);
    };
    const int childStay = stay + (cs == ct ? change(cs, ds + dt) : change(cs, ds) + change(ct, dt));
    return childRuns - childStay;
  }

  // The tubes the top run of s may be poured into, of a canonical position: those with room and the
  // same colour on top, and one empty tube of each capacity (the first of its group), but none of
  // the capacity of s when s holds one colour only, as that pour only renames the tubes.
  std::uint32_t Targets(const Layout& layout, int s) const {
    std::uint32_t empties = empty & layout.groupStarts;
    if (run[s] == length[s]) empties &= ~layout.groupTubes[s];
    return ((topTubes[top[s]] & open) | empties) & ~Bit(s);
  }

  // Puts back what Pour changed in the tubes of `touched`, as they are in `t`, and the run count.
  void Restore(const Layout& layout, const Tubes& t, std::uint32_t touched, int runsBefore) {
    for (; touched != 0; touched &= touched - 1) {
      const int i = std::countr_zero(touched);
      Forget(layout, i);
      Learn(layout, t, i);
    }
    runs = runsBefore;
  }

  // Pours `moved` balls from s onto d in `t` (tube order left as it is) and follows the change.
  void Pour(const Layout& layout, Tubes& t, int s, int d, int moved) {
    const int color = top[s];
    runs += (length[d] == 0 ? 1 : 0) - (moved == run[s] ? 1 : 0);
    Forget(layout, s);
    Forget(layout, d);
    t[d] = (t[d] << (4 * moved)) | Repeat(color, moved);
    t[s] >>= 4 * moved;
    Learn(layout, t, s);
    Learn(layout, t, d);
  }

  // A pour that some solution of exactly h pours starts with, whenever there is such a solution, or
  // {-1, -1}. Only for a colour that fills one tube, and a "home": a tube of final size holding only
  // that colour. Two cases:
  //  - the home is the only tube of final size with that colour at the bottom: pour the colour's
  //    top run from any other tube onto it;
  //  - there are exactly two such tubes, both homes of one capacity: pour one into the other.
  //
  // Why, in the first case: along a solution of h pours every pour lowers h by one, and a pour out of
  // the home never does (it leaves the runs as they are or gives up the home's bottom), so the home
  // only ever takes that colour and ends holding all of it. Pour the run there at once and replay the
  // solution with every later pour of that colour sent straight to the home: a pour whose balls are
  // already there is dropped, the others move the same or more of that colour and keep the count,
  // pours of other colours are unchanged, and the pour that first moved the run in the solution is
  // one of those dropped. The new solution is no longer, hence also exactly h pours. In the second
  // case the same holds with the tube the solution ends with as the home (a pour out of it, or a
  // second bottom of that colour, again never lowers h), and pouring either home into the other
  // gives the same position.
  std::pair<int, int> SafePour(const Layout& layout) const {
    for (int c = 1; c <= layout.colors; ++c) {
      if (layout.tubesNeeded[c] != 1 || bottoms[c] == 0 || bottoms[c] > 2) continue;
      const int home = std::countr_zero(bottomTubes[c]);
      if (!Home(layout, home)) continue;
      if (bottoms[c] == 1) {
        const std::uint32_t others = topTubes[c] & ~Bit(home);
        if (others != 0) return {std::countr_zero(others), home};
        continue;
      }
      const int other = 31 - std::countl_zero(bottomTubes[c]);
      if (Home(layout, other) && layout.capacity[home] == layout.capacity[other]) return {home, other};
    }
    return {-1, -1};
  }

 private:
  static std::uint32_t Bit(int i) { return std::uint32_t{1} << i; }
  static bool Has(std::uint32_t mask, int i) { return (mask >> i) & 1u; }
  bool Home(const Layout& layout, int i) const { return layout.canHoldFinal[i] && run[i] == length[i]; }

  // Takes tube i out of every mask and count it is in.
  void Forget(const Layout& layout, int i) {
    const std::uint32_t bit = Bit(i);
    if (length[i] != 0) topTubes[top[i]] &= ~bit;
    open &= ~bit;
    empty &= ~bit;
    if (!Has(counted, i)) return;
    const int c = bottom[i];
    stay -= std::min(bottoms[c], layout.tubesNeeded[c]);
    --bottoms[c];
    stay += std::min(bottoms[c], layout.tubesNeeded[c]);
    bottomTubes[c] &= ~bit;
    counted &= ~bit;
  }

  // Reads tube i again and puts it in the masks and counts.
  void Learn(const Layout& layout, const Tubes& t, int i) {
    const std::uint32_t bit = Bit(i);
    const int len = Length(t[i]);
    length[i] = static_cast<std::uint8_t>(len);
    if (len < layout.capacity[i]) open |= bit;
    if (len == 0) {
      run[i] = top[i] = bottom[i] = 0;
      empty |= bit;
      return;
    }
    run[i] = static_cast<std::uint8_t>(TopRun(t[i], len));
    top[i] = static_cast<std::uint8_t>(Top(t[i]));
    bottom[i] = static_cast<std::uint8_t>((t[i] >> (4 * (len - 1))) & 15);
    topTubes[top[i]] |= bit;
    if (!(layout.canHoldFinal[i] || len >= layout.levelCapacity)) return;
    const int c = bottom[i];
    stay -= std::min(bottoms[c], layout.tubesNeeded[c]);
    ++bottoms[c];
    stay += std::min(bottoms[c], layout.tubesNeeded[c]);
    bottomTubes[c] |= bit;
    counted |= bit;
  }
};

// One pass of the proof: looks for a solution of `bound` pours, given that none is shorter. A* over
// canonical positions that stores only children whose g + h is within the bound. At positions whose
// g + h is the bound itself only a solution of exactly h pours is of any use, so only pours that keep
// g + h there are followed, and whenever SafePour names a pour it is made at once, without storing
// the position before it: this cuts out the many orders in which the same merges could be made.
// Positions sit in blocks that never move and the index holds four bytes each.
class ProofSearch {
 public:
  ProofSearch(const Layout& layout, std::size_t maxStates, Stopper& stop)
      : layout_(layout),
        maxStates_(std::min<std::size_t>(maxStates, kMaxIds)),
        stop_(stop),
        keyBytes_(static_cast<std::size_t>(layout.keyBytes)),
        recordBytes_(kKeyOffset + keyBytes_) {}

  struct Outcome {
    enum Kind { Found, Exhausted, Budget, Stopped } kind = Exhausted;
    std::vector<Tubes> path;  // canonical positions from the start to the win
    bool partial = false;     // some position was left out: above the bound, or skipped by SafePour
  };

  // `start` must not be won, and no solution may be shorter than `bound` pours.
  Outcome Run(const Tubes& start, int bound) {
    Outcome result;
    bound_ = bound;
    const int h0 = layout_.Heuristic(start);
    if (h0 > bound) {
      result.partial = true;
      return result;
    }
    buckets_.clear();
    buckets_.resize(static_cast<std::size_t>(bound) + 1);
    Key key{};
    PackKey(layout_, start, key.data());
    Insert(key.data(), Hash(key.data()), kNone, 0, h0);
    Bucket(h0).push_back(0);
    if (h0 == bound) {
      // The start itself may open with forced pours: keep them as one step after it.
      Tubes t = start;
      Node info;
      info.Read(layout_, t);
      int g = 0, h = h0;
      std::uint32_t touched = 0;
      if (FollowSafePours(t, info, g, h, touched)) {
        layout_.Canonicalize(t);
        result.partial = true;
        Bucket(h0).clear();
        if (auto found = Keep(t, 0, g, h, result)) return std::move(*found);
      }
    }

    const std::uint32_t everyTube = static_cast<std::uint32_t>((std::uint64_t{1} << layout_.tubeCount) - 1);
    Tubes cur{}, child{};
    Node info;
    for (int f = h0; f <= bound; ++f) {
      if (!buckets_[static_cast<std::size_t>(f)]) continue;
      auto& bucket = Bucket(f);
      while (!bucket.empty()) {
        const std::uint32_t node = bucket.back();
        bucket.pop_back();
        const std::uint8_t* rec = Record(node);
        const int g = rec[kG];
        if (g + rec[kH] != f) continue;  // a stale entry: the position was reached cheaper since
        if (stop_.Due()) {
          result.kind = Outcome::Stopped;
          return result;
        }
        ++expanded_;
        UnpackKey(layout_, rec + kKeyOffset, cur);
        info.Read(layout_, cur);
        for (std::uint32_t sources = ~info.empty & everyTube; sources != 0; sources &= sources - 1) {
          const int s = std::countr_zero(sources);
          const Packed src = cur[s];
          const int color = Top(src);
          const int run = info.run[s];
          for (std::uint32_t targets = info.Targets(layout_, s); targets != 0; targets &= targets - 1) {
            const int t = std::countr_zero(targets);
            const Packed dst = cur[t];
            const int room = layout_.capacity[t] - info.length[t];
            const int moved = std::min(run, room);
            int h = info.ChildHeuristic(layout_, s, t, color, moved);
            const int cf = g + 1 + h;
            if (cf > bound || (f == bound && cf != bound)) {
              result.partial = true;
              continue;
            }
            int cg = g + 1;
            if (cf == bound) {
              if (MakeTightChild(cur, info, s, t, moved, child, cg, h)) result.partial = true;
            } else {
              child = cur;
              child[s] = src >> (4 * moved);
              child[t] = (dst << (4 * moved)) | Repeat(color, moved);
              layout_.Resort(child, s, t);
            }
            if (auto found = Keep(child, node, cg, h, result)) return std::move(*found);
          }
        }
      }
      buckets_[static_cast<std::size_t>(f)].reset();
    }
    return result;
  }

  std::size_t expanded() const { return expanded_; }
  std::size_t stored() const { return count_; }

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  static constexpr int kIdBits = 26;  // the index keeps a six-bit tag beside each id
  static constexpr std::uint32_t kIdMask = (std::uint32_t{1} << kIdBits) - 1;
  static constexpr std::size_t kMaxIds = (std::size_t{1} << kIdBits) - 2;
  // A record: parent id (4 bytes), g, h, then the key.
  static constexpr std::size_t kG = 4, kH = 5, kKeyOffset = 6;
  static constexpr std::size_t kMaxKeyBytes = kMaxKeyWords * 8;
  using Key = std::array<std::uint8_t, kMaxKeyBytes>;

  // Makes the pours SafePour names, one after another, to the first position without one. Each
  // lowers h by one, so g + h stays the bound. True when it made any. Tube order is left as it is;
  // the tubes poured from or into are added to `touched`.
  bool FollowSafePours(Tubes& t, Node& info, int& g, int& h, std::uint32_t& touched) const {
    bool any = false;
    for (;;) {
      const auto [s, d] = info.SafePour(layout_);
      if (s < 0) return any;
      info.Pour(layout_, t, s, d, std::min<int>(info.run[s], layout_.capacity[d] - info.length[d]));
      touched |= (std::uint32_t{1} << s) | (std::uint32_t{1} << d);
      ++g;
      --h;
      assert(info.Heuristic() == h);
      any = true;
    }
  }

  // The child of a position at the bound: the pour, then the forced pours after it, in canonical
  // order. `g` and `h` come in for the pour alone and go out for the position kept. `info` is used
  // on the way and left as it was.
  bool MakeTightChild(const Tubes& cur, Node& info, int s, int t, int moved, Tubes& child, int& g,
                      int& h) const {
    child = cur;
    const int runsBefore = info.runs;
    std::uint32_t touched = (std::uint32_t{1} << s) | (std::uint32_t{1} << t);
    info.Pour(layout_, child, s, t, moved);
    assert(info.Heuristic() == h);
    const bool forced = FollowSafePours(child, info, g, h, touched);
    info.Restore(layout_, cur, touched, runsBefore);
    if (forced)
      layout_.SortGroups(child, touched);
    else
      layout_.Resort(child, s, t);
    return forced;
  }

  // Stores a child reached from `parent` with g pours, or lowers the g of the stored copy. The
  // outcome to return when the search has to end here.
  std::optional<Outcome> Keep(const Tubes& child, std::uint32_t parent, int g, int h, Outcome& result) {
    assert(layout_.Heuristic(child) == h);
    Key key;
    PackKey(layout_, child, key.data());
    const std::uint64_t hash = Hash(key.data());
    std::uint32_t id = Find(key.data(), hash);
    if (id == kNone) {
      if (stored() >= maxStates_) {
        result.kind = Outcome::Budget;
        return std::move(result);
      }
      id = Insert(key.data(), hash, parent, g, h);
    } else {
      std::uint8_t* other = Record(id);
      if (g >= other[kG]) return std::nullopt;
      other[kG] = static_cast<std::uint8_t>(g);
      std::memcpy(other, &parent, sizeof parent);
    }
    if (h == 0 && layout_.Won(child)) {
      result.kind = Outcome::Found;
      result.path = Path(id);
      return std::move(result);
    }
    Bucket(g + h).push_back(id);
    return std::nullopt;
  }

  std::deque<std::uint32_t>& Bucket(int f) {
    auto& bucket = buckets_[static_cast<std::size_t>(f)];
    if (!bucket) bucket = std::make_unique<std::deque<std::uint32_t>>();
    return *bucket;
  }

  // Blocks grow from 512 records to 16384 and then stay at that size, so a small search allocates
  // little and a large one leaves at most part of one block unused.
  static constexpr std::size_t kFirstBlock = 512;
  static constexpr int kDoublings = 5;
  static constexpr std::size_t kBigBlock = kFirstBlock << kDoublings;
  static constexpr std::size_t kSmallRecords = kBigBlock - kFirstBlock;  // in the growing blocks

  static std::pair<std::size_t, std::size_t> Place(std::size_t id) {
    if (id < kSmallRecords) {
      const int b = std::bit_width(id / kFirstBlock + 1) - 1;
      return {static_cast<std::size_t>(b), id - kFirstBlock * ((std::size_t{1} << b) - 1)};
    }
    const std::size_t rest = id - kSmallRecords;
    return {kDoublings + rest / kBigBlock, rest % kBigBlock};
  }
  static std::size_t BlockRecords(std::size_t block) {
    return block < kDoublings ? kFirstBlock << block : kBigBlock;
  }

  std::uint8_t* Record(std::uint32_t id) {
    const auto [block, index] = Place(id);
    return blocks_[block].get() + index * recordBytes_;
  }
  const std::uint8_t* Record(std::uint32_t id) const {
    const auto [block, index] = Place(id);
    return blocks_[block].get() + index * recordBytes_;
  }

  std::uint64_t Hash(const std::uint8_t* key) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    std::size_t i = 0;
    for (; i + 8 <= keyBytes_; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, key + i, 8);
      h = Mix(h ^ w);
    }
    if (i < keyBytes_) {
      std::uint64_t w = 0;
      std::memcpy(&w, key + i, keyBytes_ - i);
      h = Mix(h ^ w ^ 0x5555);
    }
    return h;
  }

  static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 58) << kIdBits; }

  std::uint32_t Find(const std::uint8_t* key, std::uint64_t hash) const {
    const std::uint32_t tag = Tag(hash);
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint32_t slot = table_[i];
      if (slot == 0) return kNone;
      if ((slot & ~kIdMask) == tag) {
        const std::uint32_t id = (slot & kIdMask) - 1;
        if (std::memcmp(Record(id) + kKeyOffset, key, keyBytes_) == 0) return id;
      }
    }
  }

  void Index(std::uint64_t hash, std::uint32_t id) {
    const std::size_t mask = table_.size() - 1;
    std::size_t i = hash & mask;
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = Tag(hash) | (id + 1);
  }

  std::uint32_t Insert(const std::uint8_t* key, std::uint64_t hash, std::uint32_t parent, int g, int h) {
    const std::uint32_t id = static_cast<std::uint32_t>(count_);
    const auto [block, index] = Place(count_);
    if (index == 0) blocks_.push_back(std::make_unique<std::uint8_t[]>(BlockRecords(block) * recordBytes_));
    std::uint8_t* rec = Record(id);
    std::memcpy(rec, &parent, sizeof parent);
    rec[kG] = static_cast<std::uint8_t>(g);
    rec[kH] = static_cast<std::uint8_t>(h);
    std::memcpy(rec + kKeyOffset, key, keyBytes_);
    ++count_;
    // Grown at seven tenths full, but never past the size that holds the whole budget at three
    // quarters full; the hashes are worked out again from the keys.
    if (count_ * 10 > table_.size() * 7 && table_.size() * 3 < maxStates_ * 4) {
      table_.assign(table_.size() * 2, 0);
      for (std::uint32_t k = 0; k < count_; ++k) Index(Hash(Record(k) + kKeyOffset), k);
    } else {
      Index(hash, id);
    }
    return id;
  }

  // The stored positions from the start to `id`, with the forced pours between them put back.
  std::vector<Tubes> Path(std::uint32_t id) const {
    std::vector<Tubes> kept;
    std::vector<int> depth;
    for (std::uint32_t k = id; k != kNone;) {
      const std::uint8_t* rec = Record(k);
      Tubes t{};
      UnpackKey(layout_, rec + kKeyOffset, t);
      kept.push_back(t);
      depth.push_back(rec[kG]);
      std::memcpy(&k, rec, sizeof k);
    }
    std::reverse(kept.begin(), kept.end());
    std::reverse(depth.begin(), depth.end());
    std::vector<Tubes> path{kept.front()};
    const int n = layout_.tubeCount;
    Node info;
    for (std::size_t i = 1; i < kept.size(); ++i) {
      // The pour from the position before, made the way the search made it, and the forced pours.
      const Tubes& from = kept[i - 1];
      info.Read(layout_, from);
      std::vector<Tubes> steps;
      for (int s = 0; s < n && steps.empty(); ++s) {
        for (int t = 0; t < n && steps.empty(); ++t) {
          const Packed src = from[s], dst = from[t];
          if (s == t || src == 0 || (dst != 0 && Top(dst) != Top(src))) continue;
          const int room = layout_.capacity[t] - info.length[t];
          if (room <= 0) continue;
          const int moved = std::min<int>(info.run[s], room);
          Tubes step = from;
          Node next = info;
          next.Pour(layout_, step, s, t, moved);
          Tubes plain = step;
          layout_.Resort(plain, s, t);
          std::vector<Tubes> trail{plain};
          int g = depth[i - 1] + 1, h = next.Heuristic();
          if (g + h == bound_) {
            // A child at the bound: the search followed its forced pours.
            for (;;) {
              const auto [a, b] = next.SafePour(layout_);
              if (a < 0) break;
              next.Pour(layout_, step, a, b,
                        std::min<int>(next.run[a], layout_.capacity[b] - next.length[b]));
              Tubes canonical = step;
              layout_.Canonicalize(canonical);
              trail.push_back(canonical);
              ++g;
            }
          }
          if (g == depth[i] && trail.back() == kept[i]) steps = std::move(trail);
        }
      }
      // Should no pour lead there, the replay in Solve reports it rather than take a wrong path.
      if (steps.empty()) steps.push_back(kept[i]);
      path.insert(path.end(), steps.begin(), steps.end());
    }
    return path;
  }

  const Layout& layout_;
  std::size_t maxStates_;
  Stopper& stop_;
  std::size_t keyBytes_;
  std::size_t recordBytes_;
  int bound_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t count_ = 0;
  std::vector<std::uint32_t> table_ = std::vector<std::uint32_t>(1024, 0);
  // One stack of positions per g + h, made when first used; a deque grows without the spare room of
  // a doubled vector.
  std::vector<std::unique_ptr<std::deque<std::uint32_t>>> buckets_;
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
    case Outcome::Cancelled:
      return "cancelled";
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
  layout.colors = code;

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
    const std::uint32_t group =
        static_cast<std::uint32_t>(((std::uint64_t{1} << end) - 1) ^ ((std::uint64_t{1} << i) - 1));
    for (int k = i; k < end; ++k) {
      layout.groupStart[k] = i;
      layout.groupEnd[k] = end;
      layout.groupTubes[k] = group;
    }
    layout.groupStarts |= std::uint32_t{1} << i;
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
  Stopper stop(limits_.stop, limits_.timeLimit);
  // Why the search ended without a proof. Callers word a budget stop themselves; a stop flag or a
  // time limit is named in the message.
  auto unproved = [&](bool budget) {
    result.outcome =
        path ? Outcome::Found
             : (stop.why() == Stopper::Why::Cancelled ? Outcome::Cancelled : Outcome::BudgetReached);
    if (budget) return;
    if (stop.why() == Stopper::Why::Cancelled)
      result.message = "stopped by the caller";
    else
      result.message = "the time limit of " + std::to_string(limits_.timeLimit.count()) + " ms ran out";
  };

  if (limits_.targetPours >= 0) {
    // Weighted ordering finds a solution under a loose bound quickly; the bound keeps it honest.
    Search search(layout, limits_.maxStates, stop);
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
      unproved(out.kind == Search::Outcome::Budget);
      return result;
    }
  } else if (limits_.plainSearch) {
    Search search(layout, limits_.maxStates, stop);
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
    } else if (out.kind == Search::Outcome::Stopped) {
      unproved(false);
      return result;
    } else {
      // Out of room for a proof: settle for a solution from a greedier search.
      Search greedy(layout, limits_.maxStates, stop);
      auto fallback = greedy.Run(start, 4, -1);
      result.statesExpanded += greedy.expanded();
      if (fallback.kind != Search::Outcome::Found) {
        unproved(fallback.kind != Search::Outcome::Stopped);
        return result;
      }
      path = std::move(fallback.path);
      result.outcome = Outcome::Found;
    }
  } else {
    // A first solution from a greedy search: its length bounds every pass of the proof.
    int last = kMaxPours;
    {
      Search quick(layout, limits_.maxStates, stop);
      auto first = quick.Run(start, kFirstSolutionWeight, -1);
      result.statesExpanded = quick.expanded();
      result.statesStored = quick.stored();
      if (first.kind == Search::Outcome::Exhausted) {
        // It stored every position it reached and none was won.
        result.outcome = Outcome::NoSolution;
        return result;
      }
      if (first.kind == Search::Outcome::Stopped) {
        unproved(false);
        return result;
      }
      if (first.kind == Search::Outcome::Found) {
        path = std::move(first.path);
        last = static_cast<int>(path->size()) - 2;
      }
    }
    // Then one pass per length from the lower bound up: the first pass that finds a solution has a
    // shortest one, and when every pass up to one pour short of the first solution comes back
    // empty, the first solution was shortest.
    result.lowerBound = layout.Heuristic(start);
    result.outcome = path ? Outcome::Shortest : Outcome::NoSolution;
    for (int bound = result.lowerBound; bound <= last; ++bound) {
      ProofSearch pass(layout, limits_.maxStates, stop);
      auto out = pass.Run(start, bound);
      result.statesExpanded += pass.expanded();
      result.statesStored = std::max(result.statesStored, pass.stored());
      if (out.kind == ProofSearch::Outcome::Found) {
        path = std::move(out.path);
        result.outcome = Outcome::Shortest;
        break;
      }
      if (out.kind != ProofSearch::Outcome::Exhausted) {
        unproved(out.kind == ProofSearch::Outcome::Budget);
        break;
      }
      result.lowerBound = bound + 1;
      if (!out.partial && !path) {
        // Every position reachable was looked at.
        result.outcome = Outcome::NoSolution;
        break;
      }
    }
    if (!path) {
      if (result.outcome == Outcome::NoSolution && result.lowerBound > kMaxPours)
        result.message = "no solution within " + std::to_string(kMaxPours) + " pours";
      return result;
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
