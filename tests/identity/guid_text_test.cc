// The GUID text and the placeholder identity.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "identity/guid_text.h"

namespace nuxo {
namespace {

TEST(GuidText, FormatsEachFieldInItsGroupAndCase) {
  struct Case {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    const char* text;
  } cases[] = {
      {0xAB, 0x0001, 0xAB, {0, 0, 0, 0, 0, 0, 0, 0}, "000000AB-0001-00ab-0000-000000000000"},
      {0xDEADBEEF, 0xCAFE, 0xF00D, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89},
       "DEADBEEF-CAFE-f00d-ABCD-EF0123456789"},
      // Data4 goes byte by byte, not as one number of either byte order.
      {0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}, "00000000-0000-0000-0102-030405060708"},
      {0xFFFFFFFF, 0xFFFF, 0xFFFF, {255, 255, 255, 255, 255, 255, 255, 255},
       "FFFFFFFF-FFFF-ffff-FFFF-FFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatGuidText(c.data1, c.data2, c.data3, c.data4), c.text);
  }
}

TEST(GuidText, NewGuidsAreDistinctVersionFourTexts) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::optional<std::string> text = newGuidText();
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(text->size(), 36u) << *text;
    for (size_t k = 0; k < text->size(); ++k) {
      const char c = (*text)[k];
      if (k == 8 || k == 13 || k == 18 || k == 23) {
        EXPECT_EQ(c, '-') << *text;
      } else if (k >= 14 && k < 18) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << *text;
      } else {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << *text;
      }
    }
    EXPECT_EQ((*text)[14], '4') << *text;  // version 4
    EXPECT_NE(std::string("89AB").find((*text)[19]), std::string::npos) << *text;  // RFC 4122
    seen.insert(*text);
  }
  EXPECT_EQ(seen.size(), 2000u);
}

TEST(PlaceholderIdentity, IsAlwaysTheFixedTextAndLeavesTheCallersText) {
  const std::string empty;
  const std::string longText(100000, 'x');
  EXPECT_EQ(placeholderIdentity(empty), "121212");
  EXPECT_EQ(placeholderIdentity(longText), "121212");
  EXPECT_EQ(placeholderIdentity("121212"), "121212");
  EXPECT_EQ(longText, std::string(100000, 'x'));
}

}  // namespace
}  // namespace nuxo
