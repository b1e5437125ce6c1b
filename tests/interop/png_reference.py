#!/usr/bin/python3
"""Expected pixels for PNG files, decoded by Pillow, after the reader's documented mappings.

usage: png_reference.py OUTDIR FILE...

For each FILE writes OUTDIR/<name>.ref: a line "W H", then W*H*3 bytes of the lowest and
W*H*3 bytes of the highest acceptable value of each (R, G, B) sample, rows top first; or the
line "ERROR" when Pillow cannot decode the file.

Mappings: alpha dropped (not composited), 16-bit samples reduced to their high byte, grey and
palette colours expanded to RGB. When the file has gAMA and file gamma x 2.2 is not within
libpng's threshold of 1, samples (for palette files the palette, for grey files of 2 and 4
bits the grey ramp) are corrected with libpng's 8-bit gamma table. libpng corrects 16-bit
samples before dropping the low byte, through a table of reduced input precision; Pillow only
gives the high byte of those, so their expected value is a range.
"""
import math
import os
import struct
import sys

import numpy as np
from PIL import Image

SCREEN = math.floor(2.2 * 100000 + .5)
THRESHOLD = 5000


def ihdr(path):
    with open(path, 'rb') as f:
        head = f.read(33)
    width, height, depth, colour = struct.unpack('>IIBB', head[16:26])
    return depth, colour


def exponent(gamma):
    """libpng's correction exponent (fixed point) for a file gamma, or None when none applies."""
    if not gamma:
        return None
    fixed = math.floor(gamma * 100000 + .5)
    product = math.floor(fixed * 1e-5 * SCREEN + .5)
    if abs(product - 100000) <= THRESHOLD:
        return None
    e = math.floor(1e15 / fixed / SCREEN + .5)
    if abs(e - 100000) <= THRESHOLD:
        return None
    return e


def table8(e):
    t = np.arange(256, dtype=np.float64)
    out = np.floor(255 * np.power(t / 255.0, e * 1e-5) + .5)
    out[0], out[255] = 0, 255
    return out.astype(np.uint8)


def curve16(v, e):
    return np.floor(255 * np.power(np.clip(v, 0, 65535) / 65535.0, e * 1e-5) + .5)


def expected(path):
    depth, colour = ihdr(path)
    im = Image.open(path)
    im.load()
    e = exponent(im.info.get('gamma'))
    if im.mode in ('I', 'I;16', 'I;16B'):
        v = np.array(im).astype(np.int64)
        v16 = np.stack([v, v, v], axis=-1)
        full16 = True
    else:
        rgb = np.array(im.convert('RGB')).astype(np.int64)
        full16 = False
    if depth == 16:
        if full16:
            lo16, hi16 = v16, v16
        else:
            lo16, hi16 = rgb * 256, rgb * 256 + 255
        if e is None:
            return (lo16 >> 8), (hi16 >> 8)
        lo = np.clip(curve16(lo16 - 64, e) - 1, 0, 255)
        hi = np.clip(curve16(hi16 + 64, e) + 1, 0, 255)
        return lo, hi
    if e is not None and not (colour == 0 and depth == 1):
        rgb = table8(e)[rgb]
    return rgb, rgb


def main():
    outdir = sys.argv[1]
    for path in sys.argv[2:]:
        name = os.path.join(outdir, os.path.basename(path) + '.ref')
        try:
            lo, hi = expected(path)
        except Exception:  # Pillow refuses the file: the test only checks that we fail too
            with open(name, 'wb') as f:
                f.write(b'ERROR\n')
            continue
        h, w = lo.shape[0], lo.shape[1]
        with open(name, 'wb') as f:
            f.write(b'%d %d\n' % (w, h))
            f.write(lo.astype(np.uint8).tobytes())
            f.write(hi.astype(np.uint8).tobytes())


if __name__ == '__main__':
    main()
