#!/usr/bin/env python3
"""Writes the seed corpus of the rangeswitch request fuzz target: python3 make_corpus.py corpus/

Each seed is the restart's exit status byte (0 succeeds, 1 fails), then datagrams as a length byte and
their bytes: a request is type 2, version, echo value and mode, each 16 bits big-endian."""
import struct
import sys
from pathlib import Path


def request(mode, version=1, echo=0x1234, kind=2):
    return struct.pack(">HHHH", kind, version, echo, mode)


def seed(restart_fails, *datagrams):
    return bytes([restart_fails]) + b"".join(bytes([len(d)]) + d for d in datagrams)


seeds = {
    "switch_to_medium": seed(0, request(1)),
    "same_mode_twice": seed(0, request(2, echo=1), request(2, echo=2)),
    "failed_restart_then_again": seed(1, request(2, echo=1), request(2, echo=2), request(0, echo=3)),
    "missing_and_unknown_modes": seed(0, request(3), request(4), request(0xFFFF)),
    "version_2": seed(0, request(1, version=2)),
    "short_and_long_datagrams": seed(0, request(1)[:6], request(1) + b"\x99", b""),
    "other_packet_types": seed(0, request(1, kind=1), request(1, kind=3)),
}
out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (out / name).write_bytes(data)
