#!/usr/bin/env python3
"""Known answers for the string cipher, computed independently of the C++ code.

Key derivation of the 40-bit RC4 session key: the first 5 bytes of SHA-1(password as UTF-8), followed by the
11 salt bytes, give the 16-byte RC4 key. RC4 below is the textbook key schedule and output generator.
Run once; the printed hex is pasted into tests/util/tst_crypto.cpp.
"""
import hashlib


def rc4(key: bytes, data: bytes) -> bytes:
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


CASES = [
    ("Geheim", bytes(range(1, 12)), "Hallo Welt"),
    ("pässwort", bytes([0xFF, 0x00, 0x80, 0x7F, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70]), "Grüße 1,2,3,"),
    ("", bytes(11), "x"),
]

# A stored password form: "Ab" under the routine key 2309 and the built-in internal password.
STORED_PASSWORD, STORED_KEY, STORED_SALT = "Ab", 2309, bytes(range(21, 32))


def scrambled(password: str, routine_key: int) -> str:
    return "".join(f"{i * ord(c) * routine_key}," for i, c in enumerate(password, start=1))


if __name__ == "__main__":
    for password, salt, text in CASES:
        key = hashlib.sha1(password.encode("utf-8")).digest()[:5] + salt
        print(f"password={password!r} salt={salt.hex()} text={text!r} cipher={rc4(key, text.encode('utf-8')).hex()}")
    text = scrambled(STORED_PASSWORD, STORED_KEY)
    key = hashlib.sha1(b"QvSafeStore48611").digest()[:5] + STORED_SALT
    stored = STORED_SALT + b"\0" + bytes([250, 102, 12]) + rc4(key, text.encode("ascii"))
    print(f"stored form of {STORED_PASSWORD!r} (key {STORED_KEY}, text {text!r}): {stored.hex()}")
