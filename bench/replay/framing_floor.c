/* The floor for a replay: reads the device's bytes from standard input in large blocks, frames
 * packets as the driver does (a byte with bit 7 clear starts a packet; one with bit 7 set goes on
 * the packet being framed, or is dropped while none is), and
 * prints a line for each chord let go of ("chord 0x0004", as the trace says it), through
 * stdio's buffer. Nothing else: no keymap, no repeat, no mouse mode, no key events.
 *
 *   plectrel_framing_floor < RECORDING > LINES
 */
#include <stdio.h>
#include <unistd.h>

int main(void) {
  static unsigned char block[1 << 16];
  static char out_buffer[1 << 16];
  unsigned char packet[5];
  int position = 0;
  int previous = 0;
  setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  for (;;) {
    const ssize_t got = read(0, block, sizeof block);
    if (got < 0) {
      perror("read");
      return 1;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const unsigned char byte = block[i];
      if ((byte & 0x80) == 0) {
        position = 0; /* a packet starts here: a partial one before it is dropped */
      } else if (position == 0) {
        continue;
      }
      packet[position++] = byte;
      if (position < 5) continue;
      position = 0;
      const int code = (packet[0] & 0x7F) | ((packet[1] & 0x3F) << 7);
      if (code == 0 && previous != 0) printf("chord 0x%04x\n", previous);
      previous = code;
    }
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
