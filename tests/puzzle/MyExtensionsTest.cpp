#include "puzzle/MyExtensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "puzzle/BlackList.h"
#include "puzzle/CandidateList.h"
#include "tests/puzzle/PuzzleTestSupport.h"

namespace {

using puzzletest::Child;
using puzzletest::First;
using puzzletest::Pack;

// Two ways to the same position: Green onto Green in one pour, or by way of the tube of five in two.
class SameSpot : public testing::Test {
 protected:
  StatePtr first = First({Pack({1}), Pack({1}), 0, Pack({3})}, {4, 4, 5, 4});
  StatePtr quick = Child(first, 0, 1);              // 0, 11, 0, 3
  StatePtr slow = Child(Child(first, 0, 2), 2, 1);  // 0, 11, 0, 3 as well
  StatePtr other = Child(first, 1, 2);
};

TEST_F(SameSpot, AddStateKeepsTheShortestWay) {
  ASSERT_TRUE(quick->Equals(*slow));
  ASSERT_EQ(1, quick->MovesCount());
  ASSERT_EQ(2, slow->MovesCount());

  StateList list{quick, other};
  MyExtensions::AddState(list, slow);  // more moves: unchanged
  EXPECT_EQ((StateList{quick, other}), list);

  list = {slow, other};
  MyExtensions::AddState(list, quick);  // fewer moves: replaces it, at the end
  EXPECT_EQ((StateList{other, quick}), list);

  list = {other};
  MyExtensions::AddState(list, StateList{slow, quick, other});
  EXPECT_EQ((StateList{other, quick}), list);
}

TEST_F(SameSpot, DeepAddStopsBeforeTheFirstState) {
  const StatePtr deeper = Child(slow, 3, 2);
  StateList list;
  MyExtensions::DeepAdd(list, deeper);
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ(deeper, list[0]);
  EXPECT_EQ(slow, list[1]);
  EXPECT_EQ(slow->Parent(), list[2]);
  EXPECT_EQ(first, list[2]->Parent());
  MyExtensions::DeepAdd(list, first);
  EXPECT_EQ(3u, list.size());
}

// Random walks over a small board, so that the same positions come back by ways of several lengths.
StateList RandomWalkStates(unsigned seed, size_t count) {
  std::mt19937 random(seed);
  const StatePtr first =
      First({Pack({1, 2, 1}), Pack({2, 1, 2}), 0, Pack({3, 3}), Pack({3})}, {4, 4, 4, 4, 5});
  StateList out;
  StatePtr s = first;
  while (out.size() < count) {
    std::vector<Move> moves;
    for (int from = 0; from < 5; ++from) {
      for (int to = 0; to < 5; ++to) {
        if (s->CanMove(Move(from, to))) moves.emplace_back(from, to);
      }
    }
    if (moves.empty() || s->MovesCount() > 12 || random() % 9 == 0) {
      s = first;
      continue;
    }
    s = std::make_shared<const State>(s, moves[random() % moves.size()]);
    out.push_back(s);
  }
  return out;
}

TEST(StateEquals, AgreesWithTheHashTextWithinOneSearch) {
  // States of one search share their layout, which takes the quick comparison without canonical
  // sequences; it must still say exactly what the hash texts say.
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const StateList states = RandomWalkStates(seed, 300);
    size_t permuted = 0;
    for (size_t i = 0; i < states.size(); ++i) {
      for (size_t j = i; j < states.size(); ++j) {
        const bool same = states[i]->hash() == states[j]->hash();
        ASSERT_EQ(same, states[i]->Equals(*states[j]))
            << states[i]->ToString() << " / " << states[j]->ToString();
        ASSERT_EQ(same, states[j]->Equals(*states[i]));
        const auto a = states[i]->tubes();
        const auto b = states[j]->tubes();
        if (same && !std::equal(a.begin(), a.end(), b.begin())) ++permuted;
      }
    }
    // Equal positions with their tubes in another order are the case worth checking.
    EXPECT_GT(permuted, 0u);
  }
}

