// newGuidText over random sources no real machine gives on demand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "identity/guid_text.h"
#include "platform/linux/guid_seams.h"

namespace nuxo {
namespace {

class GuidSource : public ::testing::Test {
 protected:
  void TearDown() override { standin::seams::setRandomSource(nullptr); }
};

TEST_F(GuidSource, FailingSourceGivesNoTextAndOneLineOnStandardError) {
  standin::seams::setRandomSource([](void*, size_t) { return false; });
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const std::optional<std::string> text = newGuidText();
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(text.has_value());
  EXPECT_EQ(err, "create guid error\n");
  EXPECT_EQ(out, "");
}

TEST_F(GuidSource, VersionAndVariantBitsAreSetWhateverTheSourceGives) {
  struct Case {
    unsigned char fill;
    const char* text;
  } cases[] = {
      {0x00, "00000000-0000-4000-8000-000000000000"},
      {0xFF, "FFFFFFFF-FFFF-4fff-BFFF-FFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    standin::seams::setRandomSource([fill = c.fill](void* bytes, size_t size) {
      std::memset(bytes, fill, size);
      return true;
    });
    EXPECT_EQ(newGuidText(), std::optional<std::string>(c.text));
  }
}

}  // namespace
}  // namespace nuxo
