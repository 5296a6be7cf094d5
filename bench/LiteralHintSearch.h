#pragma once

// The hint search written the plain way, kept only as the benchmark's yardstick: every position is a
// heap object with its own tube array and a text hash built with "X" and hexadecimal, the black list
// is a list of those texts searched from the start, the candidates are plain lists merged by a
// linear scan, and the tube helpers count digits one at a time with a probe. The game's Solver must
// give the same first move after visiting the same number of positions on every board.
//   LiteralHintSearch search(tubes, sizes, key);
//   if (search.firstMove) ... search.visited ...
// The black list and the winning paths are static and belong to one level key, as in the game.
// Header only: every .cpp in bench/ becomes a program of its own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "puzzle/Move.h"
#include "puzzle/PuzzleLog.h"

class LiteralHintSearch {
 public:
  LiteralHintSearch(std::vector<int32_t> tubes, std::vector<int32_t> tubesSizes, int _levelNumber) {
    if (_levelNumber != levelNumber) {
      ClearBlackList();
      levelNumber = _levelNumber;
    }
    firstState = std::make_shared<const State>(
        std::move(tubes), std::make_shared<const std::vector<int32_t>>(std::move(tubesSizes)));
    Run();
  }

  static void ClearBlackList() {
    blackList = {};
    winningStates = {};
  }

  std::optional<Move> firstMove;
  uint64_t visited = 0;  // children built, the figure the game's Solver reports too

 private:
  class State;
  using StatePtr = std::shared_ptr<const State>;
  using List = std::vector<StatePtr>;

  // The tube helpers as the encoding defines them: a probe multiplied by 16 until it reaches the
  // tube, and the top run found by comparing one digit after another. The probe is 64-bit so that a
  // tube of eight digits ends the count, as the game's helper does.
  static int32_t GetLastDigit(int32_t tube) { return tube & 15; }
  static int32_t PopDigit(int32_t tube) { return tube >> 4; }
  static int32_t PushDigit(int32_t tube, int32_t digit) {
    return static_cast<int32_t>((static_cast<uint32_t>(tube) << 4) | static_cast<uint32_t>(digit));
  }
  static int32_t GetLength(int32_t tube) {
    if (tube == 0) return 0;
    int32_t n = 1;
    for (int64_t probe = 16; probe < tube; probe <<= 4) ++n;
    return n;
  }
  static int32_t GetSameColorLength(int32_t tube) {
    if (tube == 0) return 0;
    const int32_t length = GetLength(tube);
    for (int32_t k = 1; k < length; ++k) {
      if (((tube >> (4 * k)) & 15) != GetLastDigit(tube)) return k;
    }
    return length;
  }

  class State {
   public:
    State(std::vector<int32_t> balls, std::shared_ptr<const std::vector<int32_t>> sizes)
        : tubes(std::move(balls)), tubesSizes(std::move(sizes)) {}
    State(StatePtr _parent, const Move& m)
        : tubes(_parent->tubes),
          tubesSizes(_parent->tubesSizes),
          parent(_parent),
          firstMove(_parent->firstMove),
          movesCount(_parent->movesCount + 1) {
      MakeMove(m);
    }

