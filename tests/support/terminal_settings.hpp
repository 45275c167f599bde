#pragma once
// A terminal's settings as the tests set and compare them: the driver must leave a port as it
// found it.
#include <gtest/gtest.h>
#include <termios.h>

namespace plectrel::testing {

// What the terminal does with the bytes that arrive before the driver sets it up: edit lines,
// echo and strip them as a terminal program would, or pass them on untouched.
enum class Arriving { Edited, Untouched };

// Settings as another program might have left them, as unlike the device's as can be: 9600
// baud, 7 data bits with even parity, output translation, odd VMIN and VTIME; and the input
// handling `arriving` asks for.
inline termios settings_of_another_program(int descriptor, Arriving arriving = Arriving::Edited) {
  termios settings{};
  EXPECT_EQ(tcgetattr(descriptor, &settings), 0);
  settings.c_oflag = OPOST | ONLCR;
  settings.c_cflag = CS7 | PARENB | CREAD | HUPCL;
  if (arriving == Arriving::Edited) {
    settings.c_iflag = ICRNL | IXON | ISTRIP;
    settings.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  } else {
    settings.c_iflag = 0;
    settings.c_lflag = ECHOE | IEXTEN;
  }
  settings.c_cc[VMIN] = 3;
  settings.c_cc[VTIME] = 7;
  cfsetispeed(&settings, B9600);
  cfsetospeed(&settings, B9600);
  EXPECT_EQ(tcsetattr(descriptor, TCSANOW, &settings), 0);
  EXPECT_EQ(tcgetattr(descriptor, &settings), 0);
  return settings;
}

inline void expect_same_settings(const termios& expected, const termios& got) {
  EXPECT_EQ(got.c_iflag, expected.c_iflag);
  EXPECT_EQ(got.c_oflag, expected.c_oflag);
  EXPECT_EQ(got.c_cflag, expected.c_cflag);
  EXPECT_EQ(got.c_lflag, expected.c_lflag);
  EXPECT_EQ(cfgetispeed(&got), cfgetispeed(&expected));
  EXPECT_EQ(cfgetospeed(&got), cfgetospeed(&expected));
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(got.c_cc[i], expected.c_cc[i]) << "c_cc[" << i << "]";
}

inline termios current_settings(int descriptor) {
  termios settings{};
  EXPECT_EQ(tcgetattr(descriptor, &settings), 0);
  return settings;
}

}  // namespace plectrel::testing