TEST(CandidateList, MatchesThePlainListAndPicksAsAStableSortWould) {
  int known = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const StateList states = RandomWalkStates(seed, 400);
    StateList plain;
    CandidateList indexed;
    for (uint32_t id = 0; id < states.size(); ++id) {
      const State& s = *states[id];
      const auto same = [&](uint32_t other) { return states[other]->Equals(s); };
      const bool held = indexed.Holds(s.hashCode(), s.MovesCount(), same);
      MyExtensions::AddState(plain, states[id]);
      const auto added = indexed.Add(s.hashCode(), s.MovesCount(), s.sortValue(), id, same);
      ASSERT_EQ(held, added == CandidateList::Added::Kept);
    }
    ASSERT_EQ(plain.size(), indexed.Count());
    std::vector<CandidateList::Entry> entries;
    const size_t best = indexed.TakeEntries(entries);
    EXPECT_EQ(0u, indexed.Count());
    StateList listed;
    for (const auto& e : entries) {
      if (e.live) listed.push_back(states[e.id]);
    }
    ASSERT_EQ(plain, listed) << "seed " << seed;

    // Best first, equal values in list order: picked one at a time, or the rest sorted at once.
    StateList sorted = plain;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const StatePtr& a, const StatePtr& b) { return a->sortValue() > b->sortValue(); });
    // The best the list kept track of, when it could, is the first of the sorted list.
    if (best != CandidateList::kUnknown) {
      ASSERT_EQ(sorted.front(), states[entries[best].id]) << "seed " << seed;
      ++known;
    }
    std::vector<CandidateList::Entry> picked = entries;
    CandidateList::SortRest(entries, 0);
    ASSERT_EQ(sorted.size(), entries.size());
    for (size_t k = 0; k < sorted.size(); ++k) {
      ASSERT_TRUE(CandidateList::BringBest(picked, k));
      ASSERT_EQ(sorted[k], states[picked[k].id]) << "seed " << seed << ", pick " << k;
      ASSERT_EQ(sorted[k], states[entries[k].id]) << "seed " << seed << ", place " << k;
    }
    EXPECT_FALSE(CandidateList::BringBest(picked, sorted.size()));
  }
  EXPECT_GT(known, 0);
}

TEST(BlackList, MembershipAndCountMatchAListOfHashTexts) {
  // One set for every seed, emptied between them (as for each new level), some of them large
  // enough to make it grow.
  BlackList set;
  StateList before;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    set.Clear();
    ASSERT_EQ(0u, set.Count());
    for (const auto& s : before) ASSERT_FALSE(set.Contains(*s));
    const StateList states = RandomWalkStates(seed, 200 * seed);
    before = states;
    std::vector<std::string> texts;
    for (size_t i = 0; i < states.size(); ++i) {
      const State& s = *states[i];
      const bool listed = std::find(texts.begin(), texts.end(), s.hash()) != texts.end();
      ASSERT_EQ(listed, set.Contains(s));
      if (i % 2 == 0) {
        if (!listed) texts.push_back(s.hash());
        ASSERT_EQ(!listed, set.Add(s));
      }
      ASSERT_EQ(texts.size(), set.Count());
    }
  }
}

TEST(BlackList, TellsApartPositionsThatShareTheirTubes) {
  // The same four tubes with the two tubes of five exchanged: another position with other hash text.
  const StatePtr a = First({1, 2, 3, 4}, {4, 4, 5, 5});
  const StatePtr b = First({1, 2, 4, 3}, {4, 4, 5, 5});
  const StatePtr c = First({2, 1, 3, 4}, {4, 4, 5, 5});
  ASSERT_NE(a->hash(), b->hash());
  ASSERT_EQ(a->hash(), c->hash());
  BlackList set;
  set.Add(*a);
  EXPECT_FALSE(set.Contains(*b));
  EXPECT_TRUE(set.Contains(*c));
  EXPECT_TRUE(set.Add(*b));
  EXPECT_FALSE(set.Add(*c));
  EXPECT_EQ(2u, set.Count());
  set.Clear();
  EXPECT_FALSE(set.Contains(*a));
  EXPECT_EQ(0u, set.Count());
}

}  // namespace
