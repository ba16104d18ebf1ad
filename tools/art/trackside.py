"""Props repeated along the tracks, exported one .glb each into
content/models/props/ (run through scripts/make-art). Frames are the game's
(x right, y up, z forward), turned into Blender's by `E`; every prop stands
on its origin.

Each has two levels of detail as the nodes `LOD0` (near) and `LOD1` (far,
about a fifth of the triangles), which the game switches by distance:

  Cone      a traffic cone, 0.7 m tall on a square foot of 0.42 m
  TyreWall  2 m of tyre wall along z: three columns of stacked tyres, four high,
            with a band strapping them; one side faces +x
  Tree      a broadleaf tree about 7 m tall: trunk and a crown of lumps
  Cactus    a column cactus 4.5 m tall with two arms
  Buoy      a channel buoy: a float (1 m across) with a cage and a top mark;
            the float's waterline is the origin
  Sign      the board posts of the trackside signs: `Legs` (two posts 1.9 m tall
            0.9 m apart behind a frame for a 1.1 x 0.8 m board centred 1.3 m up,
            facing -z)

  Ramp      LipBand: a band of hazard stripes 8 m across (x) and 0.9 m deep (z,
            ending at the origin), laid on a kicker's face at its lip

  Bridge    Railing (2 m of wooden railing along z: posts, two rails and a kick
            board, 1.1 m tall, standing on its origin), Pillar (a bridge pier's shaft of
            unit height, 0.8 m across, stretched to each pier) and PillarCap (its
            head, 0.3 m down from its origin), Pile (a marker pile of unit height,
            0.36 m across) and PileCap (its iron cap, on its origin)

Materials the game recolours: Bridge's `pier` (the scenery colour), `pile` (the marker's colour); Buoy's `paint` (red or green by side), Sign's
`frame` (white by default).
"""
import math
import os
import random
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bikes import E, box, cylinder_between, empty, export, finish, material, reset, sphere  # noqa: E402

# Parameters, in metres of the game's frame (colours as shown on screen, 0..1).
CONE = dict(height=0.7, base=0.42, radius_foot=0.15, radius_top=0.025, bands=((0.33, 0.42), (0.52, 0.58)),
            orange=(1.0, 0.38, 0.05), white=(0.95, 0.95, 0.95))
TYRES = dict(length=2.0, outer=0.33, width=0.26, high=4, colours=((0.08, 0.08, 0.09), (0.08, 0.08, 0.09)),
             band=(0.1, 0.35, 0.9))
TREE = dict(trunk_h=3.0, trunk_r=0.22, crown=((0, 4.6, 0, 1.9), (0.9, 4.0, 0.4, 1.4), (-0.8, 4.3, -0.5, 1.5),
                                                 (0.2, 5.8, -0.2, 1.4), (-0.3, 3.7, 0.9, 1.2)),
            bark=(0.36, 0.25, 0.16), leaves=(0.22, 0.48, 0.16))
CACTUS = dict(height=4.5, radius=0.32, ribs=12, arms=((1, 1.6, 0.9, 1.4), (-1, 2.3, 0.7, 1.1)),
              green=(0.32, 0.52, 0.26), flower=(0.95, 0.55, 0.7))
BUOY = dict(radius=0.5, draft=0.35, freeboard=0.45, cage_h=1.3, paint=(0.85, 0.1, 0.08), white=(0.95, 0.95, 0.95))
SIGN = dict(height=1.9, spread=0.9, board=(1.1, 0.8), board_y=1.3, post_r=0.04)


def lods(name):
    root = empty(name, (0, 0, 0), None)
    return root, empty("LOD0", (0, 0, 0), root), empty("LOD1", (0, 0, 0), root)


def lathe(name, profile, sides, mat, parent, smooth=True):
    """A surface of revolution about y through (radius, y) points, bottom to top, closed at both ends."""
    mesh = bpy.data.meshes.new(name)
    verts, faces = [], []
    for r, y in profile:
        for s in range(sides):
            a = 2 * math.pi * s / sides
            verts.append(E(r * math.cos(a), y, r * math.sin(a)))
    rows = len(profile)
    for k in range(rows - 1):
        for s in range(sides):
            a, b = k * sides + s, k * sides + (s + 1) % sides
            faces.append([a, b, b + sides, a + sides])
    faces.append(list(reversed(range(sides))))
    faces.append([(rows - 1) * sides + s for s in range(sides)])
    mesh.from_pydata(verts, [], faces)
    mesh.validate()
    o = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(o)
    return finish(o, mat, parent, smooth=smooth)


