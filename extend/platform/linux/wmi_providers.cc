#include "platform/linux/wmi_providers.h"

#include <cpuid.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "platform/linux/codepage.h"
#include "platform/linux/descriptors.h"
#include "platform/linux/netif.h"

namespace nuxo {
namespace standin {

namespace {

// ---- reading the system -----------------------------------------------------

// The file's bytes (at most the first 4 KiB), or nothing when it cannot be read.
std::optional<std::string> readBytes(const std::string& path) {
  std::string bytes;
  if (readSmallFile(path, 4096, &bytes) != 0) return std::nullopt;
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
// when unreadable or empty.
WmiValue readAttribute(const std::string& path) {
  std::optional<std::string> bytes = readBytes(path);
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

std::vector<std::string> directoryNames(const std::string& path) {
  std::vector<std::string> names;
  const int fd = openDescriptor(path.c_str(), O_RDONLY | O_DIRECTORY);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    if (fd >= 0) close(fd);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// ---- classes as data ----------------------------------------------------------
//
// A class is its name, the items that stand behind its objects (a link, a
// disk, a processor package) and its columns, each of which reads its value
// from one item. Names and values come from the one column table.

template <typename Item>
struct Column {
  const wchar_t* name;
  WmiValue (*value)(const Item&);
};

template <typename Item, size_t N>
WmiClass defineClass(const wchar_t* name, bool (*items)(std::vector<Item>*),
                     const Column<Item> (&columns)[N]) {
  WmiClass wmiClass;
  wmiClass.name = name;
  for (const Column<Item>& column : columns) wmiClass.columns.emplace_back(column.name);
  const Column<Item>* table = columns;
  wmiClass.fill = [items, table](std::vector<WmiRow>* rows) {
    std::vector<Item> list;
    if (!items(&list)) return false;
    for (const Item& item : list) {
      WmiRow row;
      for (size_t i = 0; i < N; ++i) row.push_back(table[i].value(item));
      rows->push_back(std::move(row));
    }
    return true;
  };
  return wmiClass;
}

// ---- Win32_ComputerSystemProduct ------------------------------------------------

constexpr const char* kDmi = "/sys/class/dmi/id/";
// The system's machine id, then D-Bus's copy of it (which Wine reads); the
// two hold the same id where both exist.
constexpr const char* kMachineIds[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

// The machine id as a UUID text, or nothing unless the file holds exactly 32
// hexadecimal digits (and a line end).
WmiValue machineIdUuid(const char* path) {
  WmiValue id = readAttribute(path);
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

bool productItems(std::vector<Product>* items) {
  WmiValue uuid = readAttribute(std::string(kDmi) + "product_uuid");
  if (uuid) {
    items->push_back({upperAscii(*uuid)});
    return true;
  }
  for (const char* path : kMachineIds) {
    if (WmiValue id = machineIdUuid(path)) {
      items->push_back({*id});
      return true;
    }
  }
  return true;  // no UUID anywhere: no object
}

const Column<Product> kProductColumns[] = {
    {L"UUID", [](const Product& p) -> WmiValue { return p.uuid; }},
};

// ---- Win32_NetworkAdapter -------------------------------------------------------

bool adapterItems(std::vector<NetLink>* items) {
  bool ok = false;
  *items = listNetLinks(&ok);
  return ok;
}

const Column<NetLink> kAdapterColumns[] = {
    {L"DeviceID", [](const NetLink& l) -> WmiValue { return std::to_wstring(l.index); }},
    {L"Name", [](const NetLink& l) -> WmiValue { return fromUtf8(l.name); }},
    {L"MACAddress",
     [](const NetLink& l) -> WmiValue {
       if (l.addressLength != 6) return std::nullopt;
       char text[18];
       std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", l.address[0],
                     l.address[1], l.address[2], l.address[3], l.address[4], l.address[5]);
       return widenAscii(text);
     }},
    {L"PNPDeviceID", [](const NetLink& l) -> WmiValue { return pnpDeviceId(l); }},
};

// ---- Win32_DiskDrive ------------------------------------------------------------

constexpr const char* kBlock = "/sys/block/";

struct Disk {
  int number;        // in name order, as \\.\PHYSICALDRIVEn
  std::string name;  // e.g. "sda"
};

// The serial number in a SCSI unit-serial-number page (0x80): a 4-byte
// header whose bytes 2 and 3 give the length of the text that follows.
WmiValue vpdSerial(const std::string& path) {
  std::optional<std::string> page = readBytes(path);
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

bool diskItems(std::vector<Disk>* items) {
  int number = 0;
  for (const std::string& name : directoryNames(kBlock)) {
    if (startsWith(name, "loop") || startsWith(name, "ram") || startsWith(name, "zram")) continue;
    WmiValue removable = readAttribute(kBlock + name + "/removable");
    if (removable && *removable == L"1") continue;
    items->push_back({number++, name});
  }
  return true;
}

const Column<Disk> kDiskColumns[] = {
    {L"DeviceID",
     [](const Disk& d) -> WmiValue { return L"\\\\.\\PHYSICALDRIVE" + std::to_wstring(d.number); }},
    {L"Model", [](const Disk& d) { return readAttribute(kBlock + d.name + "/device/model"); }},
    {L"SerialNumber",
     [](const Disk& d) {
       const std::string at = kBlock + d.name;
       if (WmiValue serial = readAttribute(at + "/device/serial")) return serial;
       if (WmiValue serial = readAttribute(at + "/serial")) return serial;
       return vpdSerial(at + "/device/vpd_pg80");
     }},
    {L"MediaType", [](const Disk&) -> WmiValue { return std::wstring(L"Fixed hard disk media"); }},
};

// ---- Win32_BaseBoard ------------------------------------------------------------

struct Board {};

bool boardItems(std::vector<Board>* items) {
  items->push_back({});
  return true;
}

const Column<Board> kBoardColumns[] = {
    {L"Manufacturer", [](const Board&) { return readAttribute(std::string(kDmi) + "board_vendor"); }},
    {L"Product", [](const Board&) { return readAttribute(std::string(kDmi) + "board_name"); }},
    {L"SerialNumber", [](const Board&) { return readAttribute(std::string(kDmi) + "board_serial"); }},
};

// ---- Win32_Processor ------------------------------------------------------------

constexpr const char* kCpus = "/sys/devices/system/cpu/";

struct Package {
  int number;
};

bool packageItems(std::vector<Package>* items) {
  std::set<std::wstring> packages;
  for (const std::string& name : directoryNames(kCpus)) {
    if (name.size() < 4 || !startsWith(name, "cpu") ||
        name.find_first_not_of("0123456789", 3) != std::string::npos) {
      continue;
    }
    if (WmiValue id = readAttribute(kCpus + name + "/topology/physical_package_id")) {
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
    {L"DeviceID", [](const Package& p) -> WmiValue { return L"CPU" + std::to_wstring(p.number); }},
    {L"ProcessorId", [](const Package&) { return processorId(); }},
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
