#!/usr/bin/python3
"""Decodes image files with Pillow for the BMP tests, as an independent decoder.

Arguments come in pairs IN OUT. For each, OUT receives the width and height (little-endian
32-bit each) followed by the picture as RGB bytes, top row first. A file Pillow cannot decode
gets no OUT; the reason goes to stderr and the script carries on with the next pair.
"""
import struct
import sys

from PIL import Image


def decode(source):
    with Image.open(source) as image:
        rgb = image.convert("RGB")
        return struct.pack("<II", *rgb.size) + rgb.tobytes()


def main(args):
    for source, target in zip(args[0::2], args[1::2]):
        try:
            data = decode(source)
        except Exception as error:  # any refusal is a result the test compares against
            print(f"{source}: {error}", file=sys.stderr)
            continue
        with open(target, "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
