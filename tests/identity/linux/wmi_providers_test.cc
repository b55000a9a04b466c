// The stand-in's WMI classes read from the system. Where a test needs chosen
// system files (machine ids, firmware, block devices, processors) it runs in
// a child process with a private mount namespace that lays them over the real
// ones; that needs root, and is skipped without it except under CI.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "identity/stdout_capture.h"
#include "identity/system_uuid.h"
#include "identity/text_conversion.h"
#include "identity/wmi_query.h"
#include "platform/linux/seams.h"
#include "platform/linux/source_reads_seams.h"
#include "platform/win32.h"
#include "identity/linux/test_support.h"

namespace nuxo {
namespace {

using standin::NetLink;
using testing_support::StdoutCapture;

// ---- reading objects through the stand-in's own COM ------------------------------

// Every object the query returns, as "value|value|..." for the properties
// asked, joined by ";" ("(null)" for a null value); "error 0x..." when the
// query or a fetch fails.
std::string listObjects(const std::wstring& wql, const std::vector<const wchar_t*>& properties) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return "error init";
  IWbemLocator* locator = nullptr;
  IWbemServices* services = nullptr;
  IEnumWbemClassObject* objects = nullptr;
  CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                   reinterpret_cast<LPVOID*>(&locator));
  BSTR path = SysAllocString(L"ROOT\\CimV2");
  locator->ConnectServer(path, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
  SysFreeString(path);
  BSTR language = SysAllocString(L"WQL");
  BSTR text = SysAllocString(wql.c_str());
  HRESULT hr = services->ExecQuery(language, text, WBEM_FLAG_FORWARD_ONLY, nullptr, &objects);
  SysFreeString(language);
  SysFreeString(text);
  std::string out;
  while (SUCCEEDED(hr)) {
    IWbemClassObject* object = nullptr;
    ULONG returned = 0;
    hr = objects->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned);
    if (FAILED(hr) || returned == 0) break;
    if (!out.empty()) out += ";";
    for (size_t i = 0; i < properties.size(); ++i) {
      VARIANT value;
      VariantInit(&value);
      object->Get(properties[i], 0, &value, nullptr, nullptr);
      if (i > 0) out += "|";
      out += value.vt == VT_BSTR ? wideToUtf8(value.bstrVal) : "(null)";
      VariantClear(&value);
    }
    object->Release();
  }
  if (FAILED(hr)) {
    char code[32];
    std::snprintf(code, sizeof(code), "error 0x%08X", static_cast<unsigned>(hr));
    out = code;
  }
  if (objects != nullptr) objects->Release();
  services->Release();
  locator->Release();
  CoUninitialize();
  return out;
}

// The entries a row's query counts, joined by ";", after "n=<result>".
std::string rowEntries(WmiQueryKind kind) {
  DevicePropertyBuffer entries[10];
  StdoutCapture quiet;
  const int32_t n = queryWmiProperty(kind, entries, 10);
  std::string out = "n=" + std::to_string(n);
  for (int32_t i = 0; i < n; ++i) out += (i == 0 ? " " : ";") + wideToUtf8(entries[i].text);
  return out;
}

// ---- a child process with its own mounts ------------------------------------------

struct Isolated {
  bool ran = false;     // the namespace could be made
  std::string output;   // what the body answered, or why the set-up failed
};

bool writeFile(const std::string& path, const std::string& content) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0755);
  }
  std::ofstream file(path, std::ios::binary);
  file << content;
  return static_cast<bool>(file);
}

bool mountTmpfs(const char* dir) { return mount("tmpfs", dir, "tmpfs", 0, "mode=755") == 0; }

// Lays a file holding `content`, readable by every user, over an existing file.
bool bindFile(const char* target, const std::string& content) {
  char name[] = "/tmp/nuxo-fixture-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  const bool written = fchmod(fd, 0644) == 0 &&
                       write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(fd);
  const bool bound = written && mount(name, target, nullptr, MS_BIND, nullptr) == 0;
  unlink(name);  // the mount keeps the file
  return bound;
}

