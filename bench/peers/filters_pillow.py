#!/usr/bin/python3
"""Pillow's equivalents of the colour filters on the same 4000 x 3000 photo-like image.

Run beside `scripts/bench --benchmark_filter='memcpy|contrast|gamma|gray|repaint|replace'`;
prints CPU milliseconds per operation (best of five) and MB/s: compare with the benchmarks' CPU column.
"""
import time

import numpy
from PIL import Image

W, H = 4000, 3000
rng = numpy.random.default_rng(7)
ramp = (numpy.arange(W * H * 3, dtype=numpy.int64) // 3 % W) // 16
data = (ramp + rng.integers(0, 32, W * H * 3)).astype(numpy.uint8).reshape(H, W, 3)
image = Image.fromarray(data, "RGB")


def contrast_table(k):
    d = 510 - 2 * k if k != 255 else 1
    return [min(255, max(0, int((510 * v + 255 - 256 * k) / d))) for v in range(256)]


def gamma_table(k):
    e = 1000.0 / k
    return [int((v / 255.0) ** e * 255.0 + 0.5) for v in range(256)]


def best(fn):
    times = []
    for _ in range(5):
        t = time.process_time()
        fn()
        times.append(time.process_time() - t)
    return min(times)


pairs = [((i * 0x030507) & 0xFFFFFF, 0xFFFFFF - i) for i in range(16)]


def repaint():
    a = numpy.asarray(image).copy()
    packed = a[:, :, 0].astype(numpy.uint32) | a[:, :, 1].astype(numpy.uint32) << 8 | a[:, :, 2].astype(numpy.uint32) << 16
    for src, dst in pairs:
        m = packed == src
        a[m] = (dst & 0xFF, dst >> 8 & 0xFF, dst >> 16 & 0xFF)
    return Image.fromarray(a)


ops = {
    "contrast": lambda: image.point(contrast_table(60) * 3),
    "gamma": lambda: image.point(gamma_table(1500) * 3),
    "gray": lambda: image.convert("L").convert("RGB"),
    "repaint16 (numpy)": repaint,
    "replace210": lambda: Image.merge("RGB", image.split()[::-1]),
}
for name, fn in ops.items():
    s = best(fn)
    print(f"pillow {name:20s} {s * 1000:8.2f} ms  {W * H * 3 / s / 1e6:8.0f} MB/s")
