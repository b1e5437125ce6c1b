#!/usr/bin/python3
"""Draws the update checker's icon (updater.ico: 16, 32 and 48 pixels, 32-bit
DIB entries with alpha) with Pillow, and copies each of its sizes into the
desktop's icon theme folders (hicolor/<size>/apps/tessel-updater.png) that the
package installs.  Run it again only to change the icon."""
import math
import os
import sys

from PIL import Image, ImageDraw

SIZE = 512  # drawn large, then reduced for smooth edges


def rounded_gradient():
    mask = Image.new("L", (SIZE, SIZE), 0)
    ImageDraw.Draw(mask).rounded_rectangle((16, 16, SIZE - 16, SIZE - 16), radius=104, fill=255)
    art = Image.new("RGBA", (SIZE, SIZE))
    top, bottom = (40, 120, 230), (12, 44, 120)
    for y in range(SIZE):
        t = y / (SIZE - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        ImageDraw.Draw(art).line((0, y, SIZE, y), fill=colour + (255,))
    art.putalpha(mask)
    return art


def draw_sun(draw):
    cx, cy, r = 160, 150, 62
    for i in range(12):
        a = i * math.pi / 6
        draw.line((cx + math.cos(a) * (r + 18), cy + math.sin(a) * (r + 18),
                   cx + math.cos(a) * (r + 44), cy + math.sin(a) * (r + 44)),
                  fill=(255, 214, 64, 255), width=16)
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(255, 214, 64, 255))


def draw_vane(draw):
    white = (255, 255, 255, 255)
    draw.line((300, 140, 300, 430), fill=white, width=28)              # pole
    draw.polygon([(300, 180), (450, 240), (300, 300)], fill=white)     # pennant
    draw.ellipse((270, 110, 330, 170), fill=white)                     # finial
    draw.rectangle((220, 416, 380, 446), fill=white)                   # base


def main(path):
    art = rounded_gradient()
    draw = ImageDraw.Draw(art)
    draw_sun(draw)
    draw_vane(draw)
    sizes = [(48, 48), (32, 32), (16, 16)]
    art.resize((256, 256), Image.LANCZOS).save(path, format="ICO", sizes=sizes, bitmap_format="bmp")
    write_theme_icons(path, os.path.join(os.path.dirname(path) or ".", "hicolor"))


def write_theme_icons(ico, folder):
    """Each size of the icon file as the theme's PNG of that size, pixel for pixel."""
    icon = Image.open(ico)
    for width, height in sorted(icon.ico.sizes()):
        target = os.path.join(folder, f"{width}x{height}", "apps")
        os.makedirs(target, exist_ok=True)
        icon.ico.getimage((width, height)).save(os.path.join(target, "tessel-updater.png"), optimize=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "updater.ico")
