#!/usr/bin/env python3
"""Draws the game's icon: a rider on a motorbike climbing a red ridge line at
sunset, on a rounded badge. Writes the scalable SVG and renders the hicolor
PNG sizes from it with rsvg-convert (Debian's librsvg2-bin, installed when
missing).

    tools/art/icon.py [OUT_DIR]      # default: data/icons

The shapes are few and broad so that the 16 px icon still reads as a bike.
"""
import math
import os
import shutil
import subprocess
import sys

SIZES = [16, 24, 32, 48, 64, 128, 256, 512]  # px, the hicolor sizes installed
NAME = "redline-ridge"

# The ridge line, in the 512-unit canvas: it climbs from left to right.
RIDGE_A = (-10.0, 430.0)
RIDGE_B = (522.0, 270.0)


def ridge_angle():
    return math.degrees(math.atan2(RIDGE_B[1] - RIDGE_A[1], RIDGE_B[0] - RIDGE_A[0]))


def point_on_ridge(x):
    t = (x - RIDGE_A[0]) / (RIDGE_B[0] - RIDGE_A[0])
    return x, RIDGE_A[1] + t * (RIDGE_B[1] - RIDGE_A[1])


def bike(x):
    """The rider and bike, drawn level with their ground at y = 0 and turned onto the ridge at x."""
    gx, gy = point_on_ridge(x)
    wheel_r = 56
    parts = [
        # Wheels: thick tyres with a hub.
        f'<circle cx="-100" cy="{-wheel_r}" r="{wheel_r - 11}" fill="none" stroke="#f5f1ea" stroke-width="22"/>',
        f'<circle cx="100" cy="{-wheel_r}" r="{wheel_r - 11}" fill="none" stroke="#f5f1ea" stroke-width="22"/>',
        f'<circle cx="-100" cy="{-wheel_r}" r="12" fill="#f5f1ea"/>',
        f'<circle cx="100" cy="{-wheel_r}" r="12" fill="#f5f1ea"/>',
        # Swing arm and fork.
        f'<path d="M -100 {-wheel_r} L -20 -112 M 100 {-wheel_r} L 62 -160" stroke="#f5f1ea" '
        'stroke-width="18" stroke-linecap="round" fill="none"/>',
        # Body: tank, seat and tail in one red wedge.
        '<path d="M -128 -128 L -30 -118 L 20 -150 L 78 -150 L 70 -108 L -20 -92 Z" fill="#e8262e" '
        'stroke="#f5f1ea" stroke-width="8" stroke-linejoin="round"/>',
        # Rider: leg, torso tucked over the tank, arm to the bars, helmet.
        '<path d="M -40 -132 L 10 -110 L 20 -80" stroke="#0f1426" stroke-width="24" '
        'stroke-linecap="round" stroke-linejoin="round" fill="none"/>',
        '<path d="M -40 -140 L 20 -200" stroke="#0f1426" stroke-width="34" stroke-linecap="round"/>',
        '<path d="M 14 -192 L 62 -160" stroke="#0f1426" stroke-width="18" stroke-linecap="round"/>',
        '<circle cx="40" cy="-222" r="30" fill="#f5f1ea"/>',
        '<path d="M 46 -232 L 70 -226 L 68 -212 L 44 -214 Z" fill="#0f1426"/>',
    ]
    return (f'<g transform="translate({gx:.1f} {gy:.1f}) rotate({ridge_angle():.2f})">' + "".join(parts) + "</g>")


def svg():
    ridge_top = f"M {RIDGE_A[0]} {RIDGE_A[1]} L {RIDGE_B[0]} {RIDGE_B[1]}"
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#1c2554"/>
      <stop offset="0.65" stop-color="#6b2a5e"/>
      <stop offset="1" stop-color="#e0603a"/>
    </linearGradient>
    <clipPath id="badge"><rect x="16" y="16" width="480" height="480" rx="96"/></clipPath>
  </defs>
  <g clip-path="url(#badge)">
    <rect x="0" y="0" width="512" height="512" fill="url(#sky)"/>
    <circle cx="390" cy="150" r="74" fill="#ffb347"/>
    <path d="M 0 330 L 90 250 L 150 290 L 250 190 L 330 260 L 400 225 L 512 300 L 512 512 L 0 512 Z" fill="#2a1838" opacity="0.85"/>
    <path d="{ridge_top} L 522 522 L -10 522 Z" fill="#0f1426"/>
    <path d="{ridge_top}" stroke="#e8262e" stroke-width="26" fill="none"/>
    {bike(230)}
  </g>
  <rect x="16" y="16" width="480" height="480" rx="96" fill="none" stroke="#0f1426" stroke-width="8" opacity="0.6"/>
</svg>
"""


def renderer():
    tool = shutil.which("rsvg-convert")
    if tool:
        return tool
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "librsvg2-bin"], check=True)
    return shutil.which("rsvg-convert")


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "icons")
    os.makedirs(os.path.join(out, "scalable"), exist_ok=True)
    svg_path = os.path.join(out, "scalable", NAME + ".svg")
    with open(svg_path, "w") as f:
        f.write(svg())
    tool = renderer()
    for size in SIZES:
        d = os.path.join(out, f"{size}x{size}")
        os.makedirs(d, exist_ok=True)
        subprocess.run([tool, "-w", str(size), "-h", str(size), "-o", os.path.join(d, NAME + ".png"), svg_path],
                       check=True)
    print(f"icon: {svg_path} and {len(SIZES)} PNG sizes in {out}")


if __name__ == "__main__":
    main()