// Runs setUp (which lays the fixture and answers an error text or "") and
// then body in a child process with a private mount namespace; the child's
// standard output is discarded, and body's answer comes back.
Isolated runIsolated(const std::function<std::string()>& setUp,
                     const std::function<std::string()>& body) {
  Isolated result;
  int channel[2];
  if (pipe(channel) != 0) return result;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string answer;
    int status = 0;
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      answer = std::string("no mount namespace: ") + std::strerror(errno);
      status = 3;
    } else if (std::string error = setUp(); !error.empty()) {
      answer = "fixture: " + error + ": " + std::strerror(errno);
      status = 4;
    } else {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      answer = body();
    }
    (void)!write(channel[1], answer.data(), answer.size());
    _exit(status);
  }
  close(channel[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof(buffer))) > 0) result.output.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.ran = WIFEXITED(status) && WEXITSTATUS(status) != 3;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4) result.output = "(" + result.output + ")";
  return result;
}

#define NUXO_REQUIRE_MOUNT_NAMESPACE(isolated)                                     \
  do {                                                                             \
    if (!(isolated).ran) {                                                         \
      if (testing_support::underCi()) FAIL() << "needs root and mount namespaces: " << (isolated).output; \
      GTEST_SKIP() << "needs root and mount namespaces: " << (isolated).output;   \
    }                                                                              \
  } while (0)

class ProviderFixture : public ::testing::Test {
 protected:
  void SetUp() override { NUXO_REQUIRE_ROOT(); }
};

// ---- Win32_ComputerSystemProduct --------------------------------------------------

struct MachineFiles {
  const char* productUuid;  // null: the firmware gives no DMI at all
  const char* dbusId;       // null: no D-Bus machine id file
  const char* etcId;        // content of /etc/machine-id
};

// The product UUID is root-only, as the kernel makes it.
std::string layMachineFiles(const MachineFiles& files) {
  if (!mountTmpfs("/sys/class")) return "tmpfs on /sys/class";
  if (files.productUuid != nullptr && (!writeFile("/sys/class/dmi/id/product_uuid", files.productUuid) ||
                                       chmod("/sys/class/dmi/id/product_uuid", 0400) != 0)) {
    return "product_uuid";
  }
  struct stat info;
  const char* dbusDir = stat("/var/lib/dbus", &info) == 0 ? "/var/lib/dbus" : "/var/lib";
  if (!mountTmpfs(dbusDir)) return std::string("tmpfs on ") + dbusDir;
  if (files.dbusId != nullptr && !writeFile("/var/lib/dbus/machine-id", files.dbusId)) return "D-Bus id";
  if (!bindFile("/etc/machine-id", files.etcId)) return "/etc/machine-id";
  return "";
}

