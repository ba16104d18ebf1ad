"""Track props, exported one .glb each into content/models/props/ (run
through scripts/make-art). Frames are the game's (x right, y up, z forward),
turned into Blender's by `E`.

  Nitro       the nitro canister (0.6 m across, 0.8 m tall, centred on its middle)
  Grandstand  a 10 m module of a three-tier stand with a seated crowd and a roof,
              along z, the tiers stepping up and away to -x (the track is on +x)
  Rock        a rock of unit size about its centre, scaled by the level to each tower
  Gate        the start, finish and checkpoint gates' parts: Pillar (a 4.2 m truss
              tower on its base) and Beam (1 m of truss along x at its middle,
              stretched by the level over the track), Lights (the start lights'
              housing, 2.3 m wide, its five lamps facing -z)

  Arch        a checkpoint's inflatable arch over the track: a tube on a half
              ellipse 9.2 m across (x) and 5.4 m high, with a banner strip at
              the top and weights at its feet, stretched by the level to the width

Materials the game recolours: Arch's `tube` the checkpoint's colour, Rock's `rock` takes the level's scenery colour,
Gate's `truss` the gate's colour.
"""
import math
import os
import random
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bikes import E, box, cylinder_between, empty, export, finish, material, reset  # noqa: E402


def nitro():
    reset()
    blue = material("nitro", (0.1, 0.45, 1.0), 0.3, 0.25, emission=(0.05, 0.25, 0.6))
    white = material("band", (0.95, 0.95, 0.95), 0.1, 0.3)
    metal = material("valve", (0.7, 0.72, 0.75), 1.0, 0.25)
    root = empty("Nitro", (0, 0, 0), None)
    can = empty("Canister", (0, 0, 0), root)
    bpy.ops.mesh.primitive_cylinder_add(vertices=28, radius=0.3, depth=0.8, location=(0, 0, 0))
    body = bpy.context.active_object
    body.name = "Body"
    finish(body, blue, can, bevel=0.06, segments=4)
    for i, y in enumerate((-0.3, 0.3)):
        bpy.ops.mesh.primitive_cylinder_add(vertices=28, radius=0.315, depth=0.07, location=E(0, y, 0))
        band = bpy.context.active_object
        band.name = "Band%d" % i
        finish(band, white, can, bevel=0.01)
    cylinder_between("Neck", (0, 0.38, 0), (0, 0.5, 0), 0.07, metal, can, sides=16)
    cylinder_between("Valve", (-0.09, 0.5, 0), (0.09, 0.5, 0), 0.025, metal, can, sides=10)
    # A bolt of lightning on the front and the back.
    for sz in (1, -1):
        pts = [(-0.06, 0.17), (0.04, 0.02), (-0.02, 0.0), (0.07, -0.17), (-0.04, -0.02), (0.02, 0.0)]
        mesh = bpy.data.meshes.new("Bolt")
        verts = [E(x * sz, y, 0.305 * sz) for x, y in pts]
        mesh.from_pydata(verts, [], [list(range(len(pts)))] if sz > 0 else [list(reversed(range(len(pts))))])
        o = bpy.data.objects.new("Bolt%d" % sz, mesh)
        bpy.context.collection.objects.link(o)
        sol = o.modifiers.new("solid", "SOLIDIFY")
        sol.thickness = 0.01
        finish(o, white, can, smooth=False)
    export("Nitro", "props")


