#include <gtest/gtest.h>

#include <functional>

#include "api/json_reader.h"

namespace zerqana::api::json {
namespace {

// Credential answers are wiped once decoded: every text of the tree, at any depth, member
// names included, is gone afterwards.
TEST(JsonWipe, ClearsEveryTextOfTheTree) {
  auto value = parse(R"({"binarySecurityToken":"TUlJ","secret":"s3cr3t","list":[{"k":"v"},["deep"]],"n":1})");
  ASSERT_TRUE(value);
  wipe(*value);
  std::function<void(const Value&)> check = [&](const Value& v) {
    EXPECT_TRUE(v.string.empty());
    for (const Value& item : v.items) check(item);
    for (const auto& [name, member] : v.members) {
      EXPECT_TRUE(name.empty());
      check(member);
    }
  };
  check(*value);
  EXPECT_EQ(value->members.size(), 4u);
}

}  // namespace
}  // namespace zerqana::api::json
