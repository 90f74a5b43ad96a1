#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/decimal.h"
#include "base/hex.h"

namespace {

TEST(DecimalText, WritesEveryDigitOfEveryWidthWithoutPadding) {
  EXPECT_EQ(DecimalText(0), L"0");
  EXPECT_EQ(DecimalText(7), L"7");
  EXPECT_EQ(DecimalText(10), L"10");
  EXPECT_EQ(DecimalText(65535), L"65535");
  EXPECT_EQ(DecimalText(4294967295u), L"4294967295");
  // Sizes past 4 GiB keep their high digits.
  EXPECT_EQ(DecimalText(uint64_t{5000000000}), L"5000000000");
  EXPECT_EQ(DecimalText(std::numeric_limits<uint64_t>::max()), L"18446744073709551615");
  EXPECT_EQ(DecimalText(-1602), L"-1602");
  EXPECT_EQ(DecimalText(std::numeric_limits<int64_t>::min()), L"-9223372036854775808");
  EXPECT_EQ(DecimalText(std::numeric_limits<int>::min()), L"-2147483648");
}

TEST(HexLowerNumber, WritesLowercaseDigitsWithoutLeadingZeros) {
  EXPECT_EQ(hex::LowerNumber(0), L"0");
  EXPECT_EQ(hex::LowerNumber(0x1f), L"1f");
  EXPECT_EQ(hex::LowerNumber(0xffffffffu), L"ffffffff");
  EXPECT_EQ(hex::LowerNumber(0x10000000000ull), L"10000000000");
}

}  // namespace