def cone():
    reset()
    p = CONE
    orange = material("orange", p["orange"], 0.0, 0.45)
    white = material("reflector", p["white"], 0.1, 0.3, emission=(0.15, 0.15, 0.15))
    black = material("foot", (0.1, 0.1, 0.1), 0.0, 0.8)
    _, near, far = lods("Cone")
    for node, sides, bevel in ((near, 24, 0.015), (far, 8, 0.0)):
        box("Foot", (0, 0.02, 0), (p["base"], 0.04, p["base"]), black, node, bevel=bevel, segments=2)
        h, r0, r1 = p["height"], p["radius_foot"], p["radius_top"]
        r = lambda y: r0 + (r1 - r0) * (y - 0.04) / (h - 0.04)  # noqa: E731
        # The body in slices, so the reflective bands are their own rings.
        cuts = [0.04] + [y for band in p["bands"] for y in band] + [h]
        for i in range(len(cuts) - 1):
            y0, y1 = cuts[i], cuts[i + 1]
            lathe("Ring%d" % i, [(r(y0), y0), (r(y1), y1)], sides, white if i % 2 else orange, node)
    export("Cone", "props")


def tyre_wall():
    reset()
    p = TYRES
    rubber = material("rubber", p["colours"][0], 0.0, 0.85)
    band = material("band", p["band"], 0.2, 0.5)
    _, near, far = lods("TyreWall")
    rnd = random.Random(5)
    n = int(p["length"] / (2 * p["outer"]))
    for node, major, minor in ((near, 14, 6), (far, 8, 3)):
        for col in range(n):
            z = -p["length"] / 2 + p["outer"] * (2 * col + 1)
            for k in range(p["high"]):
                y = p["width"] * (k + 0.5)
                bpy.ops.mesh.primitive_torus_add(major_radius=p["outer"] - p["width"] * 0.3,
                                                 minor_radius=p["width"] * 0.5, major_segments=major,
                                                 minor_segments=minor, location=E(rnd.uniform(-0.02, 0.02), y, z))
                t = bpy.context.active_object
                t.name = "Tyre%d_%d" % (col, k)
                t.scale = (1.0, 1.0, 0.62)
                bpy.ops.object.transform_apply(scale=True)
                finish(t, rubber, node)
        # A band strapping the stack's face, on the track's side.
        box("Band", (p["outer"] - 0.02, p["width"] * p["high"] * 0.62, 0), (0.04, 0.16, p["length"] - 0.1), band,
            node, bevel=0.01 if node is near else 0.0)
    export("TyreWall", "props")


def tree():
    reset()
    p = TREE
    bark = material("bark", p["bark"], 0.0, 0.9)
    leaves = material("leaves", p["leaves"], 0.0, 0.8)
    _, near, far = lods("Tree")
    for node, sides, segs in ((near, 10, 12), (far, 5, 6)):
        lathe("Trunk", [(p["trunk_r"] * 1.4, 0), (p["trunk_r"], 0.6), (p["trunk_r"] * 0.7, p["trunk_h"]),
                        (p["trunk_r"] * 0.4, p["trunk_h"] + 1.2)], sides, bark, node)
        if node is near:
            for i, (a, up) in enumerate(((0.6, 2.4), (2.6, 2.8), (4.4, 2.2))):
                tip = (math.cos(a) * 1.1, up + 1.0, math.sin(a) * 1.1)
                cylinder_between("Branch%d" % i, (0, up, 0), tip, 0.07, bark, node, sides=6)
        rnd = random.Random(3)
        for i, (x, y, z, r) in enumerate(p["crown"]):
            o = sphere("Crown%d" % i, (x, y, z), r, leaves, node, scale=(1, 0.85, 1), segments=segs)
            if node is near:
                # Lumps, so the crown does not read as balls.
                for v in o.data.vertices:
                    v.co *= 1 + 0.12 * rnd.uniform(-1, 1)
    export("Tree", "props")


