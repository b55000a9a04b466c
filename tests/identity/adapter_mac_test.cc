// readAdapterMac against the platform as it is: Windows (Wine) or Linux.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "identity/adapter_mac.h"

namespace nuxo {
namespace {

TEST(AdapterMac, AnswerIsMacTextOrUntouched) {
  std::string text = "untouched";
  if (readAdapterMac(text)) {
    ASSERT_EQ(text.size(), 17u);
    for (size_t i = 0; i < text.size(); ++i) {
      if (i % 3 == 2) {
        EXPECT_EQ(text[i], '-') << text;
      } else {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i])) &&
                    !std::islower(static_cast<unsigned char>(text[i])))
            << text;
      }
    }
  } else {
    EXPECT_EQ(text, "untouched");
  }
}

TEST(AdapterMac, RepeatedCallsAgree) {
  std::string first, second;
  EXPECT_EQ(readAdapterMac(first), readAdapterMac(second));
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace nuxo
