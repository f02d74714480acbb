#!/usr/bin/env python3
"""Writes the seed corpus of the receive fuzz target: python3 make_corpus.py corpus/"""
import struct
import sys
from pathlib import Path


def datagram(frame, expected, n, version=2, position=7, ptype=1, mode=1, ts=123456789):
    header = struct.pack(">HHIQHHHH", ptype, version, frame, ts, position, expected, n, mode)
    floats = 6 if version != 1 else 5
    body = b"".join(struct.pack(">" + "f" * floats, *[float(i + k) for k in range(floats)]) for i in range(n))
    return header + body


def seq(*datagrams):
    return b"".join(struct.pack(">H", len(d)) + d for d in datagrams)


seeds = {
    "one_frame_three_parts": seq(datagram(5, 150, 60), datagram(5, 150, 60), datagram(5, 150, 30)),
    "interleaved": seq(datagram(5, 20, 10), datagram(6, 20, 10), datagram(5, 20, 10), datagram(6, 20, 10)),
    "third_frame": seq(datagram(5, 20, 10), datagram(6, 20, 10), datagram(7, 20, 10), datagram(4, 20, 10)),
    "overflow": seq(datagram(0xFFFFFFF0, 20, 10), datagram(3, 20, 10)),
    "two_radars": seq(datagram(1, 5, 5, position=1), datagram(1, 5, 5, position=2), datagram(1, 5, 5, position=3)),
    "version1": seq(datagram(1, 73, 73, version=1)),
    "version0": seq(datagram(1, 3, 3, version=0)),
    "too_many_points": seq(datagram(2, 10, 8), datagram(2, 10, 3)),
    "truncated": seq(datagram(1, 5, 5)[:-1]),
    "mode_request": seq(struct.pack(">HHHH", 2, 1, 0, 2)),
    "version3": seq(datagram(1, 5, 5, version=3)),
    "unknown_position": seq(datagram(1, 5, 5, position=0xFFFF)),
    "short": seq(b"\x00\x01\x00"),
}

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (out / name).write_bytes(data)
