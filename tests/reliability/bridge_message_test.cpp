// Bridge messages shaped to exhaust the reader rather than to pass it: each is read, dropped or taken, in
// bounded space, whatever its nesting.

#include <gtest/gtest.h>

#include <string>

#include "shell/bridge_protocol.hpp"

namespace {

using namespace vexlora::shell;

constexpr std::string_view key = "0123456789abcdef0123456789abcdef";

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BridgeMessage, AKeyNestedDeeplyIsAMismatchWithAShortLogText) {
  auto read = read_page_message("{\"key\":" + nested(100000) + "}", key);
  ASSERT_FALSE(read);
  EXPECT_LT(read.error().received_key.size(), 100u);
}

TEST(BridgeMessage, ArgumentsNestedDeeplyAreTaken) {
  auto read = read_page_message(
      "{\"key\":\"" + std::string(key) + "\",\"kind\":\"invoke\",\"cmd\":\"get_exams\",\"args\":" + nested(300000) + "}",
      key);
  ASSERT_TRUE(read);
  const auto* request = std::get_if<InvokeRequest>(&*read);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->name, "get_exams");
  EXPECT_TRUE(request->args.is_array());
}

}  // namespace
