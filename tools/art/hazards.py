"""The hazards' looks, exported one .glb each into content/models/props/ (run
through scripts/make-art). Frames are the game's (x right, y up, z forward),
turned into Blender's by `E`; each node sits where the level builder puts the
object it draws (the hazards keep their colliders, the models only draw).

  Windmill     Head (the nacelle at the fan's centre, 1.2 m behind it, with the arm
               out to the tower at x = 10 m), Sail (one blade along +y from 0.7 m
               to 8.2 m, 1.3 m wide), Hub, Tower (1 m tall, stretched to the tower)
  FerrisWheel  Wheel (rim of 10 m radius with its spokes, about the axle along z),
               Cabin (the gondola hanging from its pivot, car centred 1.7 m below)
  Crusher      Block (the falling block, 8.4 x 2.4 x 3 m, hazard stripes on its
               faces), Post (a 9 m steel column), Beam (1 m of steel girder along x)
  Volcano      Mountain (from 45 m below the road to the crater rim at 24 m,
               radius 24 m at the foot, crater 6 m across)
  Log          Log (3.4 m along x, radius 0.55 m, about its middle)
  Boulder      Stone (a rounded boulder of unit size about its centre)

Materials the game recolours: Windmill's `canvas` (the sails' colours),
Crusher's `steel`, Volcano's and Boulder's `rock` (the level's colours).
"""
import math
import os
import random
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bikes import E, box, cylinder_between, empty, export, finish, material, reset  # noqa: E402
from trackside import lathe  # noqa: E402

WINDMILL = dict(blade=7.5, root=0.7, width=1.3, tower_x=10.0, wood=(0.55, 0.38, 0.22), cap=(0.75, 0.15, 0.12))
FERRIS = dict(radius=10.0, depth=1.0, spokes=8, steel=(0.92, 0.92, 0.94), car=(0.85, 0.12, 0.1))
CRUSHER = dict(size=(8.4, 2.4, 3.0), stripe=0.5, yellow=(0.98, 0.78, 0.05), black=(0.08, 0.08, 0.08))
VOLCANO = dict(foot=-45.0, rim=24.0, foot_r=24.0, rim_r=8.5, crater_r=6.0, crater_depth=3.0, sides=40)
LOG = dict(length=3.4, radius=0.55, bark=(0.42, 0.28, 0.16), wood=(0.82, 0.66, 0.45))


def windmill():
    reset()
    p = WINDMILL
    wood = material("wood", p["wood"], 0.0, 0.8)
    canvas = material("canvas", (0.95, 0.95, 0.92), 0.0, 0.7)
    cap = material("cap", p["cap"], 0.1, 0.5)
    dark = material("iron", (0.2, 0.2, 0.22), 0.7, 0.5)
    root = empty("Windmill", (0, 0, 0), None)
    head = empty("Head", (0, 0, 0), root)
    # The cap house round the shaft: a box with a pitched roof, and the arm to the tower.
    box("House", (0, 0, 1.3), (1.5, 1.4, 2.4), wood, head, bevel=0.06)
    box("Roof", (0, 0.85, 1.3), (1.7, 0.5, 2.6), cap, head, bevel=0.05, taper=(0.35, 1.0))
    cylinder_between("Shaft", (0, 0, 0.1), (0, 0, 0.6), 0.18, dark, head, sides=12)
    box("Arm", (p["tower_x"] / 2, 0, 1.2), (p["tower_x"], 0.45, 0.45), wood, head, bevel=0.04)
    cylinder_between("Brace", (p["tower_x"] - 0.5, -2.2, 1.2), (1.0, 0, 1.2), 0.1, wood, head, sides=8)
    sail = empty("Sail", (0, 0, 0), root)
    y0, y1, w = p["root"], p["root"] + p["blade"], p["width"]
    # The whip (spar) up the middle, a lattice of bars and the canvas on them.
    box("Whip", (0, (y0 + y1) / 2 - 0.35, 0.02), (0.22, p["blade"] + 0.7, 0.22), wood, sail, bevel=0.03)
    for x in (-w / 2, w / 2):
        box("Rail%d" % int(x * 10), (x, (y0 + y1) / 2, 0), (0.09, p["blade"], 0.09), wood, sail, bevel=0.0)
    for k in range(9):
        y = y0 + p["blade"] * k / 8
        box("Bar%d" % k, (0, y, 0), (w, 0.07, 0.07), wood, sail, bevel=0.0)
    box("Canvas", (0, (y0 + y1) / 2, -0.06), (w - 0.12, p["blade"] - 0.2, 0.03), canvas, sail, bevel=0.0)
    hub = empty("Hub", (0, 0, 0), root)
    bpy.ops.mesh.primitive_cylinder_add(vertices=20, radius=0.6, depth=0.5, location=(0, 0, 0),
                                        rotation=(math.radians(90), 0, 0))
    finish(bpy.context.active_object, wood, hub, bevel=0.05).name = "Boss"
    for i in range(6):
        a = 2 * math.pi * i / 6
        cylinder_between("Bolt%d" % i, (math.cos(a) * 0.4, math.sin(a) * 0.4, -0.25),
                         (math.cos(a) * 0.4, math.sin(a) * 0.4, -0.32), 0.05, dark, hub, sides=6)
    tower = empty("Tower", (0, 0, 0), root)
    lathe("Shell", [(1.0, 0), (0.85, 0.9), (0.8, 1.0)], 16, wood, tower)
    export("Windmill", "props")