def grandstand():
    reset()
    length = 10.0
    concrete = material("concrete", (0.62, 0.62, 0.6), 0.0, 0.9)
    seats = material("seats", (0.15, 0.3, 0.7), 0.0, 0.6)
    roof = material("roof", (0.85, 0.12, 0.1), 0.2, 0.5)
    steel = material("steel", (0.5, 0.52, 0.55), 0.8, 0.4)
    crowd = [material("crowd%d" % i, c, 0.0, 0.8) for i, c in enumerate(
        [(0.9, 0.2, 0.15), (0.95, 0.8, 0.1), (0.15, 0.4, 0.85), (0.2, 0.7, 0.3), (0.95, 0.95, 0.95), (0.1, 0.1, 0.12)])]
    skin = material("skin", (0.85, 0.66, 0.5), 0.0, 0.7)
    root = empty("Grandstand", (0, 0, 0), None)
    rnd = random.Random(7)
    for t in range(3):
        h = 1.2 + 1.2 * t
        box("Tier%d" % t, (-1.6 * t, h / 2, 0), (1.6, h, length), concrete, root, bevel=0.03, segments=2)
        box("Bench%d" % t, (-1.6 * t - 0.35, h + 0.22, 0), (0.45, 0.12, length - 0.2), seats, root, bevel=0.02, segments=2)
        # The crowd of this tier: seated figures, some gaps.
        for i in range(11):
            if rnd.random() < 0.18:
                continue
            z = -length / 2 + 0.6 + i * (length - 1.2) / 10 + rnd.uniform(-0.15, 0.15)
            x = -1.6 * t - 0.2
            body_h = rnd.uniform(0.42, 0.52)
            box("Fan%d_%d" % (t, i), (x, h + 0.28 + body_h / 2, z), (0.3, body_h, 0.38), rnd.choice(crowd), root,
                bevel=0.0)
            bpy.ops.mesh.primitive_uv_sphere_add(segments=7, ring_count=4, radius=0.11,
                                                 location=E(x, h + 0.3 + body_h + 0.1, z))
            head = bpy.context.active_object
            head.name = "Head%d_%d" % (t, i)
            finish(head, skin, root)
    # Back wall, posts and the roof over the top tier.
    box("BackWall", (-4.1, 2.6, 0), (0.2, 5.2, length), concrete, root, bevel=0.02)
    for z in (-length / 2 + 0.3, length / 2 - 0.3):
        cylinder_between("Post%d" % int(z), (0.3, 0, z), (0.3, 5.1, z), 0.08, steel, root, sides=10)
        cylinder_between("Strut%d" % int(z), (0.3, 5.1, z), (-4.1, 5.6, z), 0.06, steel, root, sides=8)
    box("Roof", (-1.9, 5.35, 0), (5.0, 0.14, length), roof, root, bevel=0.04, pitch=0)
    export("Grandstand", "props")


def rock():
    reset()
    stone = material("rock", (0.6, 0.45, 0.32), 0.0, 0.95)
    root = empty("Rock", (0, 0, 0), None)
    bpy.ops.mesh.primitive_ico_sphere_add(subdivisions=4, radius=0.5, location=(0, 0, 0))
    o = bpy.context.active_object
    o.name = "Stone"
    rnd = random.Random(11)
    # Lumps and ledges: a few broad bumps plus strata, then squared off towards a tower's box.
    bumps = [(rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(0.05, 0.12)) for _ in range(9)]
    for v in o.data.vertices:
        d = v.co.normalized()
        k = 1.0
        for bx, by, bz, a in bumps:
            k += a * max(0.0, d.dot((bx, by, bz)) / math.sqrt(bx * bx + by * by + bz * bz) - 0.5)
        k += 0.04 * math.sin(v.co.z * 37.0)
        # Towards a box: push the sides out so the rock fills most of its collider.
        sq = max(abs(d.x), abs(d.y), abs(d.z))
        v.co = v.co * k / (0.55 + 0.45 * sq) * 0.95
    finish(o, stone, root, smooth=True)
    o.data.auto_smooth_angle = math.radians(35)
    export("Rock", "props")


