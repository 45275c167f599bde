#pragma once
// The probe read that tells the device apart from whatever else sits on a serial port: 20 bytes
// read in one go must hold the device's packets. Pure rules, shared by every OS.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/serial_port.hpp"

namespace plectrel {

inline constexpr std::size_t kProbeSize = 20;

inline constexpr std::chrono::milliseconds kProbeTimeout = kProbeTimePerByte * kProbeSize;

// The probe is framed as the link frames every later byte (recognizer/packet_framer): bytes
// before the first packet start are the tail of a packet the device was sending when the port
// was opened, and noise (a stray byte at open, a byte lost or garbled on the line) drops only the
// packets it touches. The port is the device when at least this many well-formed packets were
// framed: four fit in a probe, three wherever the stream starts, and a single stray byte spoils
// at most two of them; bytes of another kind of sender (text, which never sets bit 7; a line
// stuck high, which never clears it; noise) hardly ever frame two.
inline constexpr int kProbeWellFormedPackets = 2;

enum class ProbeVerdict {
  Passed,
  TooFewPackets,  // fewer than kProbeWellFormedPackets well-formed packets could be framed
};

// Well-formed: framed, and every byte fits its position (byte 4 is 0x80 to 0x8F).
int count_well_formed_packets(std::span<const std::uint8_t> probe);

ProbeVerdict judge_probe(std::span<const std::uint8_t> probe);

}  // namespace plectrel
