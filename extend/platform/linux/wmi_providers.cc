#include "platform/linux/wmi_providers.h"

#include <cpuid.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "platform/linux/codepage.h"
#include "platform/linux/netif.h"
#include "platform/linux/process.h"
#include "platform/linux/source_reads.h"
#include "platform/linux/wbem.h"

namespace nuxo {
namespace standin {

namespace {

// ---- reading the system -----------------------------------------------------

// The file's bytes (at most the first 4 KiB), or nothing when it is absent
// or cannot be read.
std::optional<std::string> readBytes(const std::string& path, SourceReads* reads) {
  std::string bytes;
  if (!reads->file(path, 4096, &bytes)) return std::nullopt;
  return bytes;
}

std::wstring fromUtf8(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, &wide[0], size);
  return wide;
}

// A sysfs text attribute: up to its first NUL, without its line end; null
// when absent, unreadable or empty.
WmiValue readAttribute(const std::string& path, SourceReads* reads) {
  std::optional<std::string> bytes = readBytes(path, reads);
  if (!bytes) return std::nullopt;
  std::string text = bytes->substr(0, bytes->find('\0'));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return std::nullopt;
  return fromUtf8(text);
}

std::wstring upperAscii(std::wstring text) {
  for (wchar_t& c : text) c = foldAsciiCase(c);
  return text;
}

std::wstring widenAscii(const char* text) {
  std::wstring wide;
  for (const char* p = text; *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

// The directory's names; none when it is absent or cannot be read.
std::vector<std::string> directoryNames(const std::string& path, SourceReads* reads) {
  std::vector<std::string> names;
  if (!reads->directory(path, &names)) names.clear();
  return names;
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// ---- classes as data ----------------------------------------------------------
//
// A class is its name, the items that stand behind its objects (a link, a
// disk, a processor package) and its columns, each of which reads its value
// from one item. Names and values come from the one column table. Every
// read of one fill goes through one SourceReads: a source that is there and
// cannot be read fails the whole class, as a WMI provider that cannot read
// its source fails the query.

template <typename Item>
struct Column {
  const wchar_t* name;
  WmiValue (*value)(const Item&, SourceReads* reads);
};

// What ExecQuery answers for a class whose read failed with `error`: the
// code Windows gives the same want, else a provider failure.
HRESULT readFailure(int error) {
  if (error == EMFILE || error == ENFILE) {
    return static_cast<HRESULT>(0x80070000u | ERROR_TOO_MANY_OPEN_FILES);
  }
  if (error == ENOMEM) return WBEM_E_OUT_OF_MEMORY;
  return WBEM_E_PROVIDER_FAILURE;
}

// items answers false for a list that cannot be had and has no errno to
// tell why (the kernel's links).
template <typename Item, size_t N>
WmiClass defineClass(const wchar_t* name, bool (*items)(std::vector<Item>*, SourceReads*),
                     const Column<Item> (&columns)[N]) {
  WmiClass wmiClass;
  wmiClass.name = name;
  for (const Column<Item>& column : columns) wmiClass.columns.emplace_back(column.name);
  const Column<Item>* table = columns;
  wmiClass.fill = [items, table](std::vector<WmiRow>* rows) -> HRESULT {
    SourceReads reads;
    std::vector<Item> list;
    if (!items(&list, &reads)) return WBEM_E_PROVIDER_FAILURE;
    for (const Item& item : list) {
      if (reads.error() != 0) break;
      WmiRow row;
      for (size_t i = 0; i < N; ++i) row.push_back(table[i].value(item, &reads));
      rows->push_back(std::move(row));
    }
    if (reads.error() != 0) {
      rows->clear();
      return readFailure(reads.error());
    }
    return S_OK;
  };
  return wmiClass;
}

// ---- Win32_ComputerSystemProduct ------------------------------------------------

constexpr const char* kDmi = "/sys/class/dmi/id/";

WmiValue dmiAttribute(const char* name, SourceReads* reads) {
  return readAttribute(std::string(kDmi) + name, reads);
}
// The system's machine id, then D-Bus's copy of it (which Wine reads); the
// two hold the same id where both exist.
constexpr const char* kMachineIds[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

// The machine id as a UUID text, or nothing unless the file holds exactly 32
// hexadecimal digits (and a line end).
WmiValue machineIdUuid(const char* path, SourceReads* reads) {
  WmiValue id = readAttribute(path, reads);
  if (!id || id->size() != 32) return std::nullopt;
  for (wchar_t c : *id) {
    const bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
    if (!hex) return std::nullopt;
  }
  const std::wstring hex = upperAscii(*id);
  return hex.substr(0, 8) + L"-" + hex.substr(8, 4) + L"-" + hex.substr(12, 4) + L"-" +
         hex.substr(16, 4) + L"-" + hex.substr(20, 12);
}

struct Product {
  std::wstring uuid;
};

bool productItems(std::vector<Product>* items, SourceReads* reads) {
  WmiValue uuid = dmiAttribute("product_uuid", reads);
  if (uuid) {
    items->push_back({upperAscii(*uuid)});
    return true;
  }
  for (const char* path : kMachineIds) {
    if (WmiValue id = machineIdUuid(path, reads)) {
      items->push_back({*id});
      return true;
    }
  }
  return true;  // no UUID anywhere, or a source that cannot be read
}

const Column<Product> kProductColumns[] = {
    {L"UUID", [](const Product& p, SourceReads*) -> WmiValue { return p.uuid; }},
};

// ---- Win32_NetworkAdapter -------------------------------------------------------

bool adapterItems(std::vector<NetLink>* items, SourceReads*) {
  bool ok = false;
  *items = listNetLinks(&ok);
  return ok;
}

const Column<NetLink> kAdapterColumns[] = {
    {L"DeviceID", [](const NetLink& l, SourceReads*) -> WmiValue { return std::to_wstring(l.index); }},
    {L"Name", [](const NetLink& l, SourceReads*) -> WmiValue { return fromUtf8(l.name); }},
    {L"MACAddress",
     [](const NetLink& l, SourceReads*) -> WmiValue {
       if (l.addressLength != 6) return std::nullopt;
       char text[18];
       std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", l.address[0],
                     l.address[1], l.address[2], l.address[3], l.address[4], l.address[5]);
       return widenAscii(text);
     }},
    {L"PNPDeviceID", [](const NetLink& l, SourceReads* reads) -> WmiValue { return pnpDeviceId(l, reads); }},
};

// ---- Win32_DiskDrive ------------------------------------------------------------

constexpr const char* kBlock = "/sys/block/";

struct Disk {
  int number;        // in name order, as \\.\PHYSICALDRIVEn
  std::string name;  // e.g. "sda"
};

// The serial number in a SCSI unit-serial-number page (0x80): a 4-byte
// header whose bytes 2 and 3 give the length of the text that follows.
WmiValue vpdSerial(const std::string& path, SourceReads* reads) {
  std::optional<std::string> page = readBytes(path, reads);
  if (!page || page->size() < 4 || static_cast<unsigned char>((*page)[1]) != 0x80) {
    return std::nullopt;
  }
  const size_t length = (static_cast<size_t>(static_cast<unsigned char>((*page)[2])) << 8) |
                        static_cast<unsigned char>((*page)[3]);
  std::string text = page->substr(4, length);
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return std::nullopt;
  return fromUtf8(text);
}

bool diskItems(std::vector<Disk>* items, SourceReads* reads) {
  int number = 0;
  for (const std::string& name : directoryNames(kBlock, reads)) {
    if (startsWith(name, "loop") || startsWith(name, "ram") || startsWith(name, "zram")) continue;
    WmiValue removable = readAttribute(kBlock + name + "/removable", reads);
    if (removable && *removable == L"1") continue;
    items->push_back({number++, name});
  }
  return true;
}

const Column<Disk> kDiskColumns[] = {
    {L"DeviceID",
     [](const Disk& d, SourceReads*) -> WmiValue {
       return L"\\\\.\\PHYSICALDRIVE" + std::to_wstring(d.number);
     }},
    {L"Model",
     [](const Disk& d, SourceReads* reads) {
       return readAttribute(kBlock + d.name + "/device/model", reads);
     }},
    {L"SerialNumber",
     [](const Disk& d, SourceReads* reads) {
       const std::string at = kBlock + d.name;
       if (WmiValue serial = readAttribute(at + "/device/serial", reads)) return serial;
       if (WmiValue serial = readAttribute(at + "/serial", reads)) return serial;
       return vpdSerial(at + "/device/vpd_pg80", reads);
     }},
    {L"MediaType",
     [](const Disk&, SourceReads*) -> WmiValue { return std::wstring(L"Fixed hard disk media"); }},
};

// ---- Win32_BaseBoard ------------------------------------------------------------

struct Board {};

bool boardItems(std::vector<Board>* items, SourceReads*) {
  items->push_back({});
  return true;
}

const Column<Board> kBoardColumns[] = {
    {L"Manufacturer", [](const Board&, SourceReads* reads) { return dmiAttribute("board_vendor", reads); }},
    {L"Product", [](const Board&, SourceReads* reads) { return dmiAttribute("board_name", reads); }},
    {L"SerialNumber", [](const Board&, SourceReads* reads) { return dmiAttribute("board_serial", reads); }},
};

// ---- Win32_Processor ------------------------------------------------------------

constexpr const char* kCpus = "/sys/devices/system/cpu/";

struct Package {
  int number;
};

bool packageItems(std::vector<Package>* items, SourceReads* reads) {
  std::set<std::wstring> packages;
  for (const std::string& name : directoryNames(kCpus, reads)) {
    if (name.size() < 4 || !startsWith(name, "cpu") ||
        name.find_first_not_of("0123456789", 3) != std::string::npos) {
      continue;
    }
    if (WmiValue id = readAttribute(kCpus + name + "/topology/physical_package_id", reads)) {
      packages.insert(*id);
    }
  }
  const size_t count = packages.empty() ? 1 : packages.size();
  for (size_t i = 0; i < count; ++i) items->push_back({static_cast<int>(i)});
  return true;
}

// The packages of one machine share the signature and feature words, so the
// calling CPU answers for each of them.
WmiValue processorId() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return std::nullopt;
  char text[17];
  std::snprintf(text, sizeof(text), "%08X%08X", edx, eax);
  return widenAscii(text);
}

const Column<Package> kProcessorColumns[] = {
    {L"DeviceID",
     [](const Package& p, SourceReads*) -> WmiValue { return L"CPU" + std::to_wstring(p.number); }},
    {L"ProcessorId", [](const Package&, SourceReads*) { return processorId(); }},
};

// The registry: every class the stand-in answers. A class is made when a
// query names it, so that no table of the library's stays on the heap when
// the library is unloaded.
struct RegisteredClass {
  const wchar_t* name;
  WmiClass (*define)(const wchar_t* name);
};

const RegisteredClass kClasses[] = {
    {L"Win32_ComputerSystemProduct",
     [](const wchar_t* name) { return defineClass(name, productItems, kProductColumns); }},
    {L"Win32_NetworkAdapter",
     [](const wchar_t* name) { return defineClass(name, adapterItems, kAdapterColumns); }},
    {L"Win32_DiskDrive", [](const wchar_t* name) { return defineClass(name, diskItems, kDiskColumns); }},
    {L"Win32_BaseBoard", [](const wchar_t* name) { return defineClass(name, boardItems, kBoardColumns); }},
    {L"Win32_Processor",
     [](const wchar_t* name) { return defineClass(name, packageItems, kProcessorColumns); }},
};

}  // namespace

std::optional<WmiClass> findWmiClass(const std::wstring& name) {
  for (const RegisteredClass& entry : kClasses) {
    if (equalIgnoringAsciiCase(entry.name, name)) return entry.define(entry.name);
  }
  return std::nullopt;
}

int findWmiColumn(const WmiClass& wmiClass, const std::wstring& name) {
  for (size_t i = 0; i < wmiClass.columns.size(); ++i) {
    if (equalIgnoringAsciiCase(wmiClass.columns[i], name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace standin
}  // namespace nuxo
