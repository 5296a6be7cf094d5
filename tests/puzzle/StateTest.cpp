#include "puzzle/State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "tests/puzzle/PuzzleTestSupport.h"

namespace {

using puzzletest::Child;
using puzzletest::First;
using puzzletest::Pack;

TEST(Move, TextCountsTubesFromOne) {
  EXPECT_EQ("move from 1 to -> 3", Move(0, 2).ToString());
  EXPECT_EQ("move from 12 to -> 10", Move(11, 9).ToString());
}

TEST(Move, RelativeWhenATubeIsShared) {
  const Move m(1, 2);
  EXPECT_TRUE(m.IsRelative(Move(2, 0)));
  EXPECT_TRUE(m.IsRelative(Move(0, 1)));
  EXPECT_TRUE(m.IsRelative(Move(1, 3)));
  EXPECT_TRUE(m.IsRelative(Move(3, 2)));
  EXPECT_TRUE(m.IsRelative(Move(2, 1)));
  EXPECT_FALSE(m.IsRelative(Move(0, 3)));
  EXPECT_FALSE(m.IsRelative(Move(3, 0)));
}

// Tubes: 0 full Green, 1 empty (4), 2 empty (5), 3 Blue under Green, 4 Yellow under Green x3,
// 5 full Blue, 6 Magenta (one ball).
class StateMoves : public testing::Test {
 protected:
  StatePtr board =
      First({Pack({1, 1, 1, 1}), 0, 0, Pack({2, 1}), Pack({3, 1, 1, 1}), Pack({2, 2, 2, 2}), Pack({4})},
            {4, 4, 5, 4, 4, 4, 4});
};

TEST_F(StateMoves, Legality) {
  struct Case {
    int from, to;
    bool allowed;
    const char* why;
  };
  const Case cases[] = {
      {0, 1, false, "complete tube into an empty tube of its own capacity gains nothing"},
      {0, 2, true, "complete tube into an empty tube of another capacity"},
      {0, 3, true, "complete tube onto a matching colour"},
      {1, 0, false, "empty source"},
      {3, 0, false, "full destination"},
      {6, 3, false, "top colours differ"},
      {4, 1, true, "mixed tube into an empty tube"},
      {6, 1, false, "single ball is a single-colour tube: same capacity, empty destination"},
      {6, 2, true, "single ball into an empty tube of another capacity"},
      {3, 3, false, "a tube into itself"},
      {0, 7, false, "index out of range"},
      {-1, 1, false, "negative index"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.allowed, board->CanMove(Move(c.from, c.to))) << c.why;
}

TEST_F(StateMoves, TubeJustPouredIntoIsNotPouredOutAtOnce) {
  const StatePtr child = Child(board, 4, 1);  // three Greens go into tube 1
  EXPECT_EQ(Pack({1, 1, 1}), child->tubes()[1]);
  EXPECT_EQ(Pack({3}), child->tubes()[4]);
  EXPECT_FALSE(child->CanMove(Move(1, 3)));
  EXPECT_FALSE(child->CanMove(Move(1, 2)));
  EXPECT_TRUE(child->CanMove(Move(3, 1)));
}

TEST_F(StateMoves, PourCutShortForcesTheSource) {
  // Three Greens onto tube 3, which has room for two.
  const StatePtr child = Child(board, 4, 3);
  EXPECT_EQ(Pack({2, 1, 1, 1}), child->tubes()[3]);
  EXPECT_EQ(Pack({3, 1}), child->tubes()[4]);
  EXPECT_EQ(4, child->childForceFrom());
  EXPECT_EQ(1, child->value());
  // One free slot and a run of three: one ball moves.
  const StatePtr tight = Child(First({Pack({1, 2, 2, 2}), Pack({3, 3, 2})}, 4), 0, 1);
  EXPECT_EQ(Pack({1, 2, 2}), tight->tubes()[0]);
  EXPECT_EQ(Pack({3, 3, 2, 2}), tight->tubes()[1]);
  EXPECT_EQ(0, tight->childForceFrom());
  EXPECT_EQ(1, tight->value());
}

TEST_F(StateMoves, WholeRunMovesWhenItFits) {
  const StatePtr child = Child(board, 3, 2);
  EXPECT_EQ(Pack({2}), child->tubes()[3]);
  EXPECT_EQ(Pack({1}), child->tubes()[2]);
  EXPECT_EQ(-1, child->childForceFrom());
}

TEST_F(StateMoves, ChildrenCountMovesAndKeepTheFirstMove) {
  const StatePtr a = Child(board, 4, 2);
  const StatePtr b = Child(a, 0, 2);
  const StatePtr c = Child(b, 3, 1);
  EXPECT_EQ(0, board->MovesCount());
  EXPECT_EQ(3, c->MovesCount());
  EXPECT_EQ(Move(4, 2), *c->firstMove());
  EXPECT_EQ(Move(3, 1), *c->move());
  EXPECT_EQ(b, c->Parent());
  EXPECT_FALSE(board->move().has_value());
  EXPECT_FALSE(board->firstMove().has_value());
  // The parent's tubes are untouched by its children.
  EXPECT_EQ(Pack({3, 1, 1, 1}), board->tubes()[4]);
  EXPECT_EQ(board->tubesSizes().data(), c->tubesSizes().data());
}

TEST(StateValue, Examples) {
  struct Case {
    const char* name;
    std::vector<int32_t> tubes;
    std::vector<int32_t> sizes;
    int64_t value;
  };
  const Case cases[] = {
      {"RunsSortedDescending", {Pack({1, 2, 2}), 0, Pack({3, 3, 3, 3}), Pack({2, 4})}, {4, 4, 4, 4}, 4210},
      {"OtherCapacitiesFollowInTubeOrder",
       {Pack({1, 2}), Pack({3, 3, 3}), Pack({4, 4}), Pack({5, 6, 6})},
       {4, 5, 4, 5},
       2132},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, First(c.tubes, c.sizes)->value()) << c.name;
}

TEST(StateValue, WonStateSortsAboveEverything) {
  const StatePtr won = First({Pack({1, 1, 1, 1}), 0, Pack({2, 2, 2, 2})}, 4);
  EXPECT_TRUE(won->didWin());
  EXPECT_EQ(-1, won->value());
  EXPECT_EQ(100000000, won->sortValue());  // 10^(3 + 5)
  const StatePtr open = First({Pack({1, 1, 1}), Pack({1}), Pack({2, 2, 2, 2})}, 4);
  EXPECT_FALSE(open->didWin());
  EXPECT_EQ(1, won->CompareTo(*open));
  EXPECT_EQ(-1, open->CompareTo(*won));
  EXPECT_EQ(0, open->CompareTo(*open));
  // Fourteen tubes need 10^19, which no 64-bit value holds.
  const StatePtr wide = First(std::vector<int32_t>(14, 0), 4);
  EXPECT_EQ(std::numeric_limits<int64_t>::max(), wide->sortValue());
  EXPECT_EQ(1000000000000000000, First(std::vector<int32_t>(13, 0), 4)->sortValue());
}

TEST(StateValue, WinUsesTubeZerosCapacityForEveryTube) {
  // Tube 1 holds four Blues in a tube of five: full by tube 0's measure.
  EXPECT_TRUE(First({Pack({1, 1, 1, 1}), Pack({2, 2, 2, 2})}, {4, 5})->didWin());
  EXPECT_FALSE(First({Pack({1, 1, 1, 1}), Pack({2, 2, 2, 2, 2})}, {4, 5})->didWin());
}

TEST(StateHash, Examples) {
  EXPECT_EQ("X0X2X11", First({17, 0, 2}, 4)->hash());
  EXPECT_EQ("X0X2X11", First({2, 17, 0}, 4)->hash());
  // Tubes of another capacity keep their place, from the last index down.
  EXPECT_EQ("X1X3X4X2", First({1, 2, 3, 4}, {4, 5, 4, 5})->hash());
  EXPECT_EQ("X1X3X2X4", First({1, 4, 3, 2}, {4, 5, 4, 5})->hash());
  EXPECT_EQ("Xabcd", First({0xabcd}, 4)->hash());
}

TEST(StateHash, EqualsAgreesWithTheHashText) {
  // Random positions over a few values, so that equal and permuted positions are common.
  std::mt19937 random(3);
  const std::vector<int32_t> values = {0, 1, 0x12, 0x21, 0x111, 0x2};
  for (int n = 0; n < 5000; ++n) {
    const size_t count = 2 + random() % 4;
    std::vector<int32_t> sizes(count, 4);
    if (random() % 2) sizes[random() % count] = 5;
    if (random() % 3 == 0) sizes[random() % count] = 5;
    std::vector<int32_t> a(count), b(count);
    for (auto& t : a) t = values[random() % values.size()];
    b = a;
    if (random() % 2) {
      std::shuffle(b.begin(), b.end(), random);
    } else {
      b[random() % count] = values[random() % values.size()];
    }
    const StatePtr x = First(a, sizes);
    const StatePtr y = First(b, sizes);
    ASSERT_EQ(x->hash() == y->hash(), x->Equals(*y)) << x->ToString() << " / " << y->ToString();
    if (x->hash() == y->hash()) {
      ASSERT_EQ(x->hashCode(), y->hashCode());
    }
  }
}

TEST(StateHash, LoopingMeansAnAncestorIsTheSamePosition) {
  // A Blue goes into the tube of five and then on into the other tube of four: the grandparent's
  // position with two equal-capacity tubes exchanged.
  const StatePtr first = First({Pack({2}), 0, 0, Pack({3})}, {4, 4, 5, 4});
  const StatePtr there = Child(first, 0, 2);
  const StatePtr on = Child(there, 2, 1);
  EXPECT_FALSE(first->IsLooping());
  EXPECT_FALSE(there->IsLooping());
  EXPECT_TRUE(on->Equals(*first));
  EXPECT_TRUE(on->IsLooping());
  EXPECT_FALSE(Child(first, 3, 2)->IsLooping());
}

TEST(StateMapping, MovesFollowTheTubesIntoAnotherOrder) {
  const StatePtr first = First({Pack({1, 2}), Pack({2}), 0, Pack({1, 1, 1})}, 4);
  const StatePtr child = Child(first, 0, 1);
  // The same position with its tubes in another order.
  const StatePtr shuffled = First({0, Pack({1, 1, 1}), Pack({2}), Pack({1, 2})}, 4);
  ASSERT_TRUE(shuffled->Equals(*first));
  EXPECT_EQ(Move(3, 2), *child->GetMappedMove(*shuffled));
  EXPECT_FALSE(first->GetMappedMove(*shuffled).has_value());
  // Pouring between two equal tubes maps the destination to the last tube holding that value.
  const StatePtr twins = First({Pack({3}), Pack({3}), Pack({4, 4, 4, 4})}, 4);
  const StatePtr merged = Child(twins, 0, 1);
  const StatePtr reordered = First({Pack({4, 4, 4, 4}), Pack({3}), Pack({3})}, 4);
  EXPECT_EQ(Move(1, 2), *merged->GetMappedMove(*reordered));
}

TEST(StateText, TubesPaddedToTheirCapacity) {
  EXPECT_EQ("[0012, 0000] sortvalue = 10", First({0x12, 0}, 4)->ToString());
  EXPECT_EQ("[0012, 00003] sortvalue = 11", First({0x12, 3}, {4, 5})->ToString());
}

}  // namespace

namespace {

// A child keeps running totals instead of recomputing them; after any sequence of pours they must
// agree with a state built from scratch on the same tubes. Boards of up to 16 tubes keep their data
// inside the state and wider ones on the heap, so both kinds are walked.
TEST(StateBookkeeping, ChildrenAgreeWithStatesBuiltFromTheirTubes) {
  std::mt19937 random(17);
  for (const size_t tubes : {4u, 9u, 16u, 17u, 21u}) {
    for (int walk = 0; walk < 40; ++walk) {
      const int32_t capacity = 3 + static_cast<int32_t>(random() % 3);
      std::vector<int32_t> sizes(tubes, capacity);
      if (walk % 3 == 0) sizes[random() % tubes] = capacity + 1;
      const size_t colours = tubes - 2;
      std::vector<int32_t> balls;
      for (size_t c = 0; c < colours; ++c)
        balls.insert(balls.end(), static_cast<size_t>(capacity), 1 + c % 11);
      std::shuffle(balls.begin(), balls.end(), random);
      std::vector<int32_t> start(tubes, 0);
      for (size_t i = 0; i < balls.size(); ++i) {
        int32_t& t = start[i / static_cast<size_t>(capacity)];
        t = HexHelper::PushDigit(t, balls[i]);
      }
      StatePtr s = First(start, sizes);
      for (int step = 0; step < 30; ++step) {
        std::vector<Move> legal;
        for (int32_t f = 0; f < static_cast<int32_t>(tubes); ++f) {
          for (int32_t t = 0; t < static_cast<int32_t>(tubes); ++t) {
            if (s->CanMove(Move(f, t))) legal.emplace_back(f, t);
          }
        }
        if (legal.empty()) break;
        s = std::make_shared<const State>(s, legal[random() % legal.size()]);
        const StatePtr fresh = First({s->tubes().begin(), s->tubes().end()}, sizes);
        ASSERT_EQ(fresh->didWin(), s->didWin());
        ASSERT_EQ(fresh->hashCode(), s->hashCode());
        ASSERT_EQ(fresh->hash(), s->hash());
        ASSERT_TRUE(fresh->Equals(*s));
        for (size_t i = 0; i < tubes; ++i) {
          ASSERT_EQ(HexHelper::GetLength(s->tubes()[i]), s->TubeLength(i));
          ASSERT_EQ(HexHelper::GetSameColorLength(s->tubes()[i]), s->TubeRun(i));
        }
        // A forced child values 1 by rule; otherwise the value is the fresh state's.
        if (s->childForceFrom() < 0) {
          ASSERT_EQ(fresh->value(), s->value()) << s->ToString();
        } else if (!s->didWin()) {
          ASSERT_EQ(1, s->value());
        }
        // Legality read from the kept tube facts, apart from the rule against pouring straight back.
        for (int32_t f = 0; f < static_cast<int32_t>(tubes); ++f) {
          for (int32_t t = 0; t < static_cast<int32_t>(tubes); ++t) {
            const bool back = s->move()->toIndex == f;
            ASSERT_EQ(fresh->CanMove(Move(f, t)) && !back, s->CanMove(Move(f, t)));
          }
        }
      }
    }
  }
}

}  // namespace
