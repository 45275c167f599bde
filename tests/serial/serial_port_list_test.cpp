// The serial ports present, from a sysfs and /dev tree made for the test: which tty entries are
// ports, what is said of each, their stable names; how the "not detected" report names the
// ports it did not try; and --list-ports through the real executable.
#include "platform/linux/serial_port_list.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/port_listing.hpp"
#include "support/driver.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

namespace fs = std::filesystem;

// A machine with two UARTs (one without a device node), an empty UART slot, a virtual console,
// an FTDI adapter with its udev link and an Arduino board.
class PortTree : public ::testing::Test {
 protected:
  void SetUp() override {
    uart("ttyS0", "4", "0x3F8", "4");
    uart("ttyS10", "10", "0x0", "0");
    uart("ttyS1", "0", "0x2F8", "3");  // a slot the kernel reserves, no UART behind it
    uart("ttyS2", "4", "0x3E8", "4");
    fs::remove(dev_ / "ttyS2");  // known to the kernel, without a device node
    fs::create_directories(sys_ / "class/tty/tty0");
    node("tty0");
    usb("ttyUSB0", "1-1", "FTDI", "FT232R USB UART", "0403", "6001", "ttyUSB0");
    usb("ttyACM0", "1-2", "Arduino (www.arduino.cc)", "Uno", "2341", "0043", "");
    fs::create_directories(dev_ / "serial/by-id");
    fs::create_directory_symlink("../../ttyUSB0", dev_ / "serial/by-id/usb-FTDI_FT232R-if00-port0");
  }

  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
  }

  void node(const std::string& name) { write(dev_ / name, ""); }

  void uart(const std::string& name, const char* type, const char* port, const char* irq) {
    const fs::path entry = sys_ / "class/tty" / name;
    write(entry / "type", type);
    write(entry / "port", port);
    write(entry / "irq", irq);
    fs::create_directory_symlink("../../../devices/platform/serial8250", entry / "device");
    node(name);
  }

  // A tty of a USB device, as sysfs lays it out: the tty's "device" leads to the port or the
  // interface, the device with its names sits above.
  void usb(const std::string& name, const std::string& device, const char* maker,
           const char* product, const char* vendor, const char* model, const std::string& port) {
    const fs::path usb_device = sys_ / "devices/usb1" / device;
    write(usb_device / "manufacturer", maker);
    write(usb_device / "product", product);
    write(usb_device / "idVendor", vendor);
    write(usb_device / "idProduct", model);
    fs::path parent = usb_device / (device + ":1.0");
    if (!port.empty()) parent /= port;
    fs::create_directories(parent);
    const fs::path entry = sys_ / "class/tty" / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(fs::relative(parent, entry), entry / "device");
    node(name);
  }

  testing::TempDir dir_;
  const fs::path sys_ = dir_.file("sys");
  const fs::path dev_ = dir_.file("dev");
};

TEST_F(PortTree, ListsThePortsThatArePresentWithWhatIsKnownOfThem) {
  const auto ports = list_serial_ports(SerialPortRoots{sys_.string(), dev_.string()});
  std::ostringstream shown;
  print_serial_ports(ports, shown);
  const std::string dev = dev_.string();
  EXPECT_EQ(shown.str(),
            dev + "/ttyACM0  USB modem or board: Arduino (www.arduino.cc) Uno (2341:0043)\n" + dev +
                "/ttyS0  16550A UART, I/O 0x3F8, IRQ 4\n" + dev + "/ttyS10  16C950 UART\n" + dev +
                "/ttyUSB0  USB serial adapter: FTDI FT232R USB UART (0403:6001)\n"
                "  also " +
                dev + "/serial/by-id/usb-FTDI_FT232R-if00-port0\n");
}

TEST_F(PortTree, FindsNothingWhereThereIsNoTree) {
  EXPECT_TRUE(list_serial_ports(SerialPortRoots{dir_.file("no-sys"), dir_.file("no-dev")}).empty());
}

TEST(PortsNotTried, AreNamedAfterTheFailuresWithHowToUseOne) {
  const std::vector<PresentSerialPort> present = {
      {"/dev/ttyS0", "16550A UART, I/O 0x3F8, IRQ 4", {}},
      {"/dev/ttyS1", "16550A UART, I/O 0x2F8, IRQ 3", {}},
      {"/dev/ttyUSB0",
       "USB serial adapter: FTDI FT232R USB UART (0403:6001)",
       {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"}},
      {"/dev/ttyUSB1", "USB serial adapter", {"/dev/serial/by-id/usb-other"}},
  };
  std::ostringstream report;
  // ttyUSB1 was tried by its stable name.
  report_ports_not_tried(present, {"/dev/ttyS0", "/dev/serial/by-id/usb-other"}, report);
  EXPECT_EQ(report.str(),
            "Serial ports present but not tried:\n"
            "  /dev/ttyS1  16550A UART, I/O 0x2F8, IRQ 3\n"
            "  /dev/ttyUSB0  USB serial adapter: FTDI FT232R USB UART (0403:6001)\n"
            "    also /dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n"
            "To use one, name it with --port, as in: plectrel --port /dev/ttyS1\n");

  std::ostringstream nothing_left;
  report_ports_not_tried(present, {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyUSB1"},
                         nothing_left);
  EXPECT_EQ(nothing_left.str(), "");
}

TEST(PortsNotTried, SuggestTheStableNameOfAnAdapter) {
  std::ostringstream report;
  report_ports_not_tried({{"/dev/ttyUSB0", "", {"/dev/serial/by-id/usb-FTDI"}}}, {"/dev/ttyS0"},
                         report);
  EXPECT_EQ(report.str(),
            "Serial ports present but not tried:\n"
            "  /dev/ttyUSB0\n"
            "    also /dev/serial/by-id/usb-FTDI\n"
            "To use one, name it with --port, as in: plectrel --port /dev/serial/by-id/usb-FTDI\n");
}

// The executable lists what the system has: the same list, on standard output, status 0.
TEST(ListPorts, PrintsThePortsOfThisMachineAndStops) {
  const auto result = testing::run_driver({"--list-ports"});
  EXPECT_EQ(result.status, 0) << result.err;
  std::ostringstream expected;
  print_serial_ports(list_serial_ports(), expected);
  EXPECT_EQ(result.out, expected.str());
  EXPECT_EQ(result.err, expected.str().empty() ? "plectrel: no serial ports found\n" : "");
}

}  // namespace
}  // namespace plectrel
