#!/usr/bin/env python3
"""Flips bytes of an image at random inside the given ranges.

usage: flip_bytes.py IMAGE SEED COUNT START:END [START:END ...]
The same seed gives the same damage, so a failing variant can be made again.
"""
import random
import sys


def main():
    path, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    ranges = [tuple(int(x) for x in r.split(":")) for r in sys.argv[4:]]
    rng = random.Random(seed)
    with open(path, "r+b") as image:
        for _ in range(count):
            start, end = rng.choice(ranges)
            offset = rng.randrange(start, end)
            image.seek(offset)
            old = image.read(1)[0]
            # Mostly one flipped bit; sometimes a whole byte of 0x00 or 0xFF, as
            # a torn or erased sector leaves it.
            kind = rng.randrange(4)
            new = {0: 0x00, 1: 0xFF}.get(kind, old ^ (1 << rng.randrange(8)))
            image.seek(offset)
            image.write(bytes([new]))


if __name__ == "__main__":
    main()
