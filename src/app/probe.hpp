#pragma once
// The probe read that tells the device apart from whatever else sits on a serial port: 20 bytes
// read in one go must look like the device's packet stream. Pure rules, shared by every OS.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/serial_port.hpp"

namespace plectrel {

inline constexpr std::size_t kProbeSize = 20;

inline constexpr std::chrono::milliseconds kProbeTimeout = kProbeTimePerByte * kProbeSize;

// The probe start: the first of bytes 0-4 that can begin a packet (bit 7 clear). Earlier bytes
// are the tail of a packet the device was sending when the port was opened.
std::optional<std::size_t> find_probe_start(std::span<const std::uint8_t> probe);

enum class ProbeVerdict {
  Passed,
  NoStartByte,     // none of the first five bytes can begin a packet
  ByteOutOfPlace,  // a byte after the start breaks the framing rules at its position
};

// From the probe start to the last byte, every byte must fit its position in a packet; a partial
// packet at the end is checked as far as it goes.
ProbeVerdict judge_probe(std::span<const std::uint8_t> probe);

}  // namespace plectrel