TEST_F(ProviderFixture, SystemUuidFromFirmwareOrMachineId) {
  const char* kDbus = "00112233445566778899aabbccddeeff\n";
  const char* kEtc = "FFEEDDCCBBAA99887766554433221100\n";
  struct Case {
    const char* what;
    MachineFiles files;
    const char* expected;  // the objects counted, then the UUID getSystemUuid answers
    bool asOtherUser = false;  // the query runs as a user that may not read the firmware's
  } cases[] = {
      {"firmware UUID, upper-cased", {"4c4c4544-0042-3510-8052-b4c04f4e4b31\n", kDbus, kEtc},
       "1 4C4C4544-0042-3510-8052-B4C04F4E4B31"},
      {"firmware UUID that this user may not read: the system's machine id",
       {"4c4c4544-0042-3510-8052-b4c04f4e4b31\n", kDbus, kEtc}, "1 FFEEDDCC-BBAA-9988-7766-554433221100",
       true},
      {"empty firmware UUID: the system's machine id", {"", kDbus, kEtc},
       "1 FFEEDDCC-BBAA-9988-7766-554433221100"},
      {"no firmware: the system's machine id", {nullptr, kDbus, kEtc},
       "1 FFEEDDCC-BBAA-9988-7766-554433221100"},
      {"machine id without line end", {nullptr, kDbus, "0123456789abcdef0123456789abcdef"},
       "1 01234567-89AB-CDEF-0123-456789ABCDEF"},
      {"empty machine id: D-Bus's", {nullptr, kDbus, ""}, "1 00112233-4455-6677-8899-AABBCCDDEEFF"},
      {"machine id not 32 digits: D-Bus's", {nullptr, kDbus, "0011\n"},
       "1 00112233-4455-6677-8899-AABBCCDDEEFF"},
      {"machine id not hexadecimal: D-Bus's", {nullptr, kDbus, "0011223344556677889900aabbccddzz\n"},
       "1 00112233-4455-6677-8899-AABBCCDDEEFF"},
      {"no UUID anywhere: no object", {nullptr, "", ""}, "0 "},
  };
  for (const Case& c : cases) {
    const Isolated run = runIsolated([&c] { return layMachineFiles(c.files); },
                                     [&c] {
                                       if (c.asOtherUser && (setresgid(65534, 65534, 65534) != 0 ||
                                                             setresuid(65534, 65534, 65534) != 0)) {
                                         return std::string("no other user");
                                       }
                                       const int32_t objects = queryWmiProperty(WmiQueryKind::SystemUuid, nullptr, 0);
                                       return std::to_string(objects) + " " + wideToUtf8(getSystemUuid());
                                     });
    NUXO_REQUIRE_MOUNT_NAMESPACE(run);
    EXPECT_EQ(run.output, c.expected) << c.what;
  }
}

// ---- Win32_BaseBoard -------------------------------------------------------------

TEST_F(ProviderFixture, BaseBoardFromFirmware) {
  const Isolated withBoard = runIsolated(
      [] {
        if (!mountTmpfs("/sys/class")) return std::string("tmpfs");
        writeFile("/sys/class/dmi/id/board_serial", " BSN 12 3 \n");
        writeFile("/sys/class/dmi/id/board_name", "My Board\n");
        return std::string();
      },
      [] { return rowEntries(WmiQueryKind::BaseBoardSerial) + " / " + rowEntries(WmiQueryKind::BaseBoardProduct); });
  NUXO_REQUIRE_MOUNT_NAMESPACE(withBoard);
  EXPECT_EQ(withBoard.output, "n=1 BSN123 / n=1 MyBoard");

  const Isolated noFirmware = runIsolated(
      [] { return mountTmpfs("/sys/class") ? std::string() : std::string("tmpfs"); },
      [] {
        return listObjects(L"SELECT * FROM Win32_BaseBoard", {L"SerialNumber", L"Product"}) + " / " +
               rowEntries(WmiQueryKind::BaseBoardSerial) + " / " + rowEntries(WmiQueryKind::BaseBoardProduct);
      });
  NUXO_REQUIRE_MOUNT_NAMESPACE(noFirmware);
  EXPECT_EQ(noFirmware.output, "(null)|(null) / n=0 / n=0");
}

// ---- Win32_DiskDrive -------------------------------------------------------------

