// The stand-in's WQL: which rows a condition selects, and which texts it
// refuses. Rows that known faults of such evaluators get wrong are marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/wql.h"

namespace nuxo {
namespace {

using standin::wql::Value;

const std::vector<std::wstring> kColumns = {L"Name", L"PNPDeviceID", L"MACAddress"};

struct Row {
  const char* id;
  std::vector<Value> values;
};

const std::vector<Row> kRows = {
    {"pci", {L"eth0", L"PCI\\VEN_8086&DEV_100E\\3", L"00:1A:2B:3C:4D:5E"}},
    {"soft", {L"veth0", L"ROOT\\NET\\0002", L"02:00:00:00:00:01"}},
    {"nomac", {L"tun0", L"ROOT\\NET\\0003", std::nullopt}},
    {"nopnp", {L"usb0", std::nullopt, L"AA:BB:CC:DD:EE:FF"}},
    {"empty", {L"", L"", L""}},
};

std::string ascii(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

int columnOf(const std::wstring& name) {
  for (size_t i = 0; i < kColumns.size(); ++i) {
    if (standin::wql::equalText(kColumns[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// The ids of the rows the query selects, joined by spaces; "refused" when it
// does not parse or names an unknown property.
std::string select(const std::wstring& text) {
  standin::wql::Query query;
  if (!standin::wql::parse(text, &query) || !standin::wql::bind(&query, columnOf)) return "refused";
  std::string ids;
  for (const Row& row : kRows) {
    if (standin::wql::matches(query, [&row](int c) -> const Value& { return row.values[static_cast<size_t>(c)]; })) {
      ids += ids.empty() ? row.id : std::string(" ") + row.id;
    }
  }
  return ids;
}

std::string where(const std::wstring& condition) {
  return select(L"SELECT * FROM Win32_NetworkAdapter WHERE " + condition);
}

TEST(Wql, SelectsRowsByCondition) {
  struct Case {
    const wchar_t* condition;
    const char* rows;
  } cases[] = {
      // The rows' own condition: software adapters and those without an address drop out.
      {L"(MACAddress IS NOT NULL) AND (NOT (PNPDeviceID LIKE 'ROOT%'))", "pci nopnp empty"},
      {L"MACAddress IS NULL", "nomac"},
      {L"MACAddress = NULL", "nomac"},
      {L"MACAddress <> NULL", "pci soft nopnp empty"},
      {L"MACAddress != NULL", "pci soft nopnp empty"},
      // A null value compared with text is false, and so its negation true.
      {L"PNPDeviceID = 'x'", ""},
      {L"PNPDeviceID <> 'x'", "pci soft nomac empty"},
      {L"NOT (PNPDeviceID LIKE '%')", "nopnp"},
      {L"Name = 'ETH0'", "pci"},
      {L"Name = \"eth0\"", "pci"},
      {L"Name = ''", "empty"},
      {L"Name = 'eth'", ""},
      {L"name = 'it\\'s'", ""},
      // Precedence: NOT over AND over OR. An evaluator that binds AND and OR
      // alike reads the first as (pci OR soft) AND empty and selects nothing.
      {L"Name = 'eth0' OR Name = 'veth0' AND Name = ''", "pci"},
      {L"Name = '' AND Name = 'veth0' OR Name = 'eth0'", "pci"},
      {L"(Name = 'eth0' OR Name = 'veth0') AND Name = ''", ""},
      {L"NOT Name = 'eth0' AND NOT Name = 'veth0'", "nomac nopnp empty"},
      {L"NOT (Name = 'eth0' AND Name = 'veth0')", "pci soft nomac nopnp empty"},
      {L"NOT NOT Name = 'tun0'", "nomac"},
      {L"((((Name = 'tun0'))))", "nomac"},
      {L"   name   like   'USB_'   ", "nopnp"},
  };
  for (const Case& c : cases) EXPECT_EQ(where(c.condition), c.rows) << ascii(c.condition);
}

TEST(Wql, LikePatterns) {
  struct Case {
    const wchar_t* value;
    const wchar_t* pattern;
    bool matches;
  } cases[] = {
      {L"ROOT\\NET\\0002", L"ROOT%", true},
      {L"root\\net", L"ROOT%", true},
      {L"PCI\\VEN", L"ROOT%", false},
      {L"ROO", L"ROOT%", false},  // the value ends before the pattern
      {L"ROOT", L"ROOT_", false},
      {L"ROOT", L"ROOTX", false},
      {L"ROOT", L"RO", false},    // the pattern ends before the value
      {L"ROOT", L"ROOT", true},
      {L"ROOT", L"ROOT%%", true},
      {L"ROOT", L"R__T", true},
      {L"ROOT", L"R_T", false},
      {L"", L"%", true},
      {L"", L"_", false},
      {L"", L"", true},
      {L"a", L"", false},
      {L"Fixed hard disk media", L"Fixed hard disk%", true},
      {L"Removable media", L"Fixed hard disk%", false},
      {L"abcbcd", L"%bcd", true},
      {L"abcbce", L"%bcd", false},
      {L"abXcd", L"ab%c%d", true},
      {L"a%b", L"a%b", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standin::wql::likeText(c.value, c.pattern), c.matches)
        << ascii(c.value) << " LIKE " << ascii(c.pattern);
  }
}

TEST(Wql, QueryForms) {
  EXPECT_EQ(select(L"SELECT * FROM Win32_NetworkAdapter"), "pci soft nomac nopnp empty");
  EXPECT_EQ(select(L"select * from win32_networkadapter where name = 'eth0'"), "pci");
  standin::wql::Query query;
  ASSERT_TRUE(standin::wql::parse(L"SELECT * FROM Win32_DiskDrive", &query));
  EXPECT_EQ(query.className, L"Win32_DiskDrive");
}

TEST(Wql, RefusesOtherTexts) {
  const wchar_t* refused[] = {
      L"",
      L"garbage",
      L"SELECT Name FROM Win32_NetworkAdapter",
      L"SELECT * FROM",
      L"SELECT * FROM WHERE",
      L"SELECT * FROM Win32_NetworkAdapter WHERE",
      L"SELECT * FROM Win32_NetworkAdapter WHERE (Name = 'eth0'",
      L"SELECT * FROM Win32_NetworkAdapter WHERE Name = 'eth0')",
      L"SELECT * FROM Win32_NetworkAdapter WHERE Name = 'eth0",
      L"SELECT * FROM Win32_NetworkAdapter WHERE Name IS 'eth0'",
      L"SELECT * FROM Win32_NetworkAdapter WHERE Name LIKE NULL",
      L"SELECT * FROM Win32_NetworkAdapter WHERE Name = Name",
      L"SELECT * FROM Win32_NetworkAdapter WHERE 1 = 1",
      L"SELECT * FROM Win32_NetworkAdapter WHERE Name > 'a'",
      L"SELECT * FROM Win32_NetworkAdapter WHERE Name = 'a' AND",
      L"SELECT * FROM Win32_NetworkAdapter WHERE NOT",
      L"SELECT * FROM Win32_NetworkAdapter WHERE Speed IS NULL",  // no such property
      L"SELECT * FROM Win32_NetworkAdapter extra",
      L"SELECT * FROM Win32_NetworkAdapter; DROP",
  };
  for (const wchar_t* text : refused) {
    EXPECT_EQ(select(text), "refused") << ascii(text);
  }
  // Deep nesting is refused, not recursed into without end.
  std::wstring deep = L"SELECT * FROM Win32_NetworkAdapter WHERE ";
  for (int i = 0; i < 100000; ++i) deep += L"(";
  EXPECT_EQ(select(deep), "refused");
  std::wstring nots = L"SELECT * FROM Win32_NetworkAdapter WHERE ";
  for (int i = 0; i < 100000; ++i) nots += L"NOT ";
  EXPECT_EQ(select(nots + L"Name IS NULL"), "refused");
}

}  // namespace
}  // namespace nuxo
