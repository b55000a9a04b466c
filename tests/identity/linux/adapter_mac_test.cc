// readAdapterMac over link lists that no real machine gives on demand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "identity/adapter_mac.h"
#include "platform/linux/seams.h"

namespace nuxo {
namespace {

using standin::NetLink;

NetLink link(unsigned index, std::vector<unsigned char> address) {
  NetLink l;
  l.index = index;
  l.name = "if" + std::to_string(index);
  l.addressLength = static_cast<unsigned>(address.size());
  if (!address.empty()) std::memcpy(l.address, address.data(), address.size());
  return l;
}

class AdapterMacList : public ::testing::Test {
 protected:
  void TearDown() override { standin::seams::setNetLinkSource(nullptr); }

  void useLinks(std::vector<NetLink> links) {
    standin::seams::setNetLinkSource([links](bool* ok) {
      *ok = true;
      return links;
    });
  }
};

TEST_F(AdapterMacList, TakesFirstSixByteAddressInListOrder) {
  struct Case {
    const char* what;
    std::vector<NetLink> links;
    const char* expected;
  } cases[] = {
      {"length 0 first", {link(1, {}), link(2, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})},
       "00-1A-2B-3C-4D-5E"},
      {"eight bytes passed over",
       {link(1, {1, 2, 3, 4, 5, 6, 7, 8}), link(2, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF})},
       "AA-BB-CC-DD-EE-FF"},
      {"four bytes passed over", {link(1, {10, 0, 0, 1}), link(3, {0, 0, 0, 0, 0, 0})},
       "00-00-00-00-00-00"},
      {"first of two", {link(2, {2, 2, 2, 2, 2, 2}), link(3, {3, 3, 3, 3, 3, 3})},
       "02-02-02-02-02-02"},
  };
  for (const Case& c : cases) {
    useLinks(c.links);
    std::string text = "previous";
    EXPECT_TRUE(readAdapterMac(text)) << c.what;
    EXPECT_EQ(text, c.expected) << c.what;
  }
}

TEST_F(AdapterMacList, FailureLeavesTextAsItWas) {
  struct Case {
    const char* what;
    std::vector<NetLink> links;
  } cases[] = {
      {"no six-byte address", {link(1, {}), link(2, {1, 2, 3, 4, 5, 6, 7, 8})}},
      {"no adapters at all", {}},
  };
  for (const Case& c : cases) {
    useLinks(c.links);
    std::string text = "kept";
    EXPECT_FALSE(readAdapterMac(text)) << c.what;
    EXPECT_EQ(text, "kept") << c.what;
  }
  standin::seams::setNetLinkSource([](bool* ok) {
    *ok = false;
    return std::vector<NetLink>();
  });
  std::string text = "kept";
  EXPECT_FALSE(readAdapterMac(text));
  EXPECT_EQ(text, "kept");
}

TEST_F(AdapterMacList, SmallListStillTakesSecondQueryOnSameBlock) {
  int queries = 0;
  standin::seams::setNetLinkSource([&queries](bool* ok) {
    *ok = true;
    ++queries;
    return std::vector<NetLink>{link(1, {9, 8, 7, 6, 5, 4})};
  });
  std::string text;
  EXPECT_TRUE(readAdapterMac(text));
  EXPECT_EQ(text, "09-08-07-06-05-04");
  EXPECT_EQ(queries, 2);
}

TEST_F(AdapterMacList, ListThatGrowsBetweenQueriesFails) {
  int queries = 0;
  standin::seams::setNetLinkSource([&queries](bool* ok) {
    *ok = true;
    ++queries;
    std::vector<NetLink> links;
    for (unsigned i = 1; i <= (queries == 1 ? 4u : 40u); ++i) links.push_back(link(i, {1, 2, 3, 4, 5, 6}));
    return links;
  });
  std::string text = "kept";
  EXPECT_FALSE(readAdapterMac(text));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(queries, 2);
}

}  // namespace
}  // namespace nuxo
