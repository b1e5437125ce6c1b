#!/usr/bin/python3
"""Expected pixels for JPEG files, decoded by Pillow (libjpeg underneath), after the reader's
documented mappings: grey replicated into R, G, B; CMYK samples as libjpeg delivers them
(Pillow hands them back inverted, as Adobe files store them) multiplied out channel by
channel, red = K - floor(((255 - C) * K + 127) / 255) and likewise green from M, blue from Y.

usage: jpeg_reference.py OUTDIR FILE...

For each FILE writes OUTDIR/<name>.ref: a line "W H DPI_UNIT XDENSITY YDENSITY" and W*H*3
bytes (R, G, B, rows top first), or the line "ERROR" when Pillow cannot decode the file.
"""
import os
import sys

import numpy as np
from PIL import Image


def expected(path):
    im = Image.open(path)
    im.load()
    if im.mode == 'CMYK':
        raw = 255 - np.array(im).astype(np.int64)
        c, m, y, k = (raw[..., i] for i in range(4))
        chan = lambda s: k - ((255 - s) * k + 127) // 255
        return np.stack([chan(c), chan(m), chan(y)], axis=-1)
    if im.mode == 'L':
        g = np.array(im)
        return np.stack([g, g, g], axis=-1)
    return np.array(im.convert('RGB'))


def density(path):
    """JFIF unit and densities straight from the APP0 segment (0 0 0 when there is none)."""
    with open(path, 'rb') as f:
        data = f.read(65536)
    pos = 2
    while pos + 4 <= len(data) and data[pos] == 0xFF:
        marker, length = data[pos + 1], int.from_bytes(data[pos + 2:pos + 4], 'big')
        if marker == 0xE0 and data[pos + 4:pos + 9] == b'JFIF\0':
            seg = data[pos + 4:pos + 2 + length]
            return seg[7], int.from_bytes(seg[8:10], 'big'), int.from_bytes(seg[10:12], 'big')
        if marker == 0xDA:
            break
        pos += 2 + length
    return 0, 0, 0


def main():
    outdir = sys.argv[1]
    for path in sys.argv[2:]:
        name = os.path.join(outdir, os.path.basename(path) + '.ref')
        try:
            rgb = expected(path)
        except Exception:  # Pillow refuses the file: the test only checks that we fail too
            with open(name, 'wb') as f:
                f.write(b'ERROR\n')
            continue
        unit, xd, yd = density(path)
        with open(name, 'wb') as f:
            f.write(b'%d %d %d %d %d\n' % (rgb.shape[1], rgb.shape[0], unit, xd, yd))
            f.write(rgb.astype(np.uint8).tobytes())


if __name__ == '__main__':
    main()
