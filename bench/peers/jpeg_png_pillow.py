#!/usr/bin/python3
"""Pillow's JPEG and PNG decoding and encoding of the files bench/jpeg_bench.cpp and
bench/png_bench.cpp work on.

Run after `scripts/bench --benchmark_filter='Jpeg|Png'`, which writes photo.jpg, photo.png and
photo-p8.png into the bench picture folder (TESSEL_BENCH_IMAGES, default
/tmp/tessel-bench-images). Each cell does what the benchmark of the same name does, with the
same settings:
  decode   Image.open(file).load(), from the file
  JPEG     save to a file at quality 90, baseline, subsampling 0 (every component at full
           resolution, as the library's writer sets the sampling factors)
  PNG      save to a file at zlib level 6 (libpng's default); for RGB with the Z_FILTERED
           strategy that libpng uses with its adaptive row filters, for the palette image with
           the default strategy that libpng uses without filters (Pillow picks the same filters:
           adaptive for RGB, none for palette images)
Prints CPU and wall milliseconds per operation as the median of 3 repetitions (each the mean of
enough runs to take half a second), like --benchmark_repetitions=3's medians, and the file sizes.
Compare the CPU figures with the benchmarks' CPU column.

The two sides choose different adaptive row filters (libpng's and Pillow's own heuristics), so
zlib gets different bytes to compress. The last lines time zlib alone (level 6, Z_FILTERED,
libpng's memory level 8) on the filtered rows of photo.png, which libpng wrote, and of Pillow's
file: the part of the 24-bit encode that the filter choice alone decides; and zlib alone (level 6,
default strategy, memory level 8) on the rows of photo-p8.png, which libpng wrote unfiltered:
the floor of the palette encode.
"""
import math
import os
import statistics
import struct
import sys
import tempfile
import time
import zlib

from PIL import Image

folder = os.environ.get("TESSEL_BENCH_IMAGES", "/tmp/tessel-bench-images")
out = tempfile.gettempdir()
REPETITIONS = 3


def source(name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        sys.exit(f"{path} is missing: run scripts/bench --benchmark_filter='Jpeg|Png' first")
    return path


def loaded(path):
    im = Image.open(path)
    im.load()
    return im


def measure(fn):
    """Median CPU and wall milliseconds per call over REPETITIONS repetitions."""
    c = time.process_time()
    fn()
    iterations = max(1, math.ceil(0.5 / max(time.process_time() - c, 1e-6)))
    cpu, wall = [], []
    for _ in range(REPETITIONS):
        c, w = time.process_time(), time.perf_counter()
        for _ in range(iterations):
            fn()
        cpu.append((time.process_time() - c) / iterations * 1000)
        wall.append((time.perf_counter() - w) / iterations * 1000)
    return statistics.median(cpu), statistics.median(wall)


def filtered_rows(path):
    """The decompressed IDAT stream of a PNG file: each row's filter byte and filtered bytes."""
    data, pos, idat = open(path, "rb").read(), 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        if data[pos + 4:pos + 8] == b"IDAT":
            idat.append(data[pos + 8:pos + 8 + length])
        pos += 12 + length
    return zlib.decompress(b"".join(idat))


def zlib_alone(path, strategy=zlib.Z_FILTERED):
    rows = filtered_rows(path)

    def compress():
        z = zlib.compressobj(6, zlib.DEFLATED, 15, 8, strategy)
        z.compress(rows)
        z.flush()
    return measure(compress)[0]


def main():
    jpeg, png24, png8 = source("photo.jpg"), source("photo.png"), source("photo-p8.png")
    rgb, palette = loaded(png24), loaded(png8)
    assert rgb.mode == "RGB" and palette.mode == "P"
    out_jpeg = os.path.join(out, "pillow-bench-photo.jpg")
    out_png = os.path.join(out, "pillow-bench-photo.png")
    cells = [
        ("readJpeg_photo", lambda: Image.open(jpeg).load(), jpeg),
        ("writeJpeg_photo_q90", lambda: rgb.save(out_jpeg, "JPEG", quality=90, subsampling=0), out_jpeg),
        ("readPng_photo/bits:24", lambda: Image.open(png24).load(), png24),
        ("readPng_photo/bits:8", lambda: Image.open(png8).load(), png8),
        ("writePng_photo/bits:24",
         lambda: rgb.save(out_png, "PNG", compress_level=6, compress_type=zlib.Z_FILTERED), out_png),
        ("writePng_photo/bits:8",
         lambda: palette.save(out_png, "PNG", compress_level=6, compress_type=zlib.Z_DEFAULT_STRATEGY), out_png),
    ]
    for name, fn, path in cells:
        cpu, wall = measure(fn)
        print(f"pillow {name:24s} {cpu:8.1f} ms CPU {wall:8.1f} ms wall  fileBytes={os.path.getsize(path)}")
    rgb.save(out_png, "PNG", compress_level=6, compress_type=zlib.Z_FILTERED)
    print(f"zlib alone on libpng's filtered rows (photo.png): {zlib_alone(png24):8.1f} ms CPU")
    print(f"zlib alone on Pillow's filtered rows:             {zlib_alone(out_png):8.1f} ms CPU")
    print(f"zlib alone on libpng's rows (photo-p8.png):       "
          f"{zlib_alone(png8, zlib.Z_DEFAULT_STRATEGY):8.1f} ms CPU")


if __name__ == "__main__":
    main()