def cactus():
    reset()
    p = CACTUS
    green = material("cactus", p["green"], 0.0, 0.7)
    flower = material("flower", p["flower"], 0.0, 0.6)

    def ribbed(name, bottom, top, radius, ribs, node):
        """A ribbed column from `bottom` to `top` (game frame), rounded at the top."""
        h = top[1] - bottom[1]
        prof = [(radius, 0), (radius, h - radius * 0.9), (radius * 0.75, h - radius * 0.35), (radius * 0.2, h)]
        if ribs:
            # The ribs: every other vertex of a ring pulled in.
            o = lathe(name, prof, ribs * 2, green, node)
            for i, v in enumerate(o.data.vertices):
                if i % 2:
                    v.co.x *= 0.86
                    v.co.y *= 0.86
        else:
            o = lathe(name, prof, 6, green, node)
        o.location = E(*bottom)
        return o

    _, near, far = lods("Cactus")
    for node, ribs in ((near, p["ribs"]), (far, 0)):
        ribbed("Stem", (0, 0, 0), (0, p["height"], 0), p["radius"], ribs, node)
        for i, (side, at, out, up) in enumerate(p["arms"]):
            r = p["radius"] * 0.62
            # The elbow: out from the stem, then up.
            sides = ribs * 2 if ribs else 6
            elbow = (side * out, at, 0)
            cylinder_between("Arm%d" % i, (0, at, 0), (side * (out + r * 0.2), at + r * 0.4, 0), r, green, node,
                             sides=sides)
            ribbed("ArmUp%d" % i, elbow, (side * out, at + up, 0), r, ribs, node)
        if node is near:
            sphere("Flower", (0, p["height"] + 0.02, 0), 0.09, flower, node, scale=(1, 0.6, 1), segments=8)
    export("Cactus", "props")


def buoy():
    reset()
    p = BUOY
    paint = material("paint", p["paint"], 0.1, 0.5)
    white = material("band", p["white"], 0.0, 0.5)
    steel = material("steel", (0.3, 0.3, 0.32), 0.8, 0.4)
    lamp = material("lamp", (1.0, 0.9, 0.5), 0.0, 0.3, emission=(1.0, 0.8, 0.3))
    _, near, far = lods("Buoy")
    R, fb, d = p["radius"], p["freeboard"], p["draft"]
    for node, sides in ((near, 20), (far, 8)):
        lathe("Float", [(R * 0.55, -d), (R * 0.95, -d * 0.4), (R, 0.0), (R, fb * 0.6), (R * 0.85, fb)], sides, paint,
              node)
        lathe("Stripe", [(R * 1.01, fb * 0.15), (R * 1.01, fb * 0.45)], sides, white, node)
        ch = p["cage_h"]
        legs = 4 if node is near else 3
        for i in range(legs):
            a = 2 * math.pi * (i + 0.5) / legs
            cylinder_between("Leg%d" % i, (math.cos(a) * R * 0.7, fb, math.sin(a) * R * 0.7),
                             (math.cos(a) * R * 0.25, fb + ch, math.sin(a) * R * 0.25), 0.03, paint, node,
                             sides=6 if node is near else 4)
        if node is near:
            for k, y in enumerate((0.45, 0.9)):
                rr = R * (0.7 - 0.45 * y / ch)
                bpy.ops.mesh.primitive_torus_add(major_radius=rr, minor_radius=0.02, major_segments=16,
                                                 minor_segments=4, location=E(0, fb + y, 0))
                finish(bpy.context.active_object, steel, node).name = "Hoop%d" % k
        box("Mark", (0, fb + ch + 0.2, 0), (0.4, 0.4, 0.08), paint, node, bevel=0.02 if node is near else 0.0)
        lathe("Lamp", [(0.06, fb + ch + 0.4), (0.06, fb + ch + 0.55)], 10 if node is near else 4, lamp, node)
    export("Buoy", "props")


