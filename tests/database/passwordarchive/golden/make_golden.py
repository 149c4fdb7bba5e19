#!/usr/bin/env python3
"""Writes archive_v1.hex: the bytes of a password archive file of data
version 1, built here from the file's rules alone (typed values, MD5 of the
Windows-1252 bytes, AES-128 on independent blocks with n bytes of value n as
padding), so the program's writer is checked against an outside reading."""
import datetime
import hashlib
import struct

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

PASSWORD = "Secret#Pass1"
KEY = bytes(range(16))  # 000102...0F
ODS = 12
SERVER = "WI-V3.0.11.33703 Firebird 3.0"
STORED = datetime.datetime(2026, 3, 4, 5, 6, 7, 250000)

lines = []


def put(data, comment):
    lines.append(" ".join("%02X" % b for b in data) + "  # " + comment)


def string(text, comment):
    raw = text.encode("ascii")
    assert len(raw) <= 255
    put(bytes([6, len(raw)]), "tag 6, %d bytes: %s" % (len(raw), comment))
    for i in range(0, len(raw), 16):
        put(raw[i:i + 16], repr(raw[i:i + 16].decode()))


def integer(value, comment):
    assert -128 <= value <= 127
    put(bytes([2]) + struct.pack("<b", value), "int %d: %s" % (value, comment))


pwd_hash = hashlib.md5(PASSWORD.encode("cp1252")).hexdigest().upper()
padder = padding.PKCS7(128).padder()
plain = padder.update(PASSWORD.encode("cp1252")) + padder.finalize()
enc = Cipher(algorithms.AES(KEY), modes.ECB()).encryptor()
cipher_hex = (enc.update(plain) + enc.finalize()).hex().upper()
delta = STORED - datetime.datetime(1899, 12, 30)
days = delta.days + (delta.seconds * 1000 + delta.microseconds // 1000) / 86400000.0

lines.append("# A password archive file, data version 1: password %r, key 00..0F," % PASSWORD)
lines.append("# ODS %d, stored %s. Written by make_golden.py." % (ODS, STORED.isoformat()))
string("STARTOFPWDFILE", "start marker")
integer(1, "data version")
integer(ODS, "ODS version")
string(SERVER, "server version")
string(pwd_hash, "MD5 of the password")
integer(0, "hash type MD5")
integer(len(PASSWORD), "password length")
string(cipher_hex, "the password's cipher text")
integer(0, "cipher Rijndael")
put(bytes([17]) + struct.pack("<d", days), "tag 17: %r days since 1899-12-30" % days)
string("ENDOFPWDFILE", "end marker")

with open("archive_v1.hex", "w") as f:
    f.write("\n".join(lines) + "\n")
