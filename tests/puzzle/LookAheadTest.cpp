#include "puzzle/LookAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>

#include "tests/puzzle/PuzzleTestSupport.h"

namespace {

using puzzletest::First;

// A random sorted board of `colours` colours in tubes of `capacity`, two empty tubes, and now and
// then one tube of another capacity, scrambled by random pours.
StatePtr RandomPosition(std::mt19937& random) {
  const int colours = 2 + static_cast<int>(random() % 9);
  const int capacity = 3 + static_cast<int>(random() % 3);
  std::vector<int32_t> balls;
  for (int c = 1; c <= colours; ++c) balls.insert(balls.end(), static_cast<size_t>(capacity), c);
  std::shuffle(balls.begin(), balls.end(), random);
  std::vector<int32_t> tubes(static_cast<size_t>(colours) + 2, 0);
  std::vector<int32_t> sizes(tubes.size(), capacity);
  if (random() % 3 == 0) sizes.back() = capacity + 1;  // a wider empty tube
  for (size_t i = 0; i < balls.size(); ++i) {
    int32_t& t = tubes[i / static_cast<size_t>(capacity)];
    t = HexHelper::PushDigit(t, balls[i]);
  }
  StatePtr s = First(tubes, sizes);
  for (int step = static_cast<int>(random() % 6); step > 0; --step) {
    std::vector<Move> legal;
    for (int32_t f = 0; f < static_cast<int32_t>(tubes.size()); ++f) {
      for (int32_t t = 0; t < static_cast<int32_t>(tubes.size()); ++t) {
        if (s->CanMove(Move(f, t))) legal.emplace_back(f, t);
      }
    }
    if (legal.empty()) break;
    s = std::make_shared<const State>(s, legal[random() % legal.size()]);
  }
  return s;
}

// The narrow records (kept values, packed comparisons) and the wide ones must see exactly the same
// look-ahead, and every record must be the State its pours make (checked as each is materialised).
TEST(LookAhead, NarrowAndWideRecordsAgreeWithEachOtherAndWithStates) {
  std::mt19937 random(7);
  const std::atomic<bool> abort{false};
  BlackList blackList;
  size_t compared = 0;
  for (int round = 0; round < 300; ++round) {
    const StatePtr root = RandomPosition(random);
    for (const int depth : {0, 1, 3}) {
      LookAhead<16> narrow;
      LookAhead<64> wide;
      uint64_t narrowVisited = 0;
      uint64_t wideVisited = 0;
      const uint32_t narrowRoot = narrow.Root(*root);
      const uint32_t wideRoot = wide.Root(*root);
      const auto a = narrow.Run(narrowRoot, narrow.LineOf(narrowRoot), root->value(), depth, blackList, abort,
                                narrowVisited);
      const auto b =
          wide.Run(wideRoot, wide.LineOf(wideRoot), root->value(), depth, blackList, abort, wideVisited);
      ASSERT_EQ(a.found, b.found) << root->ToString();
      ASSERT_EQ(a.won, b.won) << root->ToString();
      ASSERT_EQ(narrowVisited, wideVisited) << root->ToString();
      std::vector<uint32_t> narrowIds;
      std::vector<uint32_t> wideIds;
      narrow.TakeInOrder(narrowIds);
      wide.TakeInOrder(wideIds);
      ASSERT_EQ(narrowIds.size(), wideIds.size()) << root->ToString();
      for (size_t i = 0; i < narrowIds.size(); ++i) {
        const StatePtr x = narrow.Materialize(narrowIds[i], root);
        const StatePtr y = wide.Materialize(wideIds[i], root);
        ASSERT_TRUE(x->Equals(*y)) << x->ToString() << " / " << y->ToString();
        ASSERT_EQ(x->MovesCount(), y->MovesCount());
        ASSERT_EQ(x->value(), narrow.At(narrowIds[i]).value);
        ASSERT_EQ(*x->firstMove(), *y->firstMove());
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 1000u);
}

}  // namespace
