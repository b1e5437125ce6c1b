#!/usr/bin/python3
"""What Pillow sees in image files we wrote.

usage: pillow_dump.py OUTDIR FILE...

For each FILE writes OUTDIR/<name>.dump: lines "key=value" with the value in compact JSON
(format, mode, size, info.<key> for dpi/progressive/progression/interlace/jfif_unit/
jfif_density/transparency/gamma/background/Comment, palette as R, G, B triples for palette
images, and for JPEG files sampling and quantization.<table>), a line "--", then the pixels:
one index per pixel for palette and grey images, R, G, B for everything else; rows top first.
"ERROR" when Pillow cannot open the file. Images with an alpha band also get
OUTDIR/<name>.alpha, one alpha byte per pixel.
"""
import json
import os
import sys

import numpy as np
from PIL import Image, JpegImagePlugin

KEYS = ('dpi', 'progressive', 'progression', 'interlace', 'jfif_unit', 'jfif_density',
        'transparency', 'gamma', 'background', 'Comment')


def plain(v):
    if isinstance(v, (bytes, bytearray)):
        return list(v)
    if isinstance(v, tuple):
        return [plain(x) for x in v]
    if isinstance(v, float):
        return round(v, 5)
    return v


def dump(path):
    im = Image.open(path)
    im.load()
    head = {'format': im.format, 'mode': im.mode, 'size': list(im.size)}
    head.update({'info.' + k: plain(im.info[k]) for k in KEYS if k in im.info})
    if im.mode == 'P':
        head['palette'] = list(im.getpalette() or [])
        pixels = np.array(im).astype(np.uint8)
    elif im.mode in ('L', '1'):
        pixels = np.array(im.convert('L')).astype(np.uint8)
    else:
        pixels = np.array(im.convert('RGB')).astype(np.uint8)
    if im.format == 'JPEG':
        head['sampling'] = JpegImagePlugin.get_sampling(im)
        head.update({'quantization.%d' % k: list(v) for k, v in im.quantization.items()})
    alpha = im.getchannel('A').tobytes() if 'A' in im.getbands() else None
    return head, pixels.tobytes(), alpha


def main():
    outdir = sys.argv[1]
    for path in sys.argv[2:]:
        name = os.path.join(outdir, os.path.basename(path) + '.dump')
        try:
            head, pixels, alpha = dump(path)
        except Exception as e:  # the test reports a file Pillow cannot read
            with open(name, 'wb') as f:
                f.write(b'ERROR ' + str(e).encode() + b'\n')
            continue
        with open(name, 'wb') as f:
            for k in sorted(head):
                f.write(('%s=%s\n' % (k, json.dumps(head[k], separators=(',', ':')))).encode())
            f.write(b'--\n')
            f.write(pixels)
        if alpha is not None:
            with open(os.path.join(outdir, os.path.basename(path) + '.alpha'), 'wb') as f:
                f.write(alpha)


if __name__ == '__main__':
    main()
