#!/usr/bin/env python3
"""Writes deterministic ECDSA test vectors for secp256k1 with SHA-256 (RFC 6979 nonces).

An independent oracle for the C++ signer: curve arithmetic, the RFC 6979 nonce (section 3.2,
HMAC-SHA-256, no additional data) and low-s normalisation are written here from the
standards with the Python standard library only.

Each vector signs the SHA-256 of a message, the way an invoice hash is signed: the message is
the decoded invoice-hash bytes. Output lines (tab-separated; a message "-" marks a raw digest
with no message):
    private key (hex, 32 bytes)  message (base64)  digest (hex)  public point (hex, 04||X||Y)  signature (DER, hex)

Usage: gen_rfc6979_vectors.py > tests/fixtures/crypto/rfc6979_secp256k1_sha256.tsv
"""
import base64
import hashlib
import hmac

P = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F
N = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
G = (0x79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798,
     0x483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8)


def point_add(a, b):
    if a is None:
        return b
    if b is None:
        return a
    (x1, y1), (x2, y2) = a, b
    if x1 == x2 and (y1 + y2) % P == 0:
        return None
    if a == b:
        lam = 3 * x1 * x1 * pow(2 * y1, -1, P) % P
    else:
        lam = (y2 - y1) * pow(x2 - x1, -1, P) % P
    x3 = (lam * lam - x1 - x2) % P
    return (x3, (lam * (x1 - x3) - y1) % P)


def scalar_mult(k, pt):
    acc = None
    while k:
        if k & 1:
            acc = point_add(acc, pt)
        pt = point_add(pt, pt)
        k >>= 1
    return acc


def int2octets(x):
    return x.to_bytes(32, "big")


def bits2int(b):
    # qlen = hlen = 256: no shift needed.
    return int.from_bytes(b, "big")


def bits2octets(b):
    return int2octets(bits2int(b) % N)


def rfc6979_nonce(d, h1):
    v = b"\x01" * 32
    k = b"\x00" * 32
    k = hmac.new(k, v + b"\x00" + int2octets(d) + bits2octets(h1), hashlib.sha256).digest()
    v = hmac.new(k, v, hashlib.sha256).digest()
    k = hmac.new(k, v + b"\x01" + int2octets(d) + bits2octets(h1), hashlib.sha256).digest()
    v = hmac.new(k, v, hashlib.sha256).digest()
    while True:
        v = hmac.new(k, v, hashlib.sha256).digest()
        cand = bits2int(v)
        if 1 <= cand < N:
            return cand
        k = hmac.new(k, v + b"\x00", hashlib.sha256).digest()
        v = hmac.new(k, v, hashlib.sha256).digest()


def der_int(x):
    b = x.to_bytes((x.bit_length() + 7) // 8 or 1, "big")
    if b[0] & 0x80:
        b = b"\x00" + b
    return b"\x02" + bytes([len(b)]) + b


def sign(d, digest):
    e = bits2int(digest) % N
    while True:
        k = rfc6979_nonce(d, digest)
        r = scalar_mult(k, G)[0] % N
        s = pow(k, -1, N) * (e + r * d) % N
        if r and s:
            break
        raise RuntimeError("zero r or s")  # never for these inputs
    if s > N // 2:
        s = N - s
    body = der_int(r) + der_int(s)
    return b"\x30" + bytes([len(body)]) + body


def main():
    keys = [1, 2, 3, N - 1, N - 2, N // 2, N // 2 + 1, 0xC9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721]
    for i in range(len(keys), 20):
        keys.append(int.from_bytes(hashlib.sha256(b"zerqana key %d" % i).digest(), "big") % (N - 1) + 1)
    messages = [b"", b"sample", b"test", b"\x00" * 32, b"\xff" * 32]
    for i in range(10):
        messages.append(hashlib.sha256(b"zerqana invoice %d" % i).digest())
    out = []
    for i, d in enumerate(keys):
        for j in range(3):
            msg = messages[(i * 3 + j) % len(messages)]
            digest = hashlib.sha256(msg).digest()
            q = scalar_mult(d, G)
            pub = b"\x04" + q[0].to_bytes(32, "big") + q[1].to_bytes(32, "big")
            out.append("\t".join([int2octets(d).hex(), base64.b64encode(msg).decode(), digest.hex(),
                                  pub.hex(), sign(d, digest).hex()]))
    # Raw digests at and above the group order check the reduction of e modulo n; they have no
    # message, written "-".
    for d, digest in [(keys[7], b"\xff" * 32), (keys[8], N.to_bytes(32, "big")), (keys[9], (N + 1).to_bytes(32, "big"))]:
        q = scalar_mult(d, G)
        pub = b"\x04" + q[0].to_bytes(32, "big") + q[1].to_bytes(32, "big")
        out.append("\t".join([int2octets(d).hex(), "-", digest.hex(), pub.hex(), sign(d, digest).hex()]))
    print("# RFC 6979 ECDSA secp256k1 SHA-256 vectors, low s; made by tools/gen_rfc6979_vectors.py")
    print("\n".join(out))


if __name__ == "__main__":
    main()
