#include "result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zerqana {
namespace {

Result<int, std::string> half(int n) {
  if (n % 2 != 0) return Err(std::string("odd"));
  return n / 2;
}

TEST(Result, CarriesValueOrError) {
  auto a = half(4);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, 2);
  auto b = half(3);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), "odd");
  EXPECT_THROW((void)b.value(), std::logic_error);
}

TEST(Result, MoveOnlyValuesAndVoid) {
  Result<std::unique_ptr<int>, std::string> r(std::make_unique<int>(7));
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 7);
  Result<void, std::string> ok;
  EXPECT_TRUE(ok);
  Result<void, std::string> bad = Err(std::string("no"));
  EXPECT_EQ(bad.error(), "no");
}

}  // namespace
}  // namespace zerqana
