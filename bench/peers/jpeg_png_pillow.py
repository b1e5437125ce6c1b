#!/usr/bin/python3
"""Pillow as the peer of the JPEG and PNG benchmarks (same libjpeg and libpng underneath).

usage: jpeg_png_pillow.py photo DIR         makes DIR/photo.{jpg,png,p8.png} (4000 x 3000) once
       jpeg_png_pillow.py time OP FILE N    prints the best of N timings of OP, in seconds

OP: jpeg-decode, jpeg-encode (quality 90, no chroma subsampling, like the library's writer),
png-decode, png-encode (the file's own mode: RGB or 8-bit palette).
"""
import io
import os
import sys
import time

from PIL import Image

SOURCE = 'wuffs/harvesters.jpeg'


def photo(outdir, testdata):
    if os.path.exists(os.path.join(outdir, 'photo.p8.png')):
        return
    im = Image.open(os.path.join(testdata, SOURCE)).convert('RGB').resize((4000, 3000), Image.BICUBIC)
    im.save(os.path.join(outdir, 'photo.jpg'), quality=90, subsampling=0)
    im.save(os.path.join(outdir, 'photo.png'))
    im.quantize(256).save(os.path.join(outdir, 'photo.p8.png'))


def run(op, path):
    if op == 'jpeg-decode' or op == 'png-decode':
        start = time.perf_counter()
        Image.open(path).load()
        return time.perf_counter() - start
    im = Image.open(path)
    im.load()
    out = io.BytesIO()
    start = time.perf_counter()
    if op == 'jpeg-encode':
        im.save(out, 'JPEG', quality=90, subsampling=0)
    else:
        im.save(out, 'PNG')
    return time.perf_counter() - start


def main():
    if sys.argv[1] == 'photo':
        photo(sys.argv[2], sys.argv[3])
        return
    op, path, n = sys.argv[2], sys.argv[3], int(sys.argv[4])
    print(min(run(op, path) for _ in range(n)))


if __name__ == '__main__':
    main()
