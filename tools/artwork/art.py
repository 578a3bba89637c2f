"""Helpers for generate.sh that are easier in Python than in shell.

  art.py ico OUT.ico (W H RAW)...   pack raw RGBA renders into one .ico
  art.py candles X0 X1 Y0 Y1 N PHASE ALPHA
                                    print an MVG drawing of a candlestick chart
  art.py logo SIZE                  print the MVG drawing of the application mark
  art.py verify ART_DIR             check the written files the installer relies on

Standard library only, so the script runs wherever ImageMagick does.
"""

import math
import os
import struct
import sys


# --- icons -----------------------------------------------------------------

def ico_image(width, height, rgba):
    """One ICO image: BITMAPINFOHEADER, bottom-up BGRA, then the AND mask.

    The colour of fully transparent pixels is zeroed and their mask bit set,
    so the icon also draws correctly where only the mask is honoured.
    """
    xor = bytearray()
    for y in range(height - 1, -1, -1):
        row = rgba[y * width * 4:(y + 1) * width * 4]
        for x in range(width):
            r, g, b, a = row[x * 4:x * 4 + 4]
            xor += bytes((0, 0, 0, 0)) if a == 0 else bytes((b, g, r, a))
    stride = (width + 31) // 32 * 4
    mask = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray(stride)
        for x in range(width):
            if rgba[(y * width + x) * 4 + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def cmd_ico(args):
    out, rest = args[0], args[1:]
    if not rest or len(rest) % 3:
        sys.exit('ico: expected OUT followed by W H RAW triples')
    images = []
    for i in range(0, len(rest), 3):
        w, h, path = int(rest[i]), int(rest[i + 1]), rest[i + 2]
        if not (0 < w <= 256 and 0 < h <= 256):
            sys.exit('ico: %s: %dx%d does not fit an icon' % (path, w, h))
        with open(path, 'rb') as f:
            data = f.read()
        if len(data) != w * h * 4:
            sys.exit('ico: %s holds %d bytes, not %dx%d RGBA' % (path, len(data), w, h))
        images.append((w, h, ico_image(w, h, data)))
    blob = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, img in images:
        # A width or height byte of 0 stands for 256.
        blob += struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for _, _, img in images:
        blob += img
    with open(out, 'wb') as f:
        f.write(blob)


# --- drawings --------------------------------------------------------------

def series(n, phase):
    """A made-up price path that drifts upwards; the same every run."""
    closes, level = [], 0.0
    for i in range(n + 1):
        level += 0.55 + 1.6 * math.sin(i * 0.83 + phase) + 0.9 * math.sin(i * 2.17 + 2 * phase)
        closes.append(level)
    candles = []
    for i in range(1, n + 1):
        o, c = closes[i - 1], closes[i]
        reach = 0.6 + 0.5 * abs(math.sin(i * 1.37 + phase))
        candles.append((o, max(o, c) + reach, min(o, c) - reach, c))
    return candles


def cmd_candles(args):
    x0, x1, y0, y1, n = (int(v) for v in args[:5])
    phase, alpha = float(args[5]), float(args[6])
    candles = series(n, phase)
    lo = min(c[2] for c in candles)
    hi = max(c[1] for c in candles)

    def ymap(v):
        return y1 - (v - lo) / (hi - lo) * (y1 - y0)

    step = (x1 - x0) / n
    body = max(3, int(step * 0.55))
    # Rising candles red, falling green, as the product's own charts draw them.
    up = 'rgba(255,104,104,%.3f)' % alpha
    down = 'rgba(52,214,160,%.3f)' % alpha
    out = ['stroke-width 1']
    for i, (o, h, l, c) in enumerate(candles):
        xc = int(x0 + step * (i + 0.5))
        colour = up if c >= o else down
        top, bottom = sorted((ymap(o), ymap(c)))
        out.append('stroke none fill %s rectangle %d,%d %d,%d' % (
            colour, xc, round(ymap(h)), xc, round(ymap(l))))
        out.append('fill %s rectangle %d,%d %d,%d' % (
            colour, xc - body // 2, round(top), xc - body // 2 + body - 1,
            max(round(top) + 1, round(bottom))))
    # A five-day moving average drawn over the candles.
    points = []
    for i in range(len(candles)):
        window = [c[3] for c in candles[max(0, i - 4):i + 1]]
        points.append('%.1f,%.1f' % (x0 + step * (i + 0.5), ymap(sum(window) / len(window))))
    out.append('fill none stroke rgba(255,206,112,%.3f) stroke-width 1.4 '
               'stroke-linejoin round polyline %s' % (min(1.0, alpha * 1.6), ' '.join(points)))
    print(' '.join(out))


# The application mark: a rounded tile with three rising candles. Each size is
# laid out on its own pixel grid so the small icons stay sharp.
LOGO = {
    # size: (corner radius, body width, wick width, [(x, wick top, wick bottom, body top, body bottom)])
    16: (3, 2, 2, [(3, 9, 14, 10, 13), (7, 5, 12, 6, 10), (11, 2, 9, 3, 7)]),
    32: (6, 4, 2, [(6, 16, 27, 18, 25), (14, 10, 22, 12, 19), (22, 4, 17, 6, 13)]),
    48: (9, 6, 2, [(10, 24, 40, 27, 37), (21, 15, 32, 18, 29), (32, 6, 25, 9, 21)]),
}


def cmd_logo(args):
    size = int(args[0])
    radius, body, wick, candles = LOGO[size]
    out = []
    last = len(candles) - 1
    for i, (x, wt, wb, bt, bb) in enumerate(candles):
        # The newest candle carries the accent colour.
        colour = '#FFC65C' if i == last else 'white'
        wick_alpha = 'rgba(255,255,255,0.62)' if i != last else 'rgba(255,198,92,0.70)'
        wx = x + (body - wick) // 2
        out.append('fill %s rectangle %d,%d %d,%d' % (wick_alpha, wx, wt, wx + wick - 1, wb - 1))
        out.append('fill %s rectangle %d,%d %d,%d' % (colour, x, bt, x + body - 1, bb - 1))
    print('%d %s' % (radius, ' '.join(out)))


# --- checks ----------------------------------------------------------------

def jpeg_facts(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] != b'\xff\xd8':
        raise ValueError('not a JPEG')
    facts, pos = {}, 2
    while pos < len(data):
        if data[pos] != 0xFF:
            raise ValueError('broken marker at %d' % pos)
        marker = data[pos + 1]
        if marker == 0xDA:
            break
        length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
        seg = data[pos + 4:pos + 2 + length]
        if marker == 0xE0 and seg[:5] == b'JFIF\0':
            facts['density'] = struct.unpack('>BHH', seg[7:12])
        elif marker == 0xE1:
            facts['exif'] = True
        elif 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            facts['sof'] = marker
            h, w, comps = struct.unpack('>HHB', seg[1:6])
            facts['size'] = (w, h)
            facts['components'] = comps
        pos += 2 + length
    return facts


def png_facts(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    w, h, depth, ctype = struct.unpack('>IIBB', data[16:26])
    return (w, h), depth, ctype


def ico_facts(path):
    with open(path, 'rb') as f:
        data = f.read()
    reserved, kind, count = struct.unpack('<HHH', data[:6])
    if reserved != 0 or kind != 1:
        raise ValueError('not an icon file')
    sizes = []
    for i in range(count):
        w, h, _, _, planes, bpp, length, offset = struct.unpack(
            '<BBBBHHII', data[6 + 16 * i:22 + 16 * i])
        bi = struct.unpack('<IiiHHI', data[offset:offset + 20])
        w, h = w or 256, h or 256
        if bi[0] != 40 or bi[1] != w or bi[2] != 2 * h or bi[4] != 32 or bi[5] != 0 or bpp != 32:
            raise ValueError('image %d is not a 32-bit BI_RGB %dx%d bitmap' % (i, w, h))
        stride = (w + 31) // 32 * 4
        if length != 40 + w * h * 4 + stride * h or offset + length > len(data):
            raise ValueError('image %d has the wrong length' % i)
        sizes.append((w, h))
    return sizes


def cmd_verify(args):
    art = args[0]
    expected = {int(k): tuple(tuple(int(n) for n in s.split('x')) for s in v.split(','))
                for k, v in (a.split('=') for a in args[1:])}
    problems = []
    for name in ('ready.jpg', 'installing.jpg', 'finished.jpg'):
        try:
            f = jpeg_facts(os.path.join(art, name))
        except (OSError, ValueError) as e:
            problems.append('%s: %s' % (name, e))
            continue
        # OleLoadPicture sizes the picture from the JFIF density; 96 dpi keeps
        # the window at 600 x 300 pixels on a 96 dpi screen.
        if f.get('density') != (1, 96, 96):
            problems.append('%s: JFIF density %r, want 96 dpi' % (name, f.get('density')))
        if f.get('sof') != 0xC0:
            problems.append('%s: not a baseline JPEG' % name)
        if f.get('size') != (600, 300) or f.get('components') != 3:
            problems.append('%s: %r, want 600x300 colour' % (name, f.get('size')))
        if f.get('exif'):
            problems.append('%s: carries EXIF data' % name)
    try:
        size, depth, ctype = png_facts(os.path.join(art, 'mark.png'))
        if size != (250, 250) or depth != 8 or ctype != 6:
            problems.append('mark.png: %r depth %d type %d, want 250x250 8-bit RGBA' % (size, depth, ctype))
    except (OSError, ValueError) as e:
        problems.append('mark.png: %s' % e)
    for ident, sizes in sorted(expected.items()):
        name = 'icon_%d.ico' % ident
        try:
            got = tuple(ico_facts(os.path.join(art, name)))
        except (OSError, ValueError, struct.error) as e:
            problems.append('%s: %s' % (name, e))
            continue
        if got != sizes:
            problems.append('%s: sizes %r, want %r' % (name, got, sizes))
    stray = sorted(set(n for n in os.listdir(art) if n.startswith('icon_'))
                   - set('icon_%d.ico' % i for i in expected))
    if stray:
        problems.append('unexpected files: %s' % ', '.join(stray))
    for p in problems:
        print('artwork: ' + p, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    commands = {'ico': cmd_ico, 'candles': cmd_candles, 'logo': cmd_logo, 'verify': cmd_verify}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        sys.exit(__doc__)
    commands[sys.argv[1]](sys.argv[2:])
