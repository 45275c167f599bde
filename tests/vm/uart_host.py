#!/usr/bin/env python3
"""The keyboard on the host end of the VM's second UART (guest /dev/ttyS1).

Listens on a Unix socket that QEMU connects its serial chardev to, and plays the keyboard at
2400 baud (10 bits a byte: 4.17 ms): it streams one packet over and over, as the keyboard does
whatever its state, and takes its orders from the lines the guest writes on the same UART:
  STREAM <hex>   the packet to stream from now on (after the one being sent)
  ONCE <hex>     bytes sent once, between two packets, before the stream goes on
  QUIET          stop sending at once; the connection stays, so the guest hears only silence

usage: uart_host.py SOCKET
"""
import os
import select
import socket
import sys
import time

BYTE_TIME = 10 / 2400


def main():
    path = sys.argv[1]
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(1)
    server.settimeout(120)
    connection, _ = server.accept()
    connection.setblocking(False)
    streamed = None  # the packet sent over and over; None while quiet
    once = []  # byte strings to send between two packets
    sending = bytearray()  # what is left of the packet (or bytes) being sent
    received = b""
    due = time.monotonic()
    while True:
        busy = streamed is not None or once or sending
        wait = max(0.0, due - time.monotonic()) if busy else None
        readable, _, _ = select.select([connection], [], [], wait)
        if readable:
            data = connection.recv(4096)
            if not data:
                return
            received += data
            while b"\n" in received:
                line, received = received.split(b"\n", 1)
                words = line.strip(b"\r\x00 ").split()
                if not words:
                    continue
                if words[0] == b"STREAM" and len(words) == 2:
                    streamed = bytes.fromhex(words[1].decode())
                elif words[0] == b"ONCE" and len(words) == 2:
                    once.append(bytes.fromhex(words[1].decode()))
                elif words[0] == b"QUIET":
                    streamed, once, sending = None, [], bytearray()
            continue
        now = time.monotonic()
        if now < due:
            continue
        if not sending:
            if once:
                sending += once.pop(0)
            elif streamed is not None:
                sending += streamed
            else:
                continue
        try:
            connection.send(bytes(sending[:1]))
        except BlockingIOError:
            continue
        del sending[:1]
        # Paced as the line is, without bursts to catch up after a late wake-up.
        due = max(due + BYTE_TIME, now)


if __name__ == "__main__":
    main()
