#!/usr/bin/python3
"""An independent writer of the encrypted settings format, for the tests:
Blowfish from pycryptodome in ECB mode, with the key block, the vector, the
CBC chaining and the final partial block rebuilt here.

usage: blowfish_reference.py PASSWORD_HEX PLAIN_FILE OUT_FILE
"""
import hashlib
import sys

from Cryptodome.Cipher import Blowfish


def encrypt(password: bytes, plain: bytes) -> bytes:
    key = hashlib.sha1(password).digest() + b"\xff" * 12
    block = Blowfish.new(key, Blowfish.MODE_ECB).encrypt
    vector = block(b"\x00" * 8)

    def cbc(data: bytes) -> bytes:
        chain, out = vector, bytearray()
        full = len(data) - len(data) % 8
        for at in range(0, full, 8):
            chain = block(bytes(a ^ b for a, b in zip(data[at:at + 8], chain)))
            out += chain
        if full < len(data):
            chain = block(chain)
            out += bytes(a ^ b for a, b in zip(data[full:], chain))
        return bytes(out)

    return cbc(key) + cbc(plain)


if __name__ == "__main__":
    password = bytes.fromhex(sys.argv[1])
    with open(sys.argv[2], "rb") as f:
        plain = f.read()
    with open(sys.argv[3], "wb") as f:
        f.write(encrypt(password, plain))