def sign():
    reset()
    p = SIGN
    frame = material("frame", (0.95, 0.95, 0.95), 0.5, 0.35)
    dark = material("base", (0.2, 0.2, 0.22), 0.3, 0.6)
    root = empty("Sign", (0, 0, 0), None)
    legs = empty("Legs", (0, 0, 0), root)
    bw, bh = p["board"]
    for side in (-1, 1):
        x = side * p["spread"] / 2
        cylinder_between("Post%d" % side, (x, 0, 0.07), (x, p["height"], 0.07), p["post_r"], frame, legs, sides=10)
        box("Foot%d" % side, (x, 0.04, 0.07), (0.22, 0.08, 0.22), dark, legs, bevel=0.015)
        bpy.ops.mesh.primitive_uv_sphere_add(segments=10, ring_count=5, radius=p["post_r"] * 1.3,
                                             location=E(x, p["height"], 0.07))
        finish(bpy.context.active_object, frame, legs).name = "Cap%d" % side
    # The board's frame, just behind where the board sits (the board faces -z, the way riders come from).
    y0, y1 = p["board_y"] - bh / 2 - 0.03, p["board_y"] + bh / 2 + 0.03
    for name, a, b in (("Top", (-bw / 2 - 0.03, y1, 0.045), (bw / 2 + 0.03, y1, 0.045)),
                       ("Bottom", (-bw / 2 - 0.03, y0, 0.045), (bw / 2 + 0.03, y0, 0.045)),
                       ("Left", (-bw / 2 - 0.03, y0, 0.045), (-bw / 2 - 0.03, y1, 0.045)),
                       ("Right", (bw / 2 + 0.03, y0, 0.045), (bw / 2 + 0.03, y1, 0.045))):
        cylinder_between("Frame" + name, a, b, 0.025, frame, legs, sides=8)
    export("Sign", "props")


def ramp():
    reset()
    yellow = material("hazard", (0.98, 0.78, 0.05), 0.1, 0.5)
    black = material("hazard_dark", (0.08, 0.08, 0.08), 0.1, 0.6)
    root = empty("Ramp", (0, 0, 0), None)
    band = empty("LipBand", (0, 0, 0), root)
    width, depth, n, lean = 8.0, 0.9, 16, 0.45
    for k in range(n):
        x0 = -width / 2 + k * width / n
        x1 = x0 + width / n
        quad = [(x0, -depth), (x1, -depth), (x1 + lean, 0), (x0 + lean, 0)]
        quad = [(max(-width / 2, min(width / 2, x)), z) for x, z in quad]
        mesh = bpy.data.meshes.new("Stripe")
        mesh.from_pydata([E(x, 0, z) for x, z in quad], [], [[3, 2, 1, 0]])
        o = bpy.data.objects.new("Stripe%d" % k, mesh)
        bpy.context.collection.objects.link(o)
        sol = o.modifiers.new("solid", "SOLIDIFY")
        sol.thickness = 0.02
        finish(o, yellow if k % 2 else black, band, smooth=False)
    export("Ramp", "props")


def bridge():
    reset()
    wood = material("wood", (0.55, 0.38, 0.22), 0.0, 0.8)
    pier = material("pier", (0.7, 0.7, 0.68), 0.0, 0.9)
    pile = material("pile", (0.85, 0.12, 0.1), 0.1, 0.6)
    iron = material("iron", (0.25, 0.25, 0.27), 0.7, 0.5)
    root = empty("Bridge", (0, 0, 0), None)
    rail = empty("Railing", (0, 0, 0), root)
    for z in (-0.9, 0.1):
        box("Post%d" % int(z * 10), (0, 0.55, z + 0.4), (0.14, 1.1, 0.14), wood, rail, bevel=0.02)
    for y in (0.55, 1.05):
        box("Rail%d" % int(y * 10), (0, y, 0), (0.08, 0.1, 2.0), wood, rail, bevel=0.015)
    box("Kick", (0, 0.12, 0), (0.05, 0.22, 2.0), wood, rail, bevel=0.01)
    # Stretched to their height: the shafts; put on top at their own size: the caps.
    pil = empty("Pillar", (0, 0, 0), root)
    lathe("Shaft", [(0.46, 0.0), (0.4, 0.1), (0.36, 1.0)], 14, pier, pil)
    cap = empty("PillarCap", (0, 0, 0), root)
    lathe("Head", [(0.36, -0.3), (0.5, -0.1), (0.5, 0.0)], 14, pier, cap)
    pl = empty("Pile", (0, 0, 0), root)
    lathe("Timber", [(0.18, 0.0), (0.18, 1.0)], 12, pile, pl)
    pc = empty("PileCap", (0, 0, 0), root)
    lathe("Iron", [(0.2, -0.06), (0.2, 0.0), (0.05, 0.02)], 12, iron, pc)
    export("Bridge", "props")


if __name__ == "__main__":
    bridge()
    ramp()
    cone()
    tyre_wall()
    tree()
    cactus()
    buoy()
    sign()
