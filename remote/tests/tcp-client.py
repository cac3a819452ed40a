#!/usr/bin/env python3
"""The app's side of the TCP transport: two connections to 127.0.0.1:9004 exchange framed OSC
packets with the server. Every frame read is checked: magic 0xf2b49e2c and the packet's length,
both little-endian. Prints one line per message received ("<connection> <address> <args>") and
exits 0 when every expected message arrived, 1 otherwise."""

import socket
import struct
import sys

MAGIC = 0xF2B49E2C


def pad(data):
    return data + b"\0" * (4 - len(data) % 4)


def message(address, *args):
    tags, body = ",", b""
    for arg in args:
        if isinstance(arg, int):
            tags, body = tags + "i", body + struct.pack(">i", arg)
        elif isinstance(arg, float):
            tags, body = tags + "f", body + struct.pack(">f", arg)
        else:
            tags, body = tags + "s", body + pad(arg.encode())
    return pad(address.encode()) + pad(tags.encode()) + body


def frame(packet):
    return struct.pack("<II", MAGIC, len(packet)) + packet


def read_exactly(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise EOFError("connection closed")
        data += chunk
    return data


def read_string(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode(), (end + 4) & ~3


def read_message(conn):
    magic, length = struct.unpack("<II", read_exactly(conn, 8))
    if magic != MAGIC:
        raise ValueError("bad magic %x" % magic)
    data = read_exactly(conn, length)
    address, at = read_string(data, 0)
    tags, at = read_string(data, at)
    args = []
    for tag in tags[1:]:
        if tag == "i":
            args.append(str(struct.unpack(">i", data[at:at + 4])[0]))
            at += 4
        elif tag == "f":
            args.append("%g" % struct.unpack(">f", data[at:at + 4])[0])
            at += 4
        elif tag == "s":
            text, at = read_string(data, at)
            args.append(text)
    if at != length:
        raise ValueError("length %d does not match the packet's %d bytes" % (length, at))
    return " ".join([address] + args)


def expect(conn, name, wanted):
    while True:
        received = read_message(conn)
        print(name, received, flush=True)
        if received == wanted:
            return


def main():
    first = socket.create_connection(("127.0.0.1", 9004), timeout=10)
    second = socket.create_connection(("127.0.0.1", 9004), timeout=10)
    bundle = pad(b"#bundle") + struct.pack(">Q", 1) + struct.pack(">I", 16) + message("/ping", "lost")
    first.sendall(frame(bundle))
    # Two packets in one write, the second split from its header.
    both = frame(message("/neededCommands", "deck.Step")) + frame(message("/ping", "abc"))
    first.sendall(both[:13])
    first.sendall(both[13:])
    expect(first, "first", "/pong abc")
    expect(second, "second", "/pong abc")
    # The app's own step: the change that follows reaches both connections.
    first.sendall(frame(message("/deck.Step", 5, "delta=2")))
    expect(first, "first", "/deck.Step 2")
    expect(second, "second", "/deck.Step 2")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, EOFError, ValueError) as error:
        print("tcp-client:", error, flush=True)
        sys.exit(1)