def ferris():
    reset()
    p = FERRIS
    steel = material("steel", p["steel"], 0.6, 0.35)
    car = material("car", p["car"], 0.2, 0.4)
    glass = material("glass", (0.55, 0.75, 0.85), 0.1, 0.1)
    dark = material("floor", (0.2, 0.2, 0.22), 0.3, 0.6)
    root = empty("FerrisWheel", (0, 0, 0), None)
    wheel = empty("Wheel", (0, 0, 0), root)
    R, d = p["radius"], p["depth"]
    for i, z in enumerate((-d / 2, d / 2)):
        bpy.ops.mesh.primitive_torus_add(major_radius=R, minor_radius=0.16, major_segments=40, minor_segments=5,
                                         location=E(0, 0, z), rotation=(math.radians(90), 0, 0))
        finish(bpy.context.active_object, steel, wheel).name = "Ring%d" % i
        bpy.ops.mesh.primitive_torus_add(major_radius=R * 0.55, minor_radius=0.09, major_segments=24,
                                         minor_segments=4, location=E(0, 0, z), rotation=(math.radians(90), 0, 0))
        finish(bpy.context.active_object, steel, wheel).name = "Inner%d" % i
    for k in range(p["spokes"] * 2):
        a = math.pi * k / p["spokes"]
        for z in (-d / 2, d / 2):
            cylinder_between("Spoke%d_%d" % (k, int(z * 10)), (0, 0, z * 0.4), (math.cos(a) * R, math.sin(a) * R, z),
                             0.07, steel, wheel, sides=4)
        cylinder_between("Cross%d" % k, (math.cos(a) * R, math.sin(a) * R, -d / 2),
                         (math.cos(a) * R, math.sin(a) * R, d / 2), 0.06, steel, wheel, sides=5)
    bpy.ops.mesh.primitive_cylinder_add(vertices=16, radius=0.7, depth=d + 0.4, location=(0, 0, 0),
                                        rotation=(math.radians(90), 0, 0))
    finish(bpy.context.active_object, dark, wheel, bevel=0.05).name = "Boss"
    cabin = empty("Cabin", (0, 0, 0), root)
    cylinder_between("Hanger", (0, 0.1, 0), (0, -0.8, 0), 0.07, steel, cabin, sides=8)
    box("Floor", (0, -2.5, 0), (2.6, 0.2, 2.2), dark, cabin, bevel=0.05)
    box("Tub", (0, -2.05, 0), (2.5, 0.75, 2.1), car, cabin, bevel=0.12, segments=3)
    box("Roof", (0, -0.85, 0), (2.7, 0.22, 2.3), car, cabin, bevel=0.1, taper=(0.8, 1.0))
    for x in (-1.15, 1.15):
        for z in (-0.95, 0.95):
            cylinder_between("Pillar%d%d" % (x > 0, z > 0), (x, -1.7, z), (x, -0.95, z), 0.04, steel, cabin, sides=6)
    box("Window", (0, -1.35, 0), (2.3, 0.6, 1.9), glass, cabin, bevel=0.02)
    export("FerrisWheel", "props")


