#!/usr/bin/env python3
"""Prints "<width>x<height> <hash>" of a golden PNG as the web page's frame hash has it
(QUOLA_WEB_HASH_FRAME in src/main_web.cpp): FNV-1a 64 over each pixel's R, G, B bytes,
top row first, in 16 hex digits. Reads the 8-bit RGB and RGBA PNGs the goldens are."""
import struct
import sys
import zlib


def rows(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'{path}: not a PNG file')
    at, idat, header = 8, b'', None
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f'{path}: only 8-bit RGB or RGBA PNGs without interlacing are read')
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        yield width, height, step, line
        previous = line


def main():
    h, size = 14695981039346656037, ''
    for width, height, step, line in rows(sys.argv[1]):
        size = f'{width}x{height}'
        for x in range(width):
            for byte in line[x * step:x * step + 3]:
                h = ((h ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    print(f'{size} {h:016x}')


main()
