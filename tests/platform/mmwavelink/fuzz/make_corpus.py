#!/usr/bin/env python3
"""Writes the seed corpus of the chip link reader fuzz target: python3 make_corpus.py corpus/

Each seed is an operation byte (0 interrupt, 1 get profile, 2 get calibration data) followed by the
chip's messages it reads, framed as the library's transport with CRC type 0 (CRC-16/CCITT-FALSE)."""
import struct
import sys
from pathlib import Path

GET_PROFILE = 354
GET_CALIBRATION = 291
REPLY, EVENT = 2, 3


def crc16(data):
    reg = 0xFFFF
    for byte in data:
        for bit in range(7, -1, -1):
            top = (reg >> 15) & 1
            reg = (reg << 1) & 0xFFFF
            if top != (byte >> bit) & 1:
                reg ^= 0x1021
    return reg


def message(msg_id, cls, payload=b"", status=0, sub_block=0, seq=0, chunk=0, chunks=1, record=None, bad_crc=False):
    record = len(payload) if record is None else record
    header = struct.pack("<HHBBhHBBH", msg_id | (cls << 12), len(payload), 0, seq << 4, status, sub_block, chunk,
                         chunks, record)
    total = sum(struct.unpack("<7H", header))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    header += struct.pack("<H", ~total & 0xFFFF)
    body = payload + (b"\0" if len(payload) % 2 else b"")
    crc = crc16(header + body) ^ (0xFFFF if bad_crc else 0)
    return struct.pack("<HH", 0x5678, 0x8765) + header + body + struct.pack("<H", crc)


mss_power_up = message(0x280, EVENT, struct.pack("<5I", 1200, 1, 0, 0x3FF, 0), sub_block=0)
profile = struct.pack("<HBB6IhhHHBBHHH", 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 256, 10, 1, 1, 0, 158, 0)
calibration = bytes(range(256)) * 2 + bytes(172)

seeds = {
    "mss_power_up": b"\0" + mss_power_up,
    "event_without_payload": b"\0" + message(0x280, EVENT, sub_block=0),
    "event_with_bad_crc": b"\0" + message(0x80, EVENT, struct.pack("<I", 0), sub_block=4, bad_crc=True),
    "monitoring_report": b"\0" + message(0x80, EVENT, bytes(72), sub_block=12),
    "link_error": b"\0" + message(0x380, EVENT, struct.pack("<i", -17)),
    "profile_reply": b"\1" + message(GET_PROFILE, REPLY, profile),
    "event_then_reply": b"\1" + mss_power_up + message(GET_PROFILE, REPLY, profile),
    "error_reply": b"\1" + message(GET_PROFILE, REPLY, status=30, record=44),
    "calibration_in_three_chunks": b"\2" + b"".join(
        message(GET_CALIBRATION, REPLY, calibration[k * 256:(k + 1) * 256], seq=k, chunk=k, chunks=3, record=684)
        for k in range(3)),
}

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (out / name).write_bytes(data)
