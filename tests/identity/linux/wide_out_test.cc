// The wide standard output stream on Linux: UTF-8 on the same standard
// output as the narrow stream, in order with it.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "identity/stdout_capture.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

TEST(WideOut, WritesUtf8InOrderWithTheNarrowStream) {
  testing_support::StdoutCapture capture;
  std::cout << "narrow" << std::endl;
  platform::wideOut() << L"e\u00e9" << wchar_t(0xD83D) << wchar_t(0xDE00) << std::endl;
  std::cout << "between" << std::endl;
  // A surrogate split across two writes still pairs; lone ones become U+FFFD.
  platform::wideOut() << wchar_t(0xD83D);
  platform::wideOut() << wchar_t(0xDE00) << wchar_t(0xDC00) << L"x" << wchar_t(0xD800) << std::endl;
  EXPECT_EQ(capture.take(),
            "narrow\ne\xC3\xA9\xF0\x9F\x98\x80\nbetween\n"
            "\xF0\x9F\x98\x80\xEF\xBF\xBDx\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace nuxo
