#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string_view>
#include <utility>

#include "json/reader.h"

namespace zerqana::json {
namespace {

// Credential answers are decoded into JSON trees, which overwrite their texts when they are
// destroyed: a short text, which lives inside its string object, leaves nothing in the
// object's memory either (the trees' heap buffers are checked by api_wipe_test).
TEST(JsonWipe, DestroyedValuesLeaveNoText) {
  const auto holds = [](const unsigned char* bytes, std::size_t size, std::string_view text) {
    return std::search(bytes, bytes + size, text.begin(), text.end()) != bytes + size;
  };
  auto parsed = parse(R"("s3cr3t")");
  ASSERT_TRUE(parsed);
  alignas(Value) unsigned char value_bytes[sizeof(Value)];
  Value* value = new (value_bytes) Value(std::move(*parsed));
  ASSERT_TRUE(holds(value_bytes, sizeof value_bytes, "s3cr3t"));
  value->~Value();
  EXPECT_FALSE(holds(value_bytes, sizeof value_bytes, "s3cr3t"));

  alignas(Member) unsigned char member_bytes[sizeof(Member)];
  Member* member = new (member_bytes) Member("secret", Value());
  member->value.string = "c2VjcmV0";
  ASSERT_TRUE(holds(member_bytes, sizeof member_bytes, "secret"));
  member->~Member();
  EXPECT_FALSE(holds(member_bytes, sizeof member_bytes, "secret"));
  EXPECT_FALSE(holds(member_bytes, sizeof member_bytes, "c2VjcmV0"));
}

}  // namespace
}  // namespace zerqana::json
