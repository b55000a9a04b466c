// The WMI classes the stand-in answers, each read afresh from the running
// system by every query. Providers know nothing of WQL: they give every
// object of their class, and the query layer chooses among them.
//
//   Win32_ComputerSystemProduct  one object. UUID: the firmware's product
//                                UUID (/sys/class/dmi/id/product_uuid) in
//                                upper case; where the firmware gives none,
//                                the machine id (/var/lib/dbus/machine-id,
//                                else /etc/machine-id: 32 hexadecimal digits)
//                                as 8-4-4-4-12 upper-case hexadecimal, which
//                                is what Wine answers on such machines. With
//                                neither, no object.
//   Win32_NetworkAdapter         one object per link, in interface index order.
//                                MACAddress "00:1A:2B:3C:4D:5E" for a six-byte
//                                address, else null; PNPDeviceID as Windows
//                                names the bus device ("ROOT\NET\nnnn" for a
//                                software link). A link list the kernel will
//                                not give fails the class.
//   Win32_DiskDrive              the fixed disks of /sys/block (not loop, ram,
//                                zram or removable devices), by name.
//                                SerialNumber from the device's serial
//                                attribute or its SCSI serial-number page;
//                                MediaType "Fixed hard disk media".
//   Win32_BaseBoard              one object. SerialNumber, Product and
//                                Manufacturer from /sys/class/dmi/id.
//   Win32_Processor              one object per physical package. ProcessorId
//                                as Windows makes it: CPUID leaf 1, EDX then
//                                EAX, 16 upper-case hexadecimal digits.
//
// A property with no source, or an empty one, is null; a source that does
// not exist or that the process may not read counts as none. A source that
// is there and cannot be read (out of descriptors or memory, an I/O error)
// fails the whole class, and with it the query (source_reads.h).
#ifndef NUXO_PLATFORM_LINUX_WMI_PROVIDERS_H_
#define NUXO_PLATFORM_LINUX_WMI_PROVIDERS_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/types.h"

namespace nuxo {
namespace standin {

using WmiValue = std::optional<std::wstring>;
using WmiRow = std::vector<WmiValue>;  // one value per column, in column order

struct WmiClass {
  std::wstring name;
  std::vector<std::wstring> columns;
  // Reads every object of the class: S_OK, or the failure that ExecQuery
  // answers, with no row, for a source that cannot be read:
  // HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES) out of descriptors,
  // WBEM_E_OUT_OF_MEMORY out of memory, else WBEM_E_PROVIDER_FAILURE.
  std::function<HRESULT(std::vector<WmiRow>* rows)> fill;
};

// The class of that name (without regard to ASCII case), made afresh, or
// nothing when the stand-in answers no such class.
std::optional<WmiClass> findWmiClass(const std::wstring& name);

// The column of that name in the class (without regard to ASCII case), or -1.
int findWmiColumn(const WmiClass& wmiClass, const std::wstring& name);

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_WMI_PROVIDERS_H_