def gate():
    reset()
    truss = material("truss", (0.9, 0.9, 0.9), 0.6, 0.35)
    base = material("base", (0.2, 0.2, 0.22), 0.3, 0.6)
    root = empty("Gate", (0, 0, 0), None)
    pillar = empty("Pillar", (0, 0, 0), root)
    h, w = 4.2, 0.32
    box("Foot", (0, 0.06, 0), (0.6, 0.12, 0.6), base, pillar, bevel=0.02)
    corners = [(-w / 2, -w / 2), (w / 2, -w / 2), (w / 2, w / 2), (-w / 2, w / 2)]
    for i, (x, z) in enumerate(corners):
        cylinder_between("Chord%d" % i, (x, 0.12, z), (x, h, z), 0.025, truss, pillar, sides=8)
    # Zig-zag braces on each face.
    steps = 8
    for f in range(4):
        (x0, z0), (x1, z1) = corners[f], corners[(f + 1) % 4]
        for k in range(steps):
            y0 = 0.12 + (h - 0.12) * k / steps
            y1 = 0.12 + (h - 0.12) * (k + 1) / steps
            a, b = ((x0, y0, z0), (x1, y1, z1)) if k % 2 == 0 else ((x1, y0, z1), (x0, y1, z0))
            cylinder_between("Brace%d_%d" % (f, k), a, b, 0.012, truss, pillar, sides=6)
    box("Cap", (0, h + 0.03, 0), (w + 0.08, 0.06, w + 0.08), base, pillar, bevel=0.01)
    beam = empty("Beam", (0, 0, 0), root)
    d = 0.3
    for i, (y, z) in enumerate([(-d / 2, -d / 2), (-d / 2, d / 2), (d / 2, -d / 2), (d / 2, d / 2)]):
        cylinder_between("BeamChord%d" % i, (-0.5, y, z), (0.5, y, z), 0.022, truss, beam, sides=8)
    for side in (-d / 2, d / 2):
        cylinder_between("BeamBrace%d" % int(side * 100), (-0.5, -d / 2, side), (0.5, d / 2, side), 0.012, truss, beam,
                         sides=6)
    # The start lights: a housing with five lamps facing the grid (-z), hung under the beam.
    lights = empty("Lights", (0, 0, 0), root)
    lamp = material("lamp", (0.9, 0.1, 0.05), 0.0, 0.3, emission=(0.8, 0.05, 0.02))
    box("Housing", (0, 0, 0), (2.3, 0.5, 0.3), base, lights, bevel=0.04)
    cylinder_between("Hanger0", (-0.8, 0.25, 0), (-0.8, 0.5, 0), 0.03, truss, lights, sides=6)
    cylinder_between("Hanger1", (0.8, 0.25, 0), (0.8, 0.5, 0), 0.03, truss, lights, sides=6)
    for k in range(5):
        x = -0.88 + 0.44 * k
        cylinder_between("Lamp%d" % k, (x, 0, -0.15), (x, 0, -0.19), 0.15, lamp, lights, sides=16)
        box("Visor%d" % k, (x, 0.17, -0.24), (0.36, 0.03, 0.14), base, lights, bevel=0.0)
    export("Gate", "props")


ARCH = dict(half=4.6, height=5.4, tube=0.38, steps=28, banner=(3.2, 0.7))


def arch():
    reset()
    p = ARCH
    tube_m = material("tube", (0.2, 0.75, 0.95), 0.0, 0.45)
    white = material("banner", (0.95, 0.95, 0.95), 0.0, 0.5)
    dark = material("weight", (0.15, 0.15, 0.17), 0.2, 0.7)
    root = empty("Arch", (0, 0, 0), None)
    node = empty("Span", (0, 0, 0), root)
    a, b, r = p["half"], p["height"] - p["tube"], p["tube"]
    pts = [(a * math.cos(math.pi * k / p["steps"]), b * math.sin(math.pi * k / p["steps"]), 0)
           for k in range(p["steps"] + 1)]
    from bikes import tube
    tube("Tube", pts, r, tube_m, node, sides=14)
    # Seams: thin rings round the tube, as an inflated arch has.
    for k in range(2, p["steps"] - 1, 4):
        t = math.pi * k / p["steps"]
        c = (a * math.cos(t), b * math.sin(t), 0)
        d = (-a * math.sin(t), b * math.cos(t), 0)
        n = math.sqrt(d[0] ** 2 + d[1] ** 2)
        e = (c[0] + d[0] / n * 0.03, c[1] + d[1] / n * 0.03, 0)
        cylinder_between("Seam%d" % k, c, e, r * 1.04, white, node, sides=14)
    bw, bh = p["banner"]
    box("Banner", (0, p["height"] - 1.0, 0), (bw, bh, 0.12), white, node, bevel=0.03)
    for side in (-1, 1):
        box("Weight%d" % side, (side * a, 0.15, 0), (0.9, 0.3, 0.9), dark, node, bevel=0.05)
    export("Arch", "props")


if __name__ == "__main__":
    arch()
    gate()
    nitro()
    grandstand()
    rock()