    bool CanMove(const Move& m) const {
      if (move && move->toIndex == m.fromIndex) return false;
      const int32_t i = GetLength(tubes[m.fromIndex]);
      const int32_t j = GetLength(tubes[m.toIndex]);
      const int32_t c = (*tubesSizes)[m.toIndex];
      if (i == 0 || j == c) return false;
      if (j > 0 && GetLastDigit(tubes[m.fromIndex]) != GetLastDigit(tubes[m.toIndex])) return false;
      if (GetSameColorLength(tubes[m.fromIndex]) < i) return true;
      if (j > 0) return true;
      return (*tubesSizes)[m.fromIndex] != c;
    }
    bool didWin() const {
      if (_didWin == 0) _didWin = CheckWin() ? 1 : -1;
      return _didWin == 1;
    }
    int64_t value() const {
      if (_value == 0) _value = CalcValue();
      return _value;
    }
    int64_t sortValue() const {
      if (!didWin()) return value();
      const double p = std::pow(10.0, static_cast<double>(tubes.size()) + 5.0);
      return p >= 9223372036854775808.0 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(p);
    }
    const std::string& hash() const {
      if (_hash.empty()) _hash = CalcHash();
      return _hash;
    }
    bool IsLooping() const { return parent && parent->HasState(hash()); }
    bool Equals(const State& other) const { return hash() == other.hash(); }
    std::optional<Move> GetMappedMove(const State& s) const {
      const int32_t f = parent->tubes[move->fromIndex];
      const int32_t t = parent->tubes[move->toIndex];
      int32_t from = -1, to = -1, last = -1;
      for (int32_t i = 0; i < static_cast<int32_t>(s.tubes.size()); ++i) {
        if (s.tubes[i] == f && from < 0) from = i;
        if (s.tubes[i] == t && to < 0) to = i;
        if (s.tubes[i] == t) last = i;
      }
      if (from == to) to = last;
      if (from < 0 || to < 0) return std::nullopt;
      return Move(from, to);
    }

    std::vector<int32_t> tubes;
    std::shared_ptr<const std::vector<int32_t>> tubesSizes;
    mutable int64_t _value = 0;
    mutable std::string _hash;
    mutable int _didWin = 0;
    int32_t childForceFrom = -1;
    StatePtr parent;
    std::optional<Move> move;
    std::optional<Move> firstMove;
    int movesCount = 0;

   private:
    // One ball per round while the pour stays legal.
    void MakeMove(const Move& m) {
      _value = 0;
      _hash.clear();
      while (CanMove(m)) {
        const int32_t digit = GetLastDigit(tubes[m.fromIndex]);
        tubes[m.fromIndex] = PopDigit(tubes[m.fromIndex]);
        tubes[m.toIndex] = PushDigit(tubes[m.toIndex], digit);
      }
      if (GetLastDigit(tubes[m.fromIndex]) == GetLastDigit(tubes[m.toIndex])) childForceFrom = m.fromIndex;
      move = m;
      if (!firstMove) firstMove = m;
    }
    bool CheckWin() const {
      for (int32_t t : tubes) {
        const int32_t run = GetSameColorLength(t);
        if (run != 0 && run != (*tubesSizes)[0]) return false;
      }
      return true;
    }
    int64_t CalcValue() const {
      if (didWin()) return -1;
      if (childForceFrom >= 0) return 1;
      std::vector<int32_t> first, second;
      for (size_t i = 0; i < tubes.size(); ++i) {
        const int32_t run = GetSameColorLength(tubes[i]);
        ((*tubesSizes)[i] == (*tubesSizes)[0] ? first : second).push_back(run);
      }
      std::sort(first.begin(), first.end(), std::greater<>());
      // Unsigned, so that more than 19 tubes wrap instead of overflowing.
      uint64_t v = 0;
      for (int32_t d : first) v = v * 10 + static_cast<uint64_t>(d);
      for (int32_t d : second) v = v * 10 + static_cast<uint64_t>(d);
      return static_cast<int64_t>(v);
    }
    std::string CalcHash() const {
      std::vector<int32_t> list(tubes);
      std::vector<int32_t> other;
      for (size_t i = list.size(); i-- > 0;) {
        if ((*tubesSizes)[i] != (*tubesSizes)[0]) {
          other.push_back(list[i]);
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      std::sort(list.begin(), list.end());
      std::string text;
      char buffer[16];
      for (const auto* part : {&list, &other}) {
        for (int32_t t : *part) {
          std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(t));
          text += "X";
          text += buffer;
        }
      }
      return text;
    }
    bool HasState(const std::string& newHash) const {
      for (const State* s = this; s; s = s->parent.get()) {
        if (s->hash() == newHash) return true;
      }
      return false;
    }
  };