TEST_F(ProviderFixture, FixedDisksFromSysBlock) {
  const Isolated run = runIsolated(
      [] {
        if (!mountTmpfs("/sys/block")) return std::string("tmpfs");
        const std::map<std::string, std::string> files = {
            {"loop0/removable", "0\n"},
            {"nvme0n1/removable", "0\n"},
            {"nvme0n1/device/serial", "S4EW NX0R  \n"},
            {"nvme0n1/device/model", "Samsung SSD 970\n"},
            {"ram0/removable", "0\n"},
            {"sda/removable", "0\n"},
            {"sda/device/vpd_pg80", std::string("\x00\x80\x00\x08WD-12345", 12)},
            {"sdb/removable", "1\n"},
            {"sdb/device/serial", "USBSTICK\n"},
            {"sdc/removable", "0\n"},
            {"vda/removable", "0\n"},
            {"vda/serial", "10485966633218432635"},
            {"zram0/removable", "0\n"},
        };
        for (const auto& [path, content] : files) {
          if (!writeFile("/sys/block/" + path, content)) return path;
        }
        return std::string();
      },
      [] {
        return listObjects(L"SELECT * FROM Win32_DiskDrive", {L"DeviceID", L"SerialNumber", L"MediaType"}) +
               " / " + rowEntries(WmiQueryKind::DiskSerial).substr(0, 3);
      });
  NUXO_REQUIRE_MOUNT_NAMESPACE(run);
  EXPECT_EQ(run.output,
            "\\\\.\\PHYSICALDRIVE0|S4EW NX0R  |Fixed hard disk media;"
            "\\\\.\\PHYSICALDRIVE1|WD-12345|Fixed hard disk media;"
            "\\\\.\\PHYSICALDRIVE2|(null)|Fixed hard disk media;"
            "\\\\.\\PHYSICALDRIVE3|10485966633218432635|Fixed hard disk media"
            " / n=3");
}

// ---- Win32_Processor -------------------------------------------------------------

TEST_F(ProviderFixture, OneProcessorPerPackage) {
  const Isolated run = runIsolated(
      [] {
        if (!mountTmpfs("/sys/devices/system/cpu")) return std::string("tmpfs");
        const char* const packages[] = {"0", "0", "1", "1", "1"};
        for (int i = 0; i < 5; ++i) {
          writeFile("/sys/devices/system/cpu/cpu" + std::to_string(i) + "/topology/physical_package_id",
                    std::string(packages[i]) + "\n");
        }
        mkdir("/sys/devices/system/cpu/cpufreq", 0755);
        mkdir("/sys/devices/system/cpu/cpuidle", 0755);
        return std::string();
      },
      [] { return listObjects(L"SELECT * FROM Win32_Processor", {L"DeviceID"}) + " / " +
                  rowEntries(WmiQueryKind::ProcessorId).substr(0, 3); });
  NUXO_REQUIRE_MOUNT_NAMESPACE(run);
  EXPECT_EQ(run.output, "CPU0;CPU1 / n=2");
}

// The CPUID signature in ProcessorId's low word names the family, model and
// stepping that the kernel reports for this machine's processors.
TEST(Processor, IdHoldsThisProcessorsSignature) {
  const std::string id = listObjects(L"SELECT * FROM Win32_Processor", {L"ProcessorId"});
  const std::string first = id.substr(0, id.find(';'));
  ASSERT_EQ(first.size(), 16u) << id;
  ASSERT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
  const unsigned long edx = std::strtoul(first.substr(0, 8).c_str(), nullptr, 16);
  const unsigned long eax = std::strtoul(first.substr(8).c_str(), nullptr, 16);

  std::ifstream cpuinfo("/proc/cpuinfo");
  std::map<std::string, std::string> fields;
  for (std::string line; std::getline(cpuinfo, line) && !line.empty();) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    fields[key] = line.size() > colon + 2 ? line.substr(colon + 2) : "";
  }
  if (fields.count("cpu family") == 0) GTEST_SKIP() << "no x86 family in /proc/cpuinfo";
  const unsigned long baseFamily = (eax >> 8) & 0xF;
  const unsigned long family = baseFamily == 0xF ? baseFamily + ((eax >> 20) & 0xFF) : baseFamily;
  const unsigned long model = (baseFamily == 0x6 || baseFamily == 0xF)
                                  ? (((eax >> 16) & 0xF) << 4) + ((eax >> 4) & 0xF)
                                  : (eax >> 4) & 0xF;
  EXPECT_EQ(std::to_string(family), fields["cpu family"]);
  EXPECT_EQ(std::to_string(model), fields["model"]);
  EXPECT_EQ(std::to_string(eax & 0xF), fields["stepping"]);
  EXPECT_EQ((edx & 1) != 0, (" " + fields["flags"] + " ").find(" fpu ") != std::string::npos);
}

