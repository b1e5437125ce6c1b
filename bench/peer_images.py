#!/usr/bin/python3
"""Test pictures for the conversion benchmarks, and Pillow's figures on them as the peer.

    bench/peer_images.py [folder]      (default /tmp/tessel-bench-images)

Writes photo.bmp (4000 x 3000, a photograph enlarged with light sensor-like noise),
gradient.bmp and screen.bmp (1024 x 768), and a smaller photo-1165.bmp, as 24-bit BMP files
that tessel-bench reads (TESSEL_BENCH_IMAGES=folder). Then prints Pillow's times for counting
colours and for the median-cut reduction of photo.bmp, and the mean squared error of Pillow's
median cut, without and with Floyd-Steinberg diffusion, on every picture.
Needs Debian's python3-pil and python3-numpy.
"""
import os
import sys
import time

import numpy as np
from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
# The image suites live beside the checkout (one folder up, or two for a worktree of it), as the
# tests look for them; TESSEL_TESTDATA names them elsewhere.
SUITES = [os.environ.get("TESSEL_TESTDATA", ""),
          os.path.join(HERE, "..", "..", "shared", "testdata"),
          os.path.join(HERE, "..", "..", "..", "shared", "testdata")]
PHOTOS = [os.path.join(d, "wuffs", "harvesters.jpeg") for d in SUITES if d]


def photo_source():
    for path in [os.environ.get("TESSEL_BENCH_PHOTO", "")] + PHOTOS:
        if path and os.path.exists(path):
            return Image.open(path).convert("RGB")
    # No photograph at hand: a smooth random field stands in.
    rng = np.random.default_rng(1)
    small = rng.integers(0, 256, (30, 40, 3), dtype=np.uint8)
    return Image.fromarray(small).resize((1165, 859), Image.BICUBIC)


def noisy(image, sigma, seed):
    a = np.asarray(image).astype(np.float32)
    a += np.random.default_rng(seed).normal(0, sigma, a.shape)
    return Image.fromarray(np.clip(a + 0.5, 0, 255).astype(np.uint8))


def gradient(w, h):
    x = np.linspace(0, 1, w)[None, :]
    y = np.linspace(0, 1, h)[:, None]
    r = 255 * x * np.ones_like(y)
    g = 255 * (0.5 + 0.5 * np.sin(6.0 * x + 4.0 * y))
    b = 255 * y * np.ones_like(x)
    return Image.fromarray(np.stack([r, g, b], -1).round().astype(np.uint8))


def screen(w, h):
    """A screenshot-like graphic: flat panels, buttons, lines of anti-aliased text."""
    im = Image.new("RGB", (w * 2, h * 2), (236, 238, 241))
    d = ImageDraw.Draw(im)
    d.rectangle([0, 0, w * 2, 80], fill=(45, 85, 160))
    d.rectangle([0, 80, 360, h * 2], fill=(250, 250, 252))
    rng = np.random.default_rng(3)
    for i in range(14):
        y = 120 + i * 96
        d.rounded_rectangle([40, y, 320, y + 60], 14, fill=tuple(int(v) for v in rng.integers(60, 230, 3)))
    for line in range(60):
        y = 140 + line * 24
        x = 420
        while x < w * 2 - 80:
            word = int(rng.integers(20, 120))
            d.rectangle([x, y, x + word, y + 10], fill=(30, 30, 40))
            x += word + 14
    for k in range(6):
        cx, cy = int(rng.integers(600, w * 2 - 200)), int(rng.integers(300, h * 2 - 200))
        d.ellipse([cx - 90, cy - 90, cx + 90, cy + 90], fill=tuple(int(v) for v in rng.integers(0, 256, 3)))
    return im.resize((w, h), Image.LANCZOS)  # anti-aliasing gives the in-between colours


def mse(a, b):
    return float(np.mean((np.asarray(a, dtype=np.float64) - np.asarray(b, dtype=np.float64)) ** 2))


def best_of(n, fn):
    """Best wall time and best CPU time (seconds) of n runs: on a busy machine the CPU time
    is the figure to set beside tessel-bench's CPU column."""
    wall = cpu = 1e9
    for _ in range(n):
        t, c = time.perf_counter(), time.process_time()
        fn()
        wall, cpu = min(wall, time.perf_counter() - t), min(cpu, time.process_time() - c)
    return wall, cpu


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/tessel-bench-images"
    os.makedirs(folder, exist_ok=True)
    src = photo_source()
    pictures = {
        "photo": noisy(src.resize((4000, 3000), Image.BICUBIC), 2.0, 7),
        "photo-1165": src,
        "gradient": gradient(1024, 768),
        "screen": screen(1024, 768),
    }
    for name, im in pictures.items():
        path = os.path.join(folder, name + ".bmp")
        if not os.path.exists(path):
            im.save(path)
    photo = pictures["photo"]
    wall, cpu = best_of(3, lambda: photo.getcolors(1 << 24))
    colours = len(photo.getcolors(1 << 24))
    print(f"pillow getcolors(1<<24) photo 4000x3000: {wall * 1000:.1f} ms wall, {cpu * 1000:.1f} ms cpu, {colours} colours")
    wall, cpu = best_of(2, lambda: photo.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG))
    print(f"pillow quantize(256, MEDIANCUT, FLOYDSTEINBERG) photo 4000x3000: {wall * 1000:.1f} ms wall, {cpu * 1000:.1f} ms cpu")
    # Pillow's quantize() builds the palette and maps without diffusion whatever dither says;
    # diffusion comes from mapping again onto that palette.
    for name, im in pictures.items():
        plain = im.quantize(256, method=Image.Quantize.MEDIANCUT)
        diffused = im.quantize(palette=plain, dither=Image.Dither.FLOYDSTEINBERG)
        print(f"pillow median cut mse {name} none: {mse(im, plain.convert('RGB')):.2f}")
        print(f"pillow median cut mse {name} floyd-steinberg: {mse(im, diffused.convert('RGB')):.2f}")


if __name__ == "__main__":
    main()
