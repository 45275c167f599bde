// What the notification-area icon shows for each state of the driver: the tooltip's words and
// the picture, paused or not, with the NUM latch or not.
#include <gtest/gtest.h>

#include "app/tray_look.hpp"

namespace plectrel {
namespace {

// One row of the table: the status and typing state go in, the tooltip and picture are what must
// come out. The expected latch has no field, since it is compared with the status itself.
struct LookCase {
  TrayStatus status;
  TypingState typing;
  std::string tooltip;
  TrayPicture picture;
};

// A pause wins over the link for the picture, while the tooltip still names the link: COM1
// connected turns from Connected to Paused. Silent and Lost share one picture, so only their words
// differ.
TEST(TrayLook, TheTooltipAndPictureFollowTheLinkTheLatchAndThePause) {
  const LookCase cases[] = {
      {{LinkState::Searching, "", false},
       TypingState::Typing,
       "Plectrel: searching for the keyboard",
       TrayPicture::Searching},
      {{LinkState::Connected, "COM1", false},
       TypingState::Typing,
       "Plectrel: connected on COM1",
       TrayPicture::Connected},
      {{LinkState::Connected, "COM12", true},
       TypingState::Typing,
       "Plectrel: connected on COM12, NUM on",
       TrayPicture::Connected},
      {{LinkState::Silent, "COM1", false},
       TypingState::Typing,
       "Plectrel: COM1 went silent",
       TrayPicture::Silent},
      {{LinkState::Lost, "COM2", true},
       TypingState::Typing,
       "Plectrel: COM2 lost, waiting for it, NUM on",
       TrayPicture::Silent},
      {{LinkState::Connected, "COM1", false},
       TypingState::Paused,
       "Plectrel: paused, connected on COM1",
       TrayPicture::Paused},
      {{LinkState::Searching, "", true},
       TypingState::Paused,
       "Plectrel: paused, searching for the keyboard, NUM on",
       TrayPicture::Paused},
  };
  for (const LookCase& c : cases) {
    const TrayLook look = tray_look(c.status, c.typing);
    EXPECT_EQ(look.tooltip, c.tooltip);
    EXPECT_EQ(look.picture, c.picture) << c.tooltip;
    // The latch must come through even where the picture hides it, as in the paused row with NUM
    // on.
    EXPECT_EQ(look.num_latch, c.status.num_latch) << c.tooltip;
    // A Windows notification icon's tip holds 128 characters including the terminating null.
    EXPECT_LE(look.tooltip.size(), 127u);
  }
}

}  // namespace
}  // namespace plectrel
