#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: a few good profiles and a few broken ones.

With --near-limits FOLDER it writes instead the JSON seeds at and just past the cloud reader's
limits (size, nesting depth, flags per array, key count): tens of kilobytes each, so they are
made afresh for a fuzzing run rather than kept with the sources.
"""
import argparse
import json
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent

# The cloud reader's limits, as PlayerSaveFormat.h names them.
MAX_JSON_BYTES = 64 * 1024
MAX_JSON_DEPTH = 16
MAX_FLAG_COUNT = 1024
FLAG_MEMBERS = ["SkinsUnlocked", "ZombieSkinsUnlocked", "ActiveZombieSkins", "AbilitiesUnlocked", "AbilityUpgrades"]

# (name, binary type, primitive type): Primitive 0 / PrimitiveArray 7; Boolean 1, Int32 8, Single 11.
MEMBERS = [
    ("PlayerMoney", 0, 8), ("SkinsUnlocked", 7, 1), ("ActiveSkin", 0, 8), ("ZombieSkinsUnlocked", 7, 1),
    ("ActiveZombieSkins", 7, 1), ("AbilitiesUnlocked", 7, 1), ("AbilityUpgrades", 7, 1), ("ActiveAbility", 0, 8),
    ("BestTime", 0, 11), ("JoystickSize", 0, 11), ("PlayTimeSeconds", 0, 11), ("UsingJoystick", 0, 1),
    ("PlayMusic", 0, 1), ("PlaySound", 0, 1),
]

SAVE = {
    "PlayerMoney": 4200, "SkinsUnlocked": [i % 3 == 0 for i in range(18)], "ActiveSkin": 3,
    "ZombieSkinsUnlocked": [i % 2 == 1 for i in range(18)], "ActiveZombieSkins": [i == 4 for i in range(18)],
    "AbilitiesUnlocked": [True, False, True, False, False], "AbilityUpgrades": [i < 4 for i in range(15)],
    "ActiveAbility": 2, "BestTime": 95.5, "JoystickSize": 1.25, "PlayTimeSeconds": 7200.75,
    "UsingJoystick": False, "PlayMusic": True, "PlaySound": False,
}


def i32(v):
    return struct.pack("<i", v)


def string(s):
    data = s.encode()
    n, out = len(data), bytearray()
    while n >= 0x80:
        out.append(n & 0x7F | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out) + data


def header(root=1):
    return b"\x00" + i32(root) + i32(-1) + i32(1) + i32(0)


def library(lib_id, name):
    return b"\x0c" + i32(lib_id) + string(name)


def bool_array(obj_id, values):
    return b"\x0f" + i32(obj_id) + i32(len(values)) + b"\x01" + bytes(int(v) for v in values)


def primitive(ptype, value):
    return {8: lambda: i32(value), 11: lambda: struct.pack("<f", value), 1: lambda: bytes([int(value)])}[ptype]()


def class_record(save, members, array_value, name="PlayerSave", obj_id=1, lib_id=2):
    out = b"\x05" + i32(obj_id) + string(name) + i32(len(members))
    out += b"".join(string(m[0]) for m in members)
    out += bytes(m[1] for m in members) + bytes(m[2] for m in members) + i32(lib_id)
    for index, (member, binary, ptype) in enumerate(members):
        out += primitive(ptype, save[member]) if binary == 0 else array_value(index, member)
    return out


def plain(save=SAVE, members=MEMBERS, name="PlayerSave"):
    arrays = [m[0] for m in members if m[1] == 7]
    body = class_record(save, members, lambda i, m: b"\x09" + i32(3 + arrays.index(m)), name)
    tail = b"".join(bool_array(3 + k, save[m]) for k, m in enumerate(arrays))
    return header() + library(2, "Harrowdusk.Profile, Version=1.0.0.0") + body + tail + b"\x0b"


def arrays_first():
    members = MEMBERS[::-1]
    arrays = b"".join(bool_array(100 + i, SAVE[m[0]]) for i, m in enumerate(members) if m[1] == 7)
    body = class_record(SAVE, members, lambda i, m: b"\x09" + i32(100 + i), obj_id=9, lib_id=7)
    return header(9) + library(7, "Other") + arrays + body + b"\x0b"


def inline_and_nulls():
    values = {1: b"\x0a", 3: b"\x0d\x02", 5: bool_array(20, [True] * 100), 6: b"\x0e" + i32(1)}
    return header() + library(2, "L") + class_record(SAVE, MEMBERS, lambda i, m: values.get(i, b"")) + b"\x0b"


def write(folder, name, data):
    path = pathlib.Path(folder) / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())


def nested(depth):
    return '{"x":' + "[" * (depth - 1) + "]" * (depth - 1) + ',"PlayerMoney":1}'


def padded(size):
    record = compact(SAVE)
    return record + " " * (size - len(record))


def many_keys(limit):
    text, i = "{", 0
    while len(text) + 64 < limit:
        text += '"k%d":%d,' % (i, i % 2)
        i += 1
    return text + '"PlayerMoney":1}'


def compact(save):
    return json.dumps(save, separators=(",", ":"))


def near_limits(folder):
    at_cap = dict(SAVE, **{m: [False] * MAX_FLAG_COUNT for m in FLAG_MEMBERS})
    past_cap = dict(SAVE, SkinsUnlocked=[i % 3 == 0 for i in range(3 * MAX_FLAG_COUNT)])
    for name, text in [
        ("depth-at-limit.json", nested(MAX_JSON_DEPTH)), ("depth-past-limit.json", nested(MAX_JSON_DEPTH + 1)),
        ("depth-30000.json", nested(30000)), ("size-at-limit.json", padded(MAX_JSON_BYTES)),
        ("size-past-limit.json", padded(MAX_JSON_BYTES + 1)), ("keys-near-size-limit.json", many_keys(MAX_JSON_BYTES)),
        ("flags-at-cap.json", compact(at_cap)), ("flags-past-cap.json", compact(past_cap)),
    ]:
        write(folder, name, text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--near-limits", metavar="FOLDER", help="write the large JSON seeds to FOLDER instead")
    near = parser.parse_args().near_limits
    if near:
        near_limits(near)
        return
    good = plain()
    defaults = dict(SAVE, PlayerMoney=0, BestTime=0.0)
    wrong_type = [("PlayerMoney", 0, 11)] + MEMBERS[1:]
    for name, data in [
        ("good-plain.bin", good), ("good-defaults.bin", plain(defaults)), ("good-arrays-first.bin", arrays_first()),
        ("good-inline-and-nulls.bin", inline_and_nulls()),
        ("bad-truncated.bin", good[: len(good) // 2]), ("bad-class-name.bin", plain(name="PlayerSafe")),
        ("bad-member-type.bin", plain(members=wrong_type)), ("bad-record-type.bin", good[:-1] + b"\x06"),
    ]:
        write(HERE / "corpus" / "nrbf", name, data)
    for name, text in [
        ("good-compact.json", compact(SAVE)), ("good-empty.json", "{}"),
        ("good-lenient.json", '{\n  "PlaySound": true, "Extra": [1, {"x": null}],\n  "PlayerMoney": 7.0, "BestTime": 1e-45\n}'),
        ("bad-trailing-comma.json", '{"PlayerMoney":1,}'), ("bad-type.json", '{"SkinsUnlocked":[1,0]}'),
        ("bad-not-object.json", "[true,false]"), ("bad-range.json", '{"BestTime":1e39,"ActiveSkin":2147483648}'),
    ]:
        write(HERE / "corpus" / "json", name, text)


if __name__ == "__main__":
    main()
