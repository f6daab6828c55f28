#!/usr/bin/env python3
"""The file tree of the recovery benchmark images, from a fixed seed.

tree.py write ROOT   writes the tree into the folder ROOT;
tree.py checksums    prints "md5  relative/path" of every file, sorted by path,
                     so recovered files can be checked against the originals
                     without keeping 640 MiB of them around.
"""
import hashlib
import os
import random
import sys


def files():
    r = random.Random(2026)
    for f in range(10):
        for n in range(30):
            yield "Large %d/video clip %02d.bin" % (f, n), r.randbytes(2 << 20)
    for f in range(20):
        for n in range(100):
            yield "Small %d/photo number %03d.jpg" % (f, n), r.randbytes(20 << 10)


def main():
    if sys.argv[1] == "write":
        for path, data in files():
            target = os.path.join(sys.argv[2], path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as out:
                out.write(data)
    else:
        for path, data in sorted(files()):
            print("%s  %s" % (hashlib.md5(data).hexdigest(), path))


main()