// ---- Win32_NetworkAdapter --------------------------------------------------------

NetLink netLink(unsigned index, const std::string& name, std::vector<unsigned char> address) {
  NetLink l;
  l.index = index;
  l.name = name;
  l.addressLength = static_cast<unsigned>(address.size());
  for (size_t i = 0; i < address.size(); ++i) l.address[i] = address[i];
  return l;
}

// A link of this machine that has a bus device behind it, if any.
std::string hardwareLinkName() {
  for (const char* name : {"eth0", "eth1", "enp0s3", "ens3", "eno1", "wlan0"}) {
    char resolved[PATH_MAX];
    if (realpath(("/sys/class/net/" + std::string(name) + "/device").c_str(), resolved) != nullptr) {
      return name;
    }
  }
  return "";
}

class AdapterProvider : public ::testing::Test {
 protected:
  void TearDown() override { standin::seams::setNetLinkSource(nullptr); }

  void useLinks(std::vector<NetLink> links) {
    standin::seams::setNetLinkSource([links](bool* ok) {
      *ok = true;
      return links;
    });
  }
};

TEST_F(AdapterProvider, OneObjectPerLinkWithWindowsTexts) {
  useLinks({netLink(1, "nuxo-lo", {}), netLink(2, "nuxo-soft0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
            netLink(3, "nuxo-ib0", {1, 2, 3, 4, 5, 6, 7, 8})});
  EXPECT_EQ(listObjects(L"SELECT * FROM Win32_NetworkAdapter", {L"DeviceID", L"MACAddress", L"PNPDeviceID"}),
            "1|(null)|ROOT\\NET\\0001;2|00:1A:2B:3C:4D:5E|ROOT\\NET\\0002;3|(null)|ROOT\\NET\\0003");
  // The rows' own condition drops all three, and nothing counts them.
  EXPECT_EQ(rowEntries(WmiQueryKind::NetworkAdapterMac), "n=0");
  StdoutCapture quiet;
  EXPECT_EQ(queryWmiProperty(WmiQueryKind::NetworkAdapterPermanentMac, nullptr, 0), 0);
}

TEST_F(AdapterProvider, HardwareAdapterPassesTheRowsCondition) {
  const std::string hardware = hardwareLinkName();
  if (hardware.empty()) GTEST_SKIP() << "no link with a bus device on this machine";
  useLinks({netLink(1, "nuxo-lo", {}), netLink(2, hardware, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}),
            netLink(3, "nuxo-soft0", {2, 0, 0, 0, 0, 1})});
  EXPECT_EQ(rowEntries(WmiQueryKind::NetworkAdapterMac), "n=1 0A1B2C3D4E5F");
  StdoutCapture quiet;
  EXPECT_EQ(queryWmiProperty(WmiQueryKind::NetworkAdapterPermanentMac, nullptr, 0), 1);
}

TEST_F(AdapterProvider, UnreadableLinkListFailsTheQuery) {
  standin::seams::setNetLinkSource([](bool* ok) {
    *ok = false;
    return std::vector<NetLink>();
  });
  EXPECT_EQ(listObjects(L"SELECT * FROM Win32_NetworkAdapter", {L"Name"}), "error 0x80041004");
  DevicePropertyBuffer entries[1];
  StdoutCapture out;
  EXPECT_EQ(queryWmiProperty(WmiQueryKind::NetworkAdapterMac, entries, 1), -3);
  EXPECT_EQ(out.take(), "");
}

// ---- sources that cannot be read -------------------------------------------------

// One machine with every source the classes read: firmware, machine ids, a
// disk, a processor and a PCI network adapter behind the link nuxo-eth0.
constexpr const char* kPciFunction = "/sys/devices/pci0000:00/0000:00:03.0";