def crusher():
    reset()
    p = CRUSHER
    steel = material("steel", (0.55, 0.55, 0.58), 0.7, 0.45)
    yellow = material("hazard", p["yellow"], 0.1, 0.5)
    black = material("hazard_dark", p["black"], 0.1, 0.6)
    root = empty("Crusher", (0, 0, 0), None)
    block = empty("Block", (0, 0, 0), root)
    sx, sy, sz = p["size"]
    box("Body", (0, 0, 0), (sx - 0.1, sy, sz - 0.2), steel, block, bevel=0.08)
    # Ribs on the top and the hazard stripes, slanted, on the front and back faces.
    for k in range(5):
        x = -sx / 2 + 0.6 + k * (sx - 1.2) / 4
        box("Rib%d" % k, (x, sy / 2 + 0.12, 0), (0.25, 0.25, sz - 0.5), steel, block, bevel=0.03)
    n = int(sx / p["stripe"])
    h = sy * 0.45
    for face in (-1, 1):
        z = face * (sz / 2 - 0.09)
        for k in range(n):
            x0 = -sx / 2 + k * sx / n
            x1 = x0 + sx / n
            lean = 0.35
            verts = [E(x0, -h, z), E(x1, -h, z), E(x1 + lean, h, z), E(x0 + lean, h, z)]
            # Clipped to the block's face.
            verts = [v if abs(-v.x) <= sx / 2 - 0.05 else E(math.copysign(sx / 2 - 0.05, -v.x), v.z, z) for v in verts]
            mesh = bpy.data.meshes.new("Stripe")
            face_idx = [0, 1, 2, 3] if face < 0 else [3, 2, 1, 0]
            mesh.from_pydata(verts, [], [face_idx])
            o = bpy.data.objects.new("Stripe%d_%d" % (face, k), mesh)
            bpy.context.collection.objects.link(o)
            sol = o.modifiers.new("solid", "SOLIDIFY")
            sol.thickness = 0.04
            finish(o, yellow if k % 2 else black, block, smooth=False)
    post = empty("Post", (0, 0, 0), root)
    box("Column", (0, 4.5, 0), (0.5, 9, 0.6), steel, post, bevel=0.04)
    box("Plate", (0, 0.05, 0), (1.0, 0.1, 1.0), steel, post, bevel=0.02)
    for k in range(3):
        box("Band%d" % k, (0, 1.5 + k * 0.7, 0), (0.56, 0.35, 0.66), yellow if k % 2 else black, post, bevel=0.01)
    beam = empty("Beam", (0, 0, 0), root)
    # An I-girder: flanges and a web.
    box("FlangeTop", (0, 0.27, 0), (1.0, 0.06, 0.6), steel, beam, bevel=0.0)
    box("FlangeBottom", (0, -0.27, 0), (1.0, 0.06, 0.6), steel, beam, bevel=0.0)
    box("Web", (0, 0, 0), (1.0, 0.5, 0.1), steel, beam, bevel=0.0)
    export("Crusher", "props")


