#include "base/unique_owner.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<int> closed;

void CloseFake(int value) { closed.push_back(value); }

using FakeOwner = UniqueOwner<NullEmptyTraits<int, CloseFake>>;

static_assert(!std::is_copy_constructible_v<FakeOwner>);
static_assert(!std::is_copy_assignable_v<FakeOwner>);

}  // namespace

TEST(UniqueOwner, ClosesExactlyOnceAcrossMovesResetsAndReceive) {
  closed.clear();
  {
    FakeOwner a(7);
    FakeOwner b(std::move(a));
    EXPECT_FALSE(a.Valid());
    FakeOwner c(9);
    c = std::move(b);  // 9 goes, 7 moves in
    EXPECT_EQ(closed, std::vector<int>{9});
    *c.Receive() = 11;  // 7 goes before the out-parameter is filled
    EXPECT_EQ(closed, (std::vector<int>{9, 7}));
    EXPECT_EQ(FakeOwner(13).Release(), 13);
  }
  EXPECT_EQ(closed, (std::vector<int>{9, 7, 11}));
}