std::string layEverySource() {
  if (!mountTmpfs("/sys/block") || !mountTmpfs("/sys/devices")) return "tmpfs on /sys";
  const std::string pci = kPciFunction;
  const std::map<std::string, std::string> files = {
      {"/sys/class/dmi/id/board_serial", "BSN1\n"},
      {"/sys/class/dmi/id/board_name", "Board1\n"},
      {"/sys/block/sda/removable", "0\n"},
      {"/sys/block/sda/device/serial", "SER1\n"},  // the row exchanges it pairwise: ES1R
      {"/sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n"},
      {pci + "/vendor", "0x1af4\n"},
      {pci + "/device", "0x1000\n"},
      {pci + "/subsystem_vendor", "0x1af4\n"},
      {pci + "/subsystem_device", "0x0001\n"},
      {pci + "/revision", "0x00\n"},
  };
  const std::string error = layMachineFiles({"4c4c4544-0042-3510-8052-b4c04f4e4b31\n",
                                             "00112233445566778899aabbccddeeff\n",
                                             "FFEEDDCCBBAA99887766554433221100\n"});
  if (!error.empty()) return error;
  for (const auto& [path, content] : files) {
    if (!writeFile(path, content)) return path;
  }
  mkdir("/sys/class/net", 0755);
  mkdir("/sys/class/net/nuxo-eth0", 0755);
  if (symlink(pci.c_str(), "/sys/class/net/nuxo-eth0/device") != 0 ||
      symlink("../../../bus/pci", (pci + "/subsystem").c_str()) != 0) {
    return "links";
  }
  return "";
}

