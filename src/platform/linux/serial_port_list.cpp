#include "platform/linux/serial_port_list.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>

namespace plectrel {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute, or nothing where it is missing or unreadable.
std::optional<std::string> attribute(const fs::path& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  return line;
}

bool starts_with(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The kernel's names for the UART types it reports most (serial_core.h); others by number.
std::string uart_name(int type) {
  static const std::map<int, std::string> names = {
      {1, "8250"},   {2, "16450"},   {3, "16550"}, {4, "16550A"},   {5, "Cirrus"},
      {6, "16650"},  {7, "16650V2"}, {8, "16750"}, {9, "Startech"}, {10, "16C950"},
      {11, "16654"}, {12, "16850"},  {13, "RSA"},
  };
  const auto name = names.find(type);
  return name != names.end() ? name->second : "type " + std::to_string(type);
}

// A ttyS entry exists for every UART slot the kernel reserves; only those with a port type
// stand for a UART that is really there.
std::optional<std::string> describe_uart(const fs::path& entry) {
  const auto type = attribute(entry / "type");
  if (!type) return std::nullopt;
  int number = 0;
  try {
    number = std::stoi(*type);
  } catch (...) {
    return std::nullopt;
  }
  if (number <= 0) return std::nullopt;
  std::string text = uart_name(number) + " UART";
  if (auto port = attribute(entry / "port"); port && *port != "0x0") text += ", I/O " + *port;
  if (auto irq = attribute(entry / "irq"); irq && *irq != "0") text += ", IRQ " + *irq;
  return text;
}

// What a USB device says of itself, from the first folder above the tty that has a product
// name: "FTDI FT232R USB UART (0403:6001)".
std::string describe_usb(const fs::path& entry, const char* kind) {
  std::error_code error;
  fs::path device = fs::canonical(entry / "device", error);
  std::string text = kind;
  for (int level = 0; !error && level < 4 && device.has_parent_path(); ++level) {
    const auto product = attribute(device / "product");
    if (product) {
      const auto maker = attribute(device / "manufacturer");
      text += ": " + (maker ? *maker + " " : std::string()) + *product;
      const auto vendor = attribute(device / "idVendor");
      const auto model = attribute(device / "idProduct");
      if (vendor && model) text += " (" + *vendor + ":" + *model + ")";
      break;
    }
    device = device.parent_path();
  }
  return text;
}

std::optional<std::string> describe(const std::string& name, const fs::path& entry) {
  if (starts_with(name, "ttyS")) return describe_uart(entry);
  if (starts_with(name, "ttyUSB")) return describe_usb(entry, "USB serial adapter");
  if (starts_with(name, "ttyACM")) return describe_usb(entry, "USB modem or board");
  return std::nullopt;
}

// The stable names udev gives serial devices, by the device node each leads to.
std::map<std::string, std::vector<std::string>> stable_names(const fs::path& device_root) {
  std::map<std::string, std::vector<std::string>> names;
  std::error_code error;
  const fs::path folder = device_root / "serial" / "by-id";
  for (fs::directory_iterator link(folder, error), end; !error && link != end;
       link.increment(error)) {
    std::error_code unresolved;
    const fs::path target = fs::canonical(link->path(), unresolved);
    if (!unresolved) names[target.filename().string()].push_back(link->path().string());
  }
  for (auto& [node, links] : names) std::sort(links.begin(), links.end());
  return names;
}

}  // namespace

std::vector<PresentSerialPort> list_serial_ports(const SerialPortRoots& roots) {
  const fs::path device_root(roots.device_root);
  const auto links = stable_names(device_root);
  std::vector<PresentSerialPort> ports;
  std::error_code error;
  const fs::path classes = fs::path(roots.system_root) / "class" / "tty";
  for (fs::directory_iterator entry(classes, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const auto description = describe(name, entry->path());
    if (!description) continue;
    const fs::path node = device_root / name;
    std::error_code missing;
    if (!fs::exists(node, missing)) continue;  // the kernel knows it, but it has no device node
    PresentSerialPort port{node.string(), *description, {}};
    if (const auto found = links.find(name); found != links.end()) port.aliases = found->second;
    ports.push_back(std::move(port));
  }
  // ttyS2 before ttyS10: by the name's letters, then its number.
  const auto order = [](const PresentSerialPort& port) {
    const std::size_t digits = port.path.find_last_not_of("0123456789") + 1;
    return std::tuple(port.path.substr(0, digits), port.path.size(), port.path);
  };
  std::sort(ports.begin(), ports.end(),
            [&](const auto& a, const auto& b) { return order(a) < order(b); });
  return ports;
}

std::vector<PresentSerialPort> list_serial_ports() {
  return list_serial_ports(SerialPortRoots{});
}

}  // namespace plectrel