def volcano():
    reset()
    p = VOLCANO
    rock = material("rock", (0.28, 0.22, 0.2), 0.0, 0.95)
    crust = material("crust", (0.45, 0.16, 0.08), 0.0, 0.8, emission=(0.35, 0.08, 0.02))
    root = empty("Volcano", (0, 0, 0), None)
    node = empty("Mountain", (0, 0, 0), root)
    rnd = random.Random(17)
    rows = 14
    prof = []
    for k in range(rows + 1):
        t = k / rows
        # Concave flanks, steepening towards the rim.
        r = p["rim_r"] + (p["foot_r"] - p["rim_r"]) * (1 - t) ** 1.6
        prof.append((r, p["foot"] + (p["rim"] - p["foot"]) * t))
    prof.append((p["crater_r"], p["rim"] - p["crater_depth"] * 0.3))
    o = lathe("Cone", prof, p["sides"], rock, node)
    # Ridges and gullies down the flanks.
    for v in o.data.vertices:
        a = math.atan2(v.co.y, v.co.x)
        k = 1 + 0.06 * math.sin(7 * a) + 0.04 * math.sin(13 * a + 1.3) + 0.03 * rnd.uniform(-1, 1)
        v.co.x *= k
        v.co.y *= k
    o.data.auto_smooth_angle = math.radians(60)
    # Glowing crust streaks below the rim.
    for i in range(5):
        a = 2 * math.pi * (i + rnd.uniform(0, 0.5)) / 5
        top = (math.cos(a) * p["rim_r"] * 0.98, p["rim"] - 0.5, math.sin(a) * p["rim_r"] * 0.98)
        bot = (math.cos(a) * 13.5, p["rim"] - 9.0, math.sin(a) * 13.5)
        cylinder_between("Flow%d" % i, top, bot, 0.55, crust, node, sides=6)
    export("Volcano", "props")


def log():
    reset()
    p = LOG
    bark = material("bark", p["bark"], 0.0, 0.9)
    wood = material("endgrain", p["wood"], 0.0, 0.7)
    root = empty("Logs", (0, 0, 0), None)
    node = empty("Log", (0, 0, 0), root)
    L, r = p["length"], p["radius"]
    bpy.ops.mesh.primitive_cylinder_add(vertices=18, radius=r, depth=L - 0.04, location=(0, 0, 0),
                                        rotation=(0, math.radians(90), 0))
    o = bpy.context.active_object
    o.name = "Trunk"
    rnd = random.Random(23)
    for v in o.data.vertices:
        k = 1 + 0.05 * rnd.uniform(-1, 1)
        v.co.y *= k
        v.co.z *= k
    finish(o, bark, node, bevel=0.03)
    for x in (-L / 2, L / 2):
        bpy.ops.mesh.primitive_cylinder_add(vertices=18, radius=r * 0.92, depth=0.04,
                                            location=E(x, 0, 0), rotation=(0, math.radians(90), 0))
        finish(bpy.context.active_object, wood, node).name = "Cut%d" % int(x > 0)
    cylinder_between("Stub", (0.4, r * 0.7, 0), (0.6, r + 0.35, 0.1), 0.09, bark, node, sides=7)
    export("Log", "props")


def boulder():
    reset()
    stone = material("rock", (0.5, 0.33, 0.22), 0.0, 0.95)
    root = empty("Boulder", (0, 0, 0), None)
    bpy.ops.mesh.primitive_ico_sphere_add(subdivisions=3, radius=0.5, location=(0, 0, 0))
    o = bpy.context.active_object
    o.name = "Stone"
    rnd = random.Random(29)
    cuts = [(rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1)) for _ in range(7)]
    for v in o.data.vertices:
        d = v.co.normalized()
        k = 1.0
        # Flat fracture faces: points past a plane are pulled back onto it.
        for c in cuts:
            n = math.sqrt(c[0] ** 2 + c[1] ** 2 + c[2] ** 2)
            dot = (d.x * c[0] + d.y * c[1] + d.z * c[2]) / n
            k = min(k, 0.82 / dot) if dot > 0.82 else k
        v.co = v.co * k * (1 + 0.04 * rnd.uniform(-1, 1))
    finish(o, stone, root, smooth=True)
    o.data.auto_smooth_angle = math.radians(40)
    export("Boulder", "props")


if __name__ == "__main__":
    windmill()
    ferris()
    crusher()
    volcano()
    log()
    boulder()