// A source that does not exist, or that the process may not read, counts
// as none; any other failure of its read fails the whole class: the row
// answers -3, getSystemUuid its fallback, and ExecQuery's code says why.
TEST_F(ProviderFixture, SourceThatCannotBeReadFailsTheQuery) {
  const std::string pci = kPciFunction;
  const std::string processorId =
      listObjects(L"SELECT * FROM Win32_Processor", {L"ProcessorId"}).substr(0, 16);
  struct Source {
    std::string path;                // the source whose read fails
    std::vector<std::string> absent;  // made absent first, so that the path is read
    WmiQueryKind kind;
    const wchar_t* wmiClass;
    std::string withoutIt;           // the row's answer when the source is absent
  };
  const Source sources[] = {
      {"/sys/class/dmi/id/product_uuid", {}, WmiQueryKind::SystemUuid, L"Win32_ComputerSystemProduct",
       "n=1 FFEEDDCC-BBAA-9988-7766-554433221100 uuid=FFEEDDCC-BBAA-9988-7766-554433221100"},
      {"/etc/machine-id", {"/sys/class/dmi/id/product_uuid"}, WmiQueryKind::SystemUuid,
       L"Win32_ComputerSystemProduct",
       "n=1 00112233-4455-6677-8899-AABBCCDDEEFF uuid=00112233-4455-6677-8899-AABBCCDDEEFF"},
      {"/var/lib/dbus/machine-id", {"/sys/class/dmi/id/product_uuid", "/etc/machine-id"},
       WmiQueryKind::SystemUuid, L"Win32_ComputerSystemProduct", "n=0 uuid="},
      {"/sys/block", {}, WmiQueryKind::DiskSerial, L"Win32_DiskDrive", "n=0"},
      {"/sys/block/sda/removable", {}, WmiQueryKind::DiskSerial, L"Win32_DiskDrive", "n=1 ES1R"},
      {"/sys/block/sda/device/serial", {}, WmiQueryKind::DiskSerial, L"Win32_DiskDrive", "n=0"},
      {"/sys/block/sda/device/model", {}, WmiQueryKind::DiskSerial, L"Win32_DiskDrive", "n=1 ES1R"},
      {"/sys/class/dmi/id/board_serial", {}, WmiQueryKind::BaseBoardSerial, L"Win32_BaseBoard", "n=0"},
      {"/sys/class/dmi/id/board_name", {}, WmiQueryKind::BaseBoardProduct, L"Win32_BaseBoard", "n=0"},
      {"/sys/devices/system/cpu", {}, WmiQueryKind::ProcessorId, L"Win32_Processor", "n=1 " + processorId},
      {"/sys/devices/system/cpu/cpu0/topology/physical_package_id", {}, WmiQueryKind::ProcessorId,
       L"Win32_Processor", "n=1 " + processorId},
      // A link with no device behind it is a software adapter, which the row leaves out.
      {"/sys/class/net/nuxo-eth0/device", {}, WmiQueryKind::NetworkAdapterMac, L"Win32_NetworkAdapter",
       "n=0"},
      {pci + "/subsystem", {}, WmiQueryKind::NetworkAdapterMac, L"Win32_NetworkAdapter", "n=1 001A2B3C4D5E"},
      {pci + "/vendor", {}, WmiQueryKind::NetworkAdapterMac, L"Win32_NetworkAdapter", "n=1 001A2B3C4D5E"},
  };
  struct Failure {
    const char* what;
    int error;
    const char* query;  // what ExecQuery answers; null: it succeeds
  };
  const Failure failures[] = {
      {"absent", ENOENT, nullptr},          {"absent above", ENOTDIR, nullptr},
      {"denied", EACCES, nullptr},          {"not permitted", EPERM, nullptr},
      {"no such device", ENODEV, nullptr},  {"not supported", EOPNOTSUPP, nullptr},
      {"EMFILE", EMFILE, "error 0x80070004"}, {"ENFILE", ENFILE, "error 0x80070004"},
      {"EIO", EIO, "error 0x80041004"},     {"ENOMEM", ENOMEM, "error 0x80041006"},
  };
  for (const Source& source : sources) {
    for (const Failure& failure : failures) {
      const bool uuid = source.kind == WmiQueryKind::SystemUuid;
      const Isolated run = runIsolated(layEverySource, [&] {
        std::vector<standin::seams::ReadFault> faults;
        for (const std::string& path : source.absent) faults.push_back({path, ENOENT});
        faults.push_back({source.path, failure.error});
        standin::seams::setReadFaults(faults);
        standin::seams::setNetLinkSource([](bool* ok) {
          *ok = true;
          return std::vector<NetLink>{netLink(2, "nuxo-eth0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})};
        });
        std::string answer = rowEntries(source.kind);
        if (uuid) answer += " uuid=" + wideToUtf8(getSystemUuid());
        const std::string objects = listObjects(L"SELECT * FROM " + std::wstring(source.wmiClass), {L"Name"});
        if (objects.compare(0, 5, "error") == 0) answer += " | " + objects;
        return answer;
      });
      NUXO_REQUIRE_MOUNT_NAMESPACE(run);
      const std::string expected =
          failure.query == nullptr ? source.withoutIt
                                   : std::string(uuid ? "n=-3 uuid=11111 | " : "n=-3 | ") + failure.query;
      EXPECT_EQ(run.output, expected) << source.path << ", " << failure.what;
    }
  }
}

// ---- every class, as this machine has it --------------------------------------

TEST(Providers, EveryClassAnswersOnThisMachine) {
  for (const wchar_t* wmiClass : {L"Win32_ComputerSystemProduct", L"Win32_NetworkAdapter",
                                  L"Win32_DiskDrive", L"Win32_BaseBoard", L"Win32_Processor"}) {
    const std::string objects = listObjects(std::wstring(L"SELECT * FROM ") + wmiClass, {L"Name"});
    EXPECT_EQ(objects.find("error"), std::string::npos) << wideToUtf8(wmiClass) << ": " << objects;
  }
  EXPECT_EQ(listObjects(L"SELECT * FROM Win32_Nothing", {L"Name"}), "error 0x80041010");
}

}  // namespace
}  // namespace nuxo
