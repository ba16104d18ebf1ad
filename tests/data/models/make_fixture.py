#!/usr/bin/env python3
"""Writes fixture.glb, the small model the loader's tests read: a hierarchy of
four named nodes (one without a mesh), two meshes (one of two primitives),
three materials with every field the loader reads, and one embedded PNG.

    python3 tests/data/models/make_fixture.py   # rewrites tests/data/models/fixture.glb
"""
import json
import os
import struct
import zlib


def png(width, height, rows):
    """An 8-bit RGBA PNG of `rows` (lists of (r, g, b, a))."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Buffer:
    def __init__(self):
        self.data = bytearray()
        self.views = []
        self.accessors = []

    def view(self, blob):
        while len(self.data) % 4:
            self.data.append(0)
        self.views.append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(blob)})
        self.data += blob
        return len(self.views) - 1

    def accessor(self, fmt, values, kind, component, **extra):
        blob = b"".join(struct.pack("<" + fmt, *v) if isinstance(v, tuple) else struct.pack("<" + fmt, v) for v in values)
        acc = {"bufferView": self.view(blob), "componentType": component, "count": len(values), "type": kind}
        acc.update(extra)
        self.accessors.append(acc)
        return len(self.accessors) - 1


FLOAT, U8, U16 = 5126, 5121, 5123
b = Buffer()
# Body primitive 0: a quad in the xy plane facing +z (glTF), counter-clockwise.
quad_pos = b.accessor("fff", [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], "VEC3", FLOAT,
                      min=[0, 0, 0], max=[1, 1, 0])
quad_nrm = b.accessor("fff", [(0, 0, 1)] * 4, "VEC3", FLOAT)
quad_tan = b.accessor("ffff", [(1, 0, 0, 1)] * 4, "VEC4", FLOAT)
quad_uv = b.accessor("ff", [(0, 1), (1, 1), (1, 0), (0, 0)], "VEC2", FLOAT)
quad_idx = b.accessor("H", [0, 1, 2, 0, 2, 3], "SCALAR", U16)
# Body primitive 1: one triangle with byte indices and vertex colours.
glass_pos = b.accessor("fff", [(0, 0, 1), (1, 0, 1), (0, 1, 1)], "VEC3", FLOAT, min=[0, 0, 1], max=[1, 1, 1])
glass_col = b.accessor("BBBB", [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 128)], "VEC4", U8, normalized=True)
glass_idx = b.accessor("B", [0, 1, 2], "SCALAR", U8)
# Wheel: one triangle without indices or normals.
wheel_pos = b.accessor("fff", [(0, 0, 0), (0, 1, 0), (0, 0, 1)], "VEC3", FLOAT, min=[0, 0, 0], max=[0, 1, 1])
wheel_uv = b.accessor("ff", [(0, 0), (1, 0), (0, 1)], "VEC2", FLOAT)
picture = b.view(png(3, 2, [[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)],
                            [(255, 255, 255, 0), (0, 0, 0, 255), (128, 128, 128, 255)]]))

gltf = {
    "asset": {"version": "2.0", "generator": "make_fixture.py"},
    "scene": 0,
    "scenes": [{"nodes": [0]}],
    "nodes": [
        {"name": "Root", "translation": [1, 2, 3], "children": [1, 2]},
        # 90 degrees about +y.
        {"name": "Body", "mesh": 0, "rotation": [0, 0.70710678, 0, 0.70710678]},
        {"name": "Wheel", "mesh": 1, "translation": [0.5, 0, 0], "scale": [2, 2, 2], "children": [3]},
        {"name": "Seat", "translation": [0, 0.8, 0]},
    ],
    "meshes": [
        {"name": "BodyMesh", "primitives": [
            {"attributes": {"POSITION": quad_pos, "NORMAL": quad_nrm, "TANGENT": quad_tan, "TEXCOORD_0": quad_uv},
             "indices": quad_idx, "material": 0},
            {"attributes": {"POSITION": glass_pos, "COLOR_0": glass_col}, "indices": glass_idx, "material": 1}]},
        {"name": "WheelMesh", "primitives": [
            {"attributes": {"POSITION": wheel_pos, "TEXCOORD_0": wheel_uv}, "material": 2}]},
    ],
    "materials": [
        {"name": "paint",
         "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.2, 0.0, 1], "metallicFactor": 0.7, "roughnessFactor": 0.3},
         "normalTexture": {"index": 0, "scale": 0.5}, "emissiveFactor": [1, 0, 0]},
        {"name": "glass", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 0.4]}, "alphaMode": "BLEND",
         "doubleSided": True},
        {"name": "decal", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}, "alphaMode": "MASK",
         "alphaCutoff": 0.3, "emissiveTexture": {"index": 0}},
    ],
    "textures": [{"source": 0}],
    "images": [{"bufferView": picture, "mimeType": "image/png"}],
    "accessors": b.accessors,
    "bufferViews": b.views,
    "buffers": [{"byteLength": len(b.data)}],
}

text = json.dumps(gltf, separators=(",", ":")).encode()
text += b" " * (-len(text) % 4)
binary = bytes(b.data) + b"\x00" * (-len(b.data) % 4)
body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(binary), 0x004E4942) + binary
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture.glb")
with open(out, "wb") as f:
    f.write(struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body)
print(out, 12 + len(body), "bytes")