  void Run() {
    for (const auto& s : winningStates) {
      if (s->parent->hash() == firstState->hash()) {
        firstMove = s->GetMappedMove(*firstState);
        return;
      }
    }
    ThinkHuman();
  }

  static bool IsBlackList(const State& s) {
    return std::find(blackList.begin(), blackList.end(), s.hash()) != blackList.end();
  }
  static void AddToBlackList(const State& s) {
    if (!IsBlackList(s)) blackList.push_back(s.hash());
  }
  static void AddState(List& list, const StatePtr& item) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i]->Equals(*item)) {
        if (item->movesCount < list[i]->movesCount) {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          list.push_back(item);
        }
        return;
      }
    }
    list.push_back(item);
  }
  static void DeepAdd(List& list, const StatePtr& item) {
    for (StatePtr s = item; s && s->parent; s = s->parent) list.push_back(s);
  }
  // Highest first; ties keep the order the look-ahead found them in, as the game's sort does.
  static void Sort(List& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const StatePtr& a, const StatePtr& b) { return a->sortValue() > b->sortValue(); });
  }

  std::optional<List> GetAllValiedChildrens(const StatePtr& pState, int64_t valueBase, int depth) {
    List list;
    if (depth > 3 || IsBlackList(*pState)) return list;
    int count = 0;
    const auto n = static_cast<int32_t>(pState->tubes.size());
    for (int32_t from = 0; from < n; ++from) {
      if (pState->childForceFrom >= 0 && pState->childForceFrom != from) continue;
      if (pState->move && pState->move->toIndex == from) continue;
      if (pState->tubes[from] == 0) continue;
      for (int32_t to = 0; to < n; ++to) {
        if (to == from) continue;
        const Move m(from, to);
        if (!pState->CanMove(m)) continue;
        if (depth >= 1 && pState->move && !pState->move->IsRelative(m)) {
          ++count;
          continue;
        }
        auto child = std::make_shared<const State>(pState, m);
        ++visited;
        if (child->didWin()) return List{child};
        if (IsBlackList(*child) || child->IsLooping()) continue;
        auto sub = GetAllValiedChildrens(child, valueBase, depth + 1);
        if (!sub) continue;
        if (sub->size() == 1 && (*sub)[0]->didWin()) return sub;
        for (const auto& x : *sub) AddState(list, x);
        if (child->value() > valueBase) AddState(list, child);
        ++count;
      }
    }
    if (count > 0 || depth == 0) return list;
    return std::nullopt;
  }

  void ThinkHuman() {
    if (firstState->didWin() || IsBlackList(*firstState)) return;
    List candidates = *GetAllValiedChildrens(firstState, firstState->value(), 0);
    Sort(candidates);
    List path{firstState};
    std::vector<List> pending{candidates};
    while (true) {
      if (path.empty()) return;
      const StatePtr cur = path.back();
      List& kids = pending.back();
      if (!kids.empty()) {
        const StatePtr k = kids.front();
        if (k->value() > cur->value() || k->value() < 0 || cur->value() % 100 < k->value() % 100) {
          if (k->didWin()) {
            firstMove = k->firstMove;
            DeepAdd(winningStates, k);
            return;
          }
          path.push_back(k);
          List next = *GetAllValiedChildrens(k, k->value(), 0);
          Sort(next);
          pending.push_back(next);
          continue;
        }
      }
      AddToBlackList(*cur);
      if (blackList.size() > 10000) {
        PuzzleLog::Write("hard limit");
        return;
      }
      path.pop_back();
      pending.pop_back();
      if (!pending.empty() && !pending.back().empty()) pending.back().erase(pending.back().begin());
      if (path.empty()) return;
      if (IsBlackList(*path.back())) pending.back() = List{};
    }
  }

  StatePtr firstState;

  static inline std::vector<std::string> blackList;
  static inline List winningStates;
  static inline int levelNumber = -1;
};
