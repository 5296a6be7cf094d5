#!/usr/bin/env python3
"""Writes the levels map's pictures into this folder: the digits of the level numbers, the stone of
the road, the tile of the path background and the sparkle layer. Run it again after editing; the
output is committed. The positions on the road are not in the art: the map lays its stones from its
own table of level positions at build time, so the art cannot disagree with where the buttons are."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
INK = "#2A1870"  # the outline of numbers on the violet level button

# Digit strokes on a 48 x 68 canvas (y down), drawn twice: a wide outline and the white face on it.
DIGITS = {
    0: "M24 10 C34 10 38 22 38 34 C38 46 34 58 24 58 C14 58 10 46 10 34 C10 22 14 10 24 10 Z",
    1: "M15 18 L26 10 L26 58",
    2: "M11 20 C12 13 17 10 24 10 C31 10 37 14 37 21 C37 30 28 37 11 58 L38 58",
    3: "M12 14 C15 11 19 10 24 10 C32 10 36 14 36 21 C36 28 30 32 22 33 C31 33 37 38 37 45 "
       "C37 53 31 58 23 58 C18 58 14 57 11 53",
    4: "M30 58 L30 10 L10 42 L39 42",
    5: "M36 10 L15 10 L13 31 C16 29 20 28 24 28 C32 28 37 34 37 43 C37 52 31 58 23 58 "
       "C18 58 14 57 11 53",
    6: "M34 12 C31 10 28 10 25 10 C15 10 11 22 11 36 C11 50 16 58 24 58 C32 58 37 52 37 45 "
       "C37 37 32 32 24 32 C17 32 12 36 11 42",
    7: "M10 10 L38 10 L20 58",
    8: "M24 33 C17 33 13 29 13 21.5 C13 14 18 10 24 10 C30 10 35 14 35 21.5 C35 29 31 33 24 33 "
       "C16 33 11 38 11 45.5 C11 53 17 58 24 58 C31 58 37 53 37 45.5 C37 38 32 33 24 33 Z",
    9: "M14 56 C17 58 20 58 23 58 C33 58 37 46 37 32 C37 18 32 10 24 10 C16 10 11 16 11 23 "
       "C11 31 16 36 24 36 C31 36 36 32 37 26",
}


def write(name, body, width, height):
    with open(os.path.join(HERE, name + ".svg"), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="{width}" height="{height}" '
                f'viewBox="0 0 {width} {height}">\n{body}</svg>\n')


def digits():
    for d, path in DIGITS.items():
        body = (
            '  <defs>\n'
            '    <linearGradient id="face" gradientUnits="userSpaceOnUse" x1="0" y1="8" x2="0" y2="60">\n'
            '      <stop offset="0" stop-color="#FFFFFF"/>\n'
            '      <stop offset="1" stop-color="#DCE3F7"/>\n'
            '    </linearGradient>\n'
            '  </defs>\n'
            f'  <path d="{path}" fill="none" stroke="{INK}" stroke-width="17" stroke-linecap="round" '
            'stroke-linejoin="round" transform="translate(0 2)"/>\n'
            f'  <path d="{path}" fill="none" stroke="{INK}" stroke-width="17" stroke-linecap="round" '
            'stroke-linejoin="round"/>\n'
            f'  <path d="{path}" fill="none" stroke="url(#face)" stroke-width="8" stroke-linecap="round" '
            'stroke-linejoin="round"/>\n')
        write(f"map_digit_{d}", body, 48, 68)


def road_stone():
    body = (
        '  <defs>\n'
        '    <radialGradient id="face" gradientUnits="userSpaceOnUse" cx="19" cy="17" r="26">\n'
        '      <stop offset="0" stop-color="#FFFFFF"/>\n'
        '      <stop offset="0.55" stop-color="#E4DDFF"/>\n'
        '      <stop offset="1" stop-color="#B9A4FF"/>\n'
        '    </radialGradient>\n'
        '  </defs>\n'
        '  <circle cx="24" cy="27" r="19" fill="#0E1236" fill-opacity="0.35"/>\n'
        '  <circle cx="24" cy="24" r="19" fill="#3A248A"/>\n'
        '  <circle cx="24" cy="24" r="14" fill="url(#face)"/>\n'
        '  <ellipse cx="19" cy="17" rx="6" ry="3" fill="#FFFFFF" fill-opacity="0.8"/>\n')
    write("map_road_stone", body, 48, 48)


def soft_light(cx, cy, r, opacity, gid):
    return (f'    <radialGradient id="{gid}" gradientUnits="userSpaceOnUse" cx="{cx}" cy="{cy}" r="{r}">\n'
            f'      <stop offset="0" stop-color="#FFFFFF" stop-opacity="{opacity}"/>\n'
            f'      <stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/>\n'
            '    </radialGradient>\n',
            f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#{gid})"/>\n')


def background_tile():
    # Light grey, tinted by the path's colour in the game; every light stays clear of the top and
    # bottom edges so the tiles meet without a seam.
    rng = random.Random(62)
    defs, shapes = "", ""
    lights = [(260, 420, 380, 0.22), (860, 1020, 420, 0.18), (330, 1500, 360, 0.2)]
    for i, (cx, cy, r, o) in enumerate(lights):
        d, s = soft_light(cx, cy, r, o, f"l{i}")
        defs += d
        shapes += s
    stars = ""
    for _ in range(46):
        x, y = rng.uniform(20, 1060), rng.uniform(20, 1900)
        r = rng.choice([3, 4, 5, 6])
        stars += f'  <circle cx="{x:.0f}" cy="{y:.0f}" r="{r}" fill="#FFFFFF" fill-opacity="{rng.uniform(0.25, 0.6):.2f}"/>\n'
    body = f'  <defs>\n{defs}  </defs>\n  <rect x="0" y="0" width="1080" height="1920" fill="#A8A8B4"/>\n{shapes}{stars}'
    write("map_bg_tile", body, 1080, 1920)


def sparkles():
    # Sparkles over three soft clouds of light, all clear of the edges so the tiles meet.
    rng = random.Random(9)
    defs, body = "", ""
    for i, (cx, cy, r) in enumerate([(300, 500, 300), (800, 1150, 320), (420, 1600, 280)]):
        d, c = soft_light(cx, cy, r, 0.3, f"c{i}")
        defs += d
        body += c
    body = f"  <defs>\n{defs}  </defs>\n" + body
    for _ in range(26):
        x, y = rng.uniform(60, 1020), rng.uniform(60, 1860)
        s = rng.uniform(10, 22)
        o = rng.uniform(0.25, 0.5)
        body += (f'  <path d="M{x:.0f} {y - s:.0f} Q{x:.0f} {y:.0f} {x + s:.0f} {y:.0f} Q{x:.0f} {y:.0f} '
                 f'{x:.0f} {y + s:.0f} Q{x:.0f} {y:.0f} {x - s:.0f} {y:.0f} Q{x:.0f} {y:.0f} {x:.0f} {y - s:.0f} Z" '
                 f'fill="#FFFFFF" fill-opacity="{o:.2f}"/>\n')
    write("map_sparkles", body, 1080, 1920)


def trophy():
    # The end of the road: a gold cup on a plinth, lit from the top left, with a star on its bowl.
    body = (
        '  <defs>\n'
        '    <linearGradient id="gold" gradientUnits="userSpaceOnUse" x1="60" y1="0" x2="196" y2="0">\n'
        '      <stop offset="0" stop-color="#FFE680"/>\n'
        '      <stop offset="0.45" stop-color="#FFC21A"/>\n'
        '      <stop offset="1" stop-color="#E8960A"/>\n'
        '    </linearGradient>\n'
        '    <linearGradient id="plinth" gradientUnits="userSpaceOnUse" x1="0" y1="196" x2="0" y2="240">\n'
        '      <stop offset="0" stop-color="#7B5CFF"/>\n'
        '      <stop offset="1" stop-color="#4B2FA8"/>\n'
        '    </linearGradient>\n'
        '    <radialGradient id="halo" gradientUnits="userSpaceOnUse" cx="128" cy="128" r="124">\n'
        '      <stop offset="0" stop-color="#FFE680" stop-opacity="0.45"/>\n'
        '      <stop offset="1" stop-color="#FFE680" stop-opacity="0"/>\n'
        '    </radialGradient>\n'
        '  </defs>\n'
        '  <circle cx="128" cy="128" r="124" fill="url(#halo)"/>\n'
        '  <path d="M70 50 C30 50 30 112 84 118" fill="none" stroke="#B56A00" stroke-width="22" stroke-linecap="round"/>\n'
        '  <path d="M186 50 C226 50 226 112 172 118" fill="none" stroke="#B56A00" stroke-width="22" stroke-linecap="round"/>\n'
        '  <path d="M70 50 C30 50 30 112 84 118" fill="none" stroke="url(#gold)" stroke-width="10" stroke-linecap="round"/>\n'
        '  <path d="M186 50 C226 50 226 112 172 118" fill="none" stroke="url(#gold)" stroke-width="10" stroke-linecap="round"/>\n'
        '  <path d="M64 36 L192 36 L188 78 C184 124 160 146 128 148 C96 146 72 124 68 78 Z" fill="url(#gold)" '
        'stroke="#B56A00" stroke-width="7" stroke-linejoin="round"/>\n'
        '  <path d="M112 146 L144 146 L150 186 L106 186 Z" fill="url(#gold)" stroke="#B56A00" stroke-width="7" '
        'stroke-linejoin="round"/>\n'
        '  <rect x="72" y="186" width="112" height="44" rx="12" fill="url(#plinth)" stroke="#2A1870" stroke-width="7"/>\n'
        '  <polygon points="128,62 136.8,80 156.5,82.8 142.2,96.7 145.6,116.3 128,107 110.4,116.3 113.8,96.7 99.5,82.8 119.2,80" '
        'fill="#FFFFFF" fill-opacity="0.9"/>\n'
        '  <ellipse cx="0" cy="0" rx="12" ry="26" transform="translate(88 74) rotate(-12)" fill="#FFFFFF" fill-opacity="0.45"/>\n')
    write("map_trophy", body, 256, 256)


if __name__ == "__main__":
    trophy()
    digits()
    road_stone()
    background_tile()
    sparkles()
