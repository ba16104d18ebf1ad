"""The four bikes, built from the parameters below and exported one .glb each
into content/models/bikes/ (run through scripts/make-art, or
`blender -b --factory-startup -P tools/art/bikes.py -- OUTDIR`).

Frame: the model's origin is the bike's MainBody object, so the wheels and
the steering head sit where the physics puts them. Points are written in the
game's frame (x right, y up, z forward) and turned into Blender's (x left of
a bike facing -y, z up) by `E`; the exporter turns them into glTF's.

Nodes the game uses: Body, Fork (turns about the steering axis), Handlebar
(child of Fork), WheelFront (child of Fork), WheelBack; empties for the
attachment points: WheelFrontCentre, WheelBackCentre, SteeringAxis, Seat,
PegL, PegR, GripL, GripR, Headlight, BrakeLamp, ExhaustTip. The respray
paints the material named `paint`.
"""
import math
import os
import sys

import bpy
from mathutils import Vector

OUT = sys.argv[sys.argv.index("--") + 1] if "--" in sys.argv else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "models")

# Per bike, in metres of the game's frame (colours as shown on screen, 0..1) (x right, y up, z forward) relative to MainBody.
BIKES = {
    "Enduro": dict(
        paint=(0.36, 0.8, 0.08), trim=(0.94, 0.94, 0.92),
        rear_axle=(0, 0.30, 0.0), front_axle=(0, 0.30, 1.40), steer=(0, 1.00, 1.25),
        wheel_r=0.30, tyre_w=0.11, front_tyre_w=0.09, knobbly=True, spokes=True,
        seat=(0, 0.97, 0.58), seat_len=0.72, seat_h=0.95, tank=(0, 0.90, 0.92),
        pegs=(0.28, 0.53, 0.68), grips=(0.32, 1.33, 1.18), bar_rise=0.33,
        headlight=(0, 1.00, 1.38), brake=(0, 0.87, -0.05), exhaust=(0.14, 0.82, -0.05),
        high_fenders=True, number_plate=True, fairing=False, trellis=False, step_through=False,
        fork_len=0.95, exhaust_up=True, frame_color=(0.12, 0.12, 0.13)),
    "Scooty": dict(
        paint=(0.3, 0.72, 0.86), trim=(0.95, 0.95, 0.92),
        rear_axle=(0, 0.22, 0.0), front_axle=(0, 0.22, 1.25), steer=(0, 0.95, 1.10),
        wheel_r=0.22, tyre_w=0.10, front_tyre_w=0.09, knobbly=False, spokes=False,
        seat=(0, 0.85, 0.40), seat_len=0.62, seat_h=0.80, tank=None,
        pegs=(0.15, 0.36, 0.76), grips=(0.29, 1.17, 0.94), bar_rise=0.22,
        headlight=(0, 1.12, 1.16), brake=(0, 0.66, -0.16), exhaust=(0.20, 0.27, -0.12),
        high_fenders=False, number_plate=False, fairing=False, trellis=False, step_through=True,
        fork_len=0.75, exhaust_up=False, frame_color=(0.2, 0.2, 0.22)),
    "KTM": dict(
        paint=(0.95, 0.45, 0.05), trim=(0.1, 0.1, 0.11),
        rear_axle=(0, 0.30, 0.0), front_axle=(0, 0.30, 1.42), steer=(0, 0.98, 1.20),
        wheel_r=0.30, tyre_w=0.16, front_tyre_w=0.12, knobbly=False, spokes=False,
        seat=(0, 0.92, 0.51), seat_len=0.62, seat_h=0.88, tank=(0, 0.96, 0.86),
        pegs=(0.22, 0.50, 0.50), grips=(0.34, 1.24, 1.08), bar_rise=0.24,
        headlight=(0, 1.06, 1.36), brake=(0, 0.94, -0.12), exhaust=(0.16, 0.98, 0.02),
        high_fenders=False, number_plate=False, fairing=False, trellis=True, step_through=False,
        fork_len=0.85, exhaust_up=True, frame_color=(0.95, 0.45, 0.02)),
    "R1": dict(
        paint=(0.08, 0.22, 0.72), trim=(0.95, 0.95, 0.97),
        rear_axle=(0, 0.31, 0.0), front_axle=(0, 0.31, 1.40), steer=(0, 0.98, 1.18),
        wheel_r=0.31, tyre_w=0.19, front_tyre_w=0.12, knobbly=False, spokes=False,
        seat=(0, 0.90, 0.52), seat_len=0.5, seat_h=0.87, tank=(0, 1.00, 0.84),
        pegs=(0.20, 0.60, 0.42), grips=(0.27, 1.16, 1.08), bar_rise=0.10,
        headlight=(0, 0.98, 1.42), brake=(0, 1.02, -0.12), exhaust=(0.17, 0.62, 0.16),
        high_fenders=False, number_plate=False, fairing=True, trellis=False, step_through=False,
        fork_len=0.85, exhaust_up=False, frame_color=(0.15, 0.15, 0.16)),
}


def E(x, y, z):
    """A point of the game's frame in Blender's."""
    return Vector((-x, -z, y))


# ---------------------------------------------------------------- materials
def linear(c):
    """A colour as shown on screen in the linear values glTF stores (the game turns them back)."""
    return tuple(v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in c)


def material(name, color, metallic=0.0, roughness=0.5, emission=None):
    color = linear(color)
    emission = linear(emission) if emission else None
    m = bpy.data.materials.get(name) or bpy.data.materials.new(name)
    m.use_nodes = True
    p = m.node_tree.nodes["Principled BSDF"]
    p.inputs["Base Color"].default_value = (*color, 1)
    p.inputs["Metallic"].default_value = metallic
    p.inputs["Roughness"].default_value = roughness
    if emission:
        p.inputs["Emission"].default_value = (*emission, 1)
        p.inputs["Emission Strength"].default_value = 1.0
    return m


def triangles():
    """Triangles of every mesh as exported (modifiers applied)."""
    deps = bpy.context.evaluated_depsgraph_get()
    n = 0
    for o in bpy.context.scene.objects:
        if o.type == "MESH":
            m = o.evaluated_get(deps).to_mesh()
            m.calc_loop_triangles()
            n += len(m.loop_triangles)
            o.evaluated_get(deps).to_mesh_clear()
    return n


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


# ---------------------------------------------------------------- shapes
def finish(obj, mat, parent, bevel=0.0, segments=2, smooth=True, subsurf=0):
    """Gives `obj` its material, modifiers and parent, applied to the mesh."""
    obj.data.materials.clear()
    obj.data.materials.append(mat)
    if subsurf:
        mod = obj.modifiers.new("sub", "SUBSURF")
        mod.levels = subsurf
        mod.render_levels = subsurf
    if bevel > 0:
        mod = obj.modifiers.new("bevel", "BEVEL")
        mod.width = bevel
        mod.segments = segments
        mod.limit_method = "ANGLE"
    if smooth:
        for poly in obj.data.polygons:
            poly.use_smooth = True
        obj.data.use_auto_smooth = True
        obj.data.auto_smooth_angle = math.radians(50)
    obj.parent = parent
    return obj


def box(name, centre, size, mat, parent, bevel=0.02, subsurf=0, segments=3, taper=None, pitch=0.0):
    """A bevelled box; `taper` (top x scale, front height scale) narrows its top and
    lowers its front; `pitch` (degrees) then tips its front down."""
    bpy.ops.mesh.primitive_cube_add(size=1, location=(0, 0, 0))
    o = bpy.context.active_object
    o.name = name
    o.scale = (size[0], size[2], size[1])
    bpy.ops.object.transform_apply(location=False, rotation=False, scale=True)
    if taper:
        top_x, front_h = taper
        for v in o.data.vertices:
            if v.co.z > 0:
                v.co.x *= top_x
            if v.co.y < 0:  # the front (Blender -y)
                v.co.z *= front_h
    o.rotation_euler = (math.radians(pitch), 0, 0)
    o.location = E(*centre)
    bevel = min(bevel, min(size) * 0.45)
    return finish(o, mat, parent, bevel=bevel, subsurf=subsurf, segments=segments)


def tube(name, points, radius, mat, parent, sides=10):
    """A curve through `points` (game frame) swept into a round tube."""
    cd = bpy.data.curves.new(name, "CURVE")
    cd.dimensions = "3D"
    cd.bevel_depth = radius
    cd.bevel_resolution = max(1, sides // 4 - 1)
    cd.use_fill_caps = True
    sp = cd.splines.new("POLY")
    sp.points.add(len(points) - 1)
    for i, p in enumerate(points):
        sp.points[i].co = (*E(*p), 1)
    o = bpy.data.objects.new(name, cd)
    bpy.context.collection.objects.link(o)
    bpy.context.view_layer.objects.active = o
    o.select_set(True)
    bpy.ops.object.convert(target="MESH")
    o = bpy.context.active_object
    return finish(o, mat, parent)


def cylinder_x(name, centre, radius, width, mat, parent, sides=24, bevel=0.0):
    """A cylinder across the bike (along the game's x)."""
    bpy.ops.mesh.primitive_cylinder_add(vertices=sides, radius=radius, depth=width, location=E(*centre),
                                        rotation=(0, math.radians(90), 0))
    o = bpy.context.active_object
    o.name = name
    return finish(o, mat, parent, bevel=bevel)


def cylinder_between(name, a, b, radius, mat, parent, sides=16):
    a, b = E(*a), E(*b)
    d = b - a
    bpy.ops.mesh.primitive_cylinder_add(vertices=sides, radius=radius, depth=d.length, location=(a + b) / 2)
    o = bpy.context.active_object
    o.name = name
    o.rotation_mode = "QUATERNION"
    o.rotation_quaternion = d.to_track_quat("Z", "Y")
    return finish(o, mat, parent, bevel=0.0)


def sphere(name, centre, radius, mat, parent, scale=(1, 1, 1), segments=20):
    bpy.ops.mesh.primitive_uv_sphere_add(segments=segments, ring_count=segments // 2, radius=radius, location=E(*centre))
    o = bpy.context.active_object
    o.name = name
    o.scale = (scale[0], scale[2], scale[1])
    bpy.ops.object.transform_apply(scale=True)
    return finish(o, mat, parent)


def empty(name, at, parent):
    o = bpy.data.objects.new(name, None)
    bpy.context.collection.objects.link(o)
    o.location = E(*at)
    o.parent = parent
    return o


def relative(parent_at, p):
    return tuple(p[i] - parent_at[i] for i in range(3))


# ---------------------------------------------------------------- parts
def wheel(name, centre, radius, width, knobbly, spokes, mats, parent):
    """A wheel node at its axle: tyre (torus), rim, hub and spokes or a cast disc."""
    node = empty(name, centre, parent)
    tube_r = width / 2
    bpy.ops.mesh.primitive_torus_add(major_radius=radius - tube_r, minor_radius=tube_r, major_segments=48,
                                     minor_segments=12, location=(0, 0, 0), rotation=(0, math.radians(90), 0))
    tyre = bpy.context.active_object
    tyre.name = name + "Tyre"
    tyre.scale = (1.0, 1.0, 1.0)
    finish(tyre, mats["rubber"], node)
    if knobbly:
        # Knobs on the tread, in a staggered pair of rows.
        for i in range(36):
            a = 2 * math.pi * i / 36
            side = (0.35 if i % 2 else -0.35) * width
            r = radius - 0.005
            bpy.ops.mesh.primitive_cube_add(size=1, location=(side, math.cos(a) * r, math.sin(a) * r),
                                            rotation=(a, 0, 0))
            k = bpy.context.active_object
            k.name = "%sKnob%d" % (name, i)
            k.scale = (width * 0.32, 0.035, 0.03)
            bpy.ops.object.transform_apply(scale=True)
            finish(k, mats["rubber"], node, smooth=False)
    rim_r = radius - width * 0.85
    bpy.ops.mesh.primitive_torus_add(major_radius=rim_r, minor_radius=0.018, major_segments=40, minor_segments=8,
                                     location=(0, 0, 0), rotation=(0, math.radians(90), 0))
    rim = bpy.context.active_object
    rim.name = name + "Rim"
    finish(rim, mats["rim"], node)
    bpy.ops.mesh.primitive_cylinder_add(vertices=20, radius=0.05, depth=width * 0.9, location=(0, 0, 0),
                                        rotation=(0, math.radians(90), 0))
    hub = bpy.context.active_object
    hub.name = name + "Hub"
    finish(hub, mats["metal"], node, bevel=0.008)
    if spokes:
        for i in range(16):
            a = 2 * math.pi * i / 16
            side = 0.025 if i % 2 else -0.025
            p0 = Vector((side, math.cos(a) * 0.045, math.sin(a) * 0.045))
            p1 = Vector((side * 0.4, math.cos(a + 0.3) * rim_r, math.sin(a + 0.3) * rim_r))
            d = p1 - p0
            bpy.ops.mesh.primitive_cylinder_add(vertices=5, radius=0.004, depth=d.length, location=(p0 + p1) / 2)
            s = bpy.context.active_object
            s.name = "%sSpoke%d" % (name, i)
            s.rotation_mode = "QUATERNION"
            s.rotation_quaternion = d.to_track_quat("Z", "Y")
            finish(s, mats["metal"], node, smooth=False)
    else:
        # Cast wheel: five flat spokes.
        for i in range(5):
            a = 2 * math.pi * i / 5
            bpy.ops.mesh.primitive_cube_add(size=1, location=(0, math.cos(a) * rim_r / 2, math.sin(a) * rim_r / 2),
                                            rotation=(a, 0, 0))
            s = bpy.context.active_object
            s.name = "%sSpoke%d" % (name, i)
            s.scale = (0.025, rim_r * 0.95, 0.035)
            bpy.ops.object.transform_apply(scale=True)
            finish(s, mats["rim"], node, bevel=0.008)
        # Brake disc.
        bpy.ops.mesh.primitive_cylinder_add(vertices=32, radius=rim_r * 0.8, depth=0.006,
                                            location=(-width * 0.32, 0, 0), rotation=(0, math.radians(90), 0))
        disc = bpy.context.active_object
        disc.name = name + "Disc"
        finish(disc, mats["metal"], node)
    return node


def build(name, p):
    reset()
    mats = {
        "paint": material("paint", p["paint"], 0.35, 0.3),
        "trim": material("trim", p["trim"], 0.0, 0.45),
        "frame": material("frame", p["frame_color"], 0.2, 0.35),
        "rubber": material("rubber", (0.07, 0.07, 0.07), 0.0, 0.9),
        "rim": material("rim", (0.55, 0.56, 0.58), 0.9, 0.3),
        "metal": material("metal", (0.7, 0.7, 0.72), 1.0, 0.25),
        "engine": material("engine", (0.36, 0.36, 0.38), 0.6, 0.45),
        "seat": material("seat", (0.09, 0.09, 0.09), 0.0, 0.7),
        "plastic": material("plastic", (0.12, 0.12, 0.13), 0.0, 0.55),
        "lamp": material("lamp", (1, 1, 0.9), 0.0, 0.1, emission=(1, 0.95, 0.8)),
        "brake": material("brake_lamp", (0.8, 0.02, 0.02), 0.0, 0.2, emission=(0.6, 0.0, 0.0)),
        "chrome": material("chrome", (0.85, 0.85, 0.88), 1.0, 0.12),
    }
    root = empty(name, (0, 0, 0), None)
    body = empty("Body", (0, 0, 0), root)
    ra, fa, st = p["rear_axle"], p["front_axle"], p["steer"]
    r = p["wheel_r"]

    # Steering: the fork turns about the vertical through the steering head.
    fork = empty("Fork", st, root)
    axis = empty("SteeringAxis", (0, 0, 0), fork)
    axis.location = (0, 0, 0)
    # The handlebar turns with the fork about the same head; its parts are placed in the fork's frame.
    handlebar = empty("Handlebar", (0, 0, 0), fork)
    front_rel = relative(st, fa)
    # The wheels are nodes of their own at their axles (the game spins them and steers the front one).
    wheel("WheelFront", fa, r, p["front_tyre_w"], p["knobbly"], p["spokes"], mats, root)
    empty("WheelFrontCentre", fa, root)
    wb = wheel("WheelBack", ra, r, p["tyre_w"], p["knobbly"], p["spokes"], mats, root)
    empty("WheelBackCentre", ra, root)

    # Fork legs from the top clamp to the axle, either side of the wheel.
    leg_x = p["front_tyre_w"] / 2 + 0.035
    clamp_y = 0.16  # top clamp above the steering head
    for side, sx in (("L", -1), ("R", 1)):
        top = (sx * leg_x, clamp_y + 0.03, -0.02)
        bottom = (sx * leg_x, front_rel[1] + 0.02, front_rel[2])
        mid = tuple(top[i] + (bottom[i] - top[i]) * 0.45 for i in range(3))
        cylinder_between("ForkUpper" + side, top, mid, 0.03, mats["chrome"] if not p["fairing"] else mats["metal"], fork)
        cylinder_between("ForkLower" + side, mid, bottom, 0.037, mats["plastic"] if p["knobbly"] else mats["metal"], fork)
    box("TopClamp", (0, clamp_y, -0.02), (leg_x * 2 + 0.08, 0.035, 0.08), mats["metal"], fork, bevel=0.01)
    box("LowerClamp", (0, -0.1, 0.0), (leg_x * 2 + 0.08, 0.04, 0.08), mats["metal"], fork, bevel=0.01)
    cylinder_between("HeadTube", (0, -0.12, -0.01), (0, clamp_y, -0.02), 0.035, mats["frame"], fork)

    # Handlebar: a tube across with grips (clip-ons low for the R1).
    gx, gy, gz = p["grips"]
    g = relative(st, (gx, gy, gz))
    hb = p["bar_rise"]
    if p["fairing"]:
        for sx in (-1, 1):
            tube("ClipOn%d" % sx, [(sx * leg_x, hb, -0.05), (sx * g[0], g[1], g[2])], 0.014, mats["metal"], handlebar)
    else:
        mid_y = g[1] - 0.04  # a flat bar on risers
        tube("Bar", [(-g[0], g[1], g[2]), (-g[0] * 0.7, g[1] - 0.01, g[2] + 0.01), (-0.1, mid_y, -0.03),
                     (0.1, mid_y, -0.03), (g[0] * 0.7, g[1] - 0.01, g[2] + 0.01), (g[0], g[1], g[2])],
             0.012, mats["metal"], handlebar)
        for sx in (-1, 1):
            cylinder_between("BarClamp%d" % sx, (sx * 0.04, clamp_y, -0.02), (sx * 0.04, mid_y + 0.01, -0.03), 0.016,
                             mats["metal"], handlebar, sides=10)
    for side, sx in (("L", -1), ("R", 1)):
        gp = (sx * g[0], g[1], g[2])
        cylinder_x("Grip" + side + "Rubber", (sx * (g[0] - 0.05), g[1], g[2]), 0.018, 0.11, mats["rubber"], handlebar, sides=12)
        empty("Grip" + side, gp, root).location = E(*tuple(st[i] + gp[i] for i in range(3)))

    # Headlight on the fork, brake lamp on the tail.
    hl = relative(st, p["headlight"])
    if p["number_plate"]:
        box("NumberPlate", (hl[0], hl[1] + 0.02, hl[2] - 0.03), (0.26, 0.24, 0.03), mats["trim"], fork, bevel=0.02)
        box("HeadlightLens", (hl[0], hl[1] - 0.02, hl[2] - 0.01), (0.1, 0.07, 0.03), mats["lamp"], fork, bevel=0.01)
    elif p["fairing"]:
        pass  # the fairing carries the lamps (built with the body)
    else:
        cylinder_between("HeadlightShell", (hl[0], hl[1], hl[2] - 0.1), (hl[0], hl[1], hl[2] - 0.01), 0.085,
                         mats["plastic"] if not p["trellis"] else mats["metal"], fork, sides=24)
        cylinder_between("HeadlightLens", (hl[0], hl[1], hl[2] - 0.012), (hl[0], hl[1], hl[2]), 0.075, mats["lamp"],
                         fork, sides=24)
    empty("Headlight", p["headlight"], root)

    # Front fender: high on the enduro, hugging the tyre otherwise.
    if p["high_fenders"]:
        fy = front_rel[1] + r + 0.09
        box("FrontFender", (0, fy, front_rel[2] + 0.02), (0.15, 0.03, 0.5), mats["paint"], fork, bevel=0.012,
            taper=(1.0, 0.6))
    else:
        bpy.ops.mesh.primitive_cylinder_add(vertices=24, radius=r + 0.03, depth=p["front_tyre_w"] + 0.03,
                                            location=E(*front_rel), rotation=(0, math.radians(90), 0))
        f = bpy.context.active_object
        f.name = "FrontFender"
        bpy.ops.object.transform_apply(rotation=True)
        # Keep only the top third of the ring as a mudguard.
        bpy.ops.object.mode_set(mode="EDIT")
        bpy.ops.mesh.select_all(action="DESELECT")
        bpy.ops.object.mode_set(mode="OBJECT")
        for v in f.data.vertices:
            v.select = v.co.z < (r + 0.03) * 0.35
        bpy.ops.object.mode_set(mode="EDIT")
        bpy.ops.mesh.delete(type="VERT")
        bpy.ops.object.mode_set(mode="OBJECT")
        sol = f.modifiers.new("solid", "SOLIDIFY")
        sol.thickness = 0.012
        finish(f, mats["paint"], fork)

    # ---- body
    seat = p["seat"]
    if p["step_through"]:
        # Scooter: a rounded rear body, a flat floorboard and a leg shield.
        box("RearBody", (0, 0.56, 0.16), (0.36, 0.34, 0.75), mats["paint"], body, bevel=0.1, segments=4,
            taper=(0.8, 0.75))
        box("Floorboard", (0, 0.33, 0.78), (0.34, 0.06, 0.55), mats["plastic"], body, bevel=0.02)
        box("LegShield", (0, 0.72, 1.06), (0.42, 0.62, 0.07), mats["paint"], body, bevel=0.05, segments=4)
        box("Apron", (0, 0.55, 1.0), (0.2, 0.4, 0.12), mats["paint"], body, bevel=0.03)
        box("SeatPad", (0, seat[1] - 0.02, seat[2] - 0.05), (0.3, 0.09, p["seat_len"]), mats["seat"], body, bevel=0.04, segments=4)
        box("Engine", (0.1, 0.28, 0.1), (0.16, 0.18, 0.35), mats["engine"], body, bevel=0.03)
    else:
        # Frame: a trellis of thin tubes (KTM) or a twin spar / cradle.
        fm = mats["frame"]
        head = (0, st[1] - 0.05, st[2] - 0.04)
        swing = (0, ra[1] + 0.18, ra[2] + 0.55)
        if p["trellis"]:
            for sx in (-1, 1):
                x = 0.11 * sx
                top = [(x * 0.5, head[1], head[2]), (x, 0.9, 0.75), (x, 0.86, 0.3), (x * 0.8, 0.9, -0.05)]
                low = [(x * 0.5, head[1] - 0.12, head[2]), (x, 0.55, 0.85), (x, swing[1], swing[2])]
                tube("FrameTop%d" % sx, top, 0.014, fm, body)
                tube("FrameLow%d" % sx, low, 0.014, fm, body)
                # The diagonals that make it a trellis.
                for i, (a, b) in enumerate([((x, 0.9, 0.75), (x, 0.55, 0.85)), ((x, 0.9, 0.75), (x, swing[1], swing[2])),
                                            ((x, 0.86, 0.3), (x, swing[1], swing[2])),
                                            ((x, 0.86, 0.3), (x, 0.6, 0.2))]):
                    tube("FrameBrace%d_%d" % (sx, i), [a, b], 0.012, fm, body)
        else:
            for sx in (-1, 1):
                x = 0.1 * sx
                tube("FrameSpar%d" % sx, [(x * 0.4, head[1], head[2]), (x, 0.86, 0.9), (x, swing[1] + 0.1, swing[2]),
                                          (x, swing[1], swing[2] - 0.1)], 0.03 if p["fairing"] else 0.02, fm, body)
                tube("SubFrame%d" % sx, [(x, swing[1] + 0.15, swing[2] - 0.05), (x * 0.8, seat[1] - 0.08, -0.05)],
                     0.012, fm, body)
        # Swingarm to the rear axle.
        for sx in (-1, 1):
            x = (p["tyre_w"] / 2 + 0.04) * sx
            tube("Swingarm%d" % sx, [(x * 0.8, swing[1], swing[2]), (x, ra[1], ra[2])], 0.025, mats["metal"], body)
        # Rear shock.
        cylinder_between("Shock", (0, swing[1] + 0.02, swing[2] - 0.3), (0, seat[1] - 0.12, swing[2] - 0.05), 0.025,
                         mats["paint"] if p["trellis"] else mats["metal"], body, sides=12)
        # Engine block with cylinder and cases.
        eng_z = ra[2] + 0.55 * (fa[2] - ra[2])
        eng_y = ra[1] + 0.14
        box("Engine", (0, eng_y, eng_z), (0.24, 0.26, 0.36), mats["engine"], body, bevel=0.04)
        box("Cylinder", (0, eng_y + 0.2, eng_z + 0.08), (0.18, 0.16, 0.18), mats["engine"], body, bevel=0.03,
            taper=(0.85, 1.0))
        for i in range(4):
            box("Fin%d" % i, (0, eng_y + 0.15 + i * 0.03, eng_z + 0.08), (0.21, 0.01, 0.21), mats["metal"], body,
                bevel=0.004)
        cylinder_x("CaseL", (-0.13, eng_y - 0.03, eng_z - 0.05), 0.09, 0.03, mats["metal"], body, sides=24, bevel=0.008)
        cylinder_x("CaseR", (0.13, eng_y - 0.02, eng_z + 0.06), 0.07, 0.03, mats["metal"], body, sides=24, bevel=0.008)
        # Tank and seat.
        if p["tank"]:
            t = p["tank"]
            box("Tank", t, (0.32, 0.22, 0.46), mats["paint"], body, bevel=0.07, segments=4, taper=(0.65, 0.8))
        box("SeatPad", (0, seat[1] - 0.02, seat[2] - 0.12), (0.24, 0.08, p["seat_len"]), mats["seat"], body, bevel=0.035,
            segments=4)
        box("SeatBase", (0, seat[1] - 0.09, seat[2] - 0.2), (0.2, 0.08, p["seat_len"] * 0.8), mats["plastic"], body,
            bevel=0.02)
        # Side panels and tail.
        box("Tail", (0, seat[1] - 0.06, 0.12), (0.26, 0.12, 0.42), mats["paint"],
            body, bevel=0.04, segments=4)
        if p["high_fenders"]:
            box("RearFender", (0, seat[1] - 0.05, -0.2), (0.16, 0.03, 0.5), mats["paint"], body, bevel=0.012)
            box("SidePanel", (0, seat[1] - 0.15, 0.42), (0.3, 0.18, 0.3), mats["trim"], body, bevel=0.04)
        if p["fairing"]:
            # Full fairing: a nose round the steering head with a screen and twin lamps,
            # side panels sloping down to the belly pan, and a high tail unit.
            box("FairingNose", (0, 1.0, 1.33), (0.34, 0.3, 0.4), mats["paint"], body, bevel=0.1, segments=4,
                taper=(0.55, 0.45))
            box("Screen", (0, 1.15, 1.24), (0.26, 0.02, 0.24), material("screen", (0.12, 0.14, 0.18), 0.0, 0.05),
                body, bevel=0.01, pitch=50)
            for sx in (-1, 1):
                box("FairingSide%d" % sx, (sx * 0.15, 0.74, 1.06), (0.05, 0.36, 0.5), mats["paint"], body, bevel=0.025,
                    segments=4, pitch=18, taper=(0.8, 0.7))
                box("Lamp%d" % sx, (sx * 0.075, 0.97, 1.52), (0.09, 0.045, 0.03), mats["lamp"], body, bevel=0.012,
                    pitch=-20)
            box("Belly", (0, 0.4, 0.86), (0.28, 0.1, 0.46), mats["trim"], body, bevel=0.04, segments=4, taper=(1.0, 0.6))
            box("TailUnit", (0, seat[1] + 0.03, 0.05), (0.2, 0.14, 0.42), mats["paint"], body, bevel=0.05, segments=4,
                taper=(0.7, 1.0), pitch=-8)
    # Brake lamp.
    box("BrakeLampLens", p["brake"], (0.12, 0.05, 0.03), mats["brake"], body, bevel=0.01)
    empty("BrakeLamp", p["brake"], root)

    # Exhaust: upswept under the seat, or low along the side.
    ex = p["exhaust"]
    port = (0.08, 0.3, 0.3) if p["step_through"] else (0.05, 0.6, (ra[2] + fa[2]) / 2 + 0.1)
    if p["exhaust_up"]:
        path = [port, (ex[0], 0.45, 0.6), (ex[0], 0.6, 0.3), (ex[0], ex[1] - 0.05, ex[2] + 0.25)]
    elif p["step_through"]:
        path = [port, (ex[0], ex[1] - 0.02, 0.2), (ex[0], ex[1], ex[2] + 0.3)]
    else:
        path = [port, (ex[0], 0.35, 0.7), (ex[0], ex[1] - 0.05, ex[2] + 0.3)]
    tube("Header", path, 0.022, mats["chrome"], body)
    tip = (ex[0], ex[1], ex[2])
    back = tuple(path[-1])
    cylinder_between("Silencer", back, tip, 0.05 if not p["step_through"] else 0.045, mats["metal"], body, sides=20)
    empty("ExhaustTip", tip, root)

    # Rider points.
    empty("Seat", p["seat"], root)
    px, py, pz = p["pegs"]
    for side, sx in (("L", -1), ("R", 1)):
        cylinder_x("Peg" + side + "Bar", (sx * (px - 0.04), py, pz), 0.014, 0.09, mats["metal"], body, sides=8)
        empty("Peg" + side, (sx * px, py, pz), root)

    export(name)


def merge_parts():
    """Joins the mesh parts hanging on each node into one mesh (one primitive per
    material), so a node is one object with few draws rather than dozens."""
    bpy.ops.object.select_all(action="DESELECT")
    for o in [o for o in bpy.context.scene.objects if o.type == "MESH"]:
        # Modifiers are applied first: joining keeps only the active object's.
        bpy.context.view_layer.objects.active = o
        o.select_set(True)
        bpy.ops.object.convert(target="MESH")
        o.select_set(False)
    for node in [o for o in bpy.context.scene.objects if o.type == "EMPTY"]:
        parts = [c for c in node.children if c.type == "MESH"]
        if len(parts) < 2:
            continue
        bpy.ops.object.select_all(action="DESELECT")
        for c in parts:
            c.select_set(True)
        bpy.context.view_layer.objects.active = parts[0]
        bpy.ops.object.join()
        parts[0].name = node.name + "Mesh"
    bpy.ops.object.select_all(action="DESELECT")


def export(name, folder="bikes"):
    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    path = os.path.join(OUT, folder, name + ".glb")
    # The game finds nodes by name: Blender renames a second object of one name ("Seat.001").
    doubled = [o.name for o in bpy.context.scene.objects if o.type == "EMPTY" and "." in o.name]
    if doubled:
        raise RuntimeError("%s: node names used twice: %s" % (name, ", ".join(doubled)))
    merge_parts()
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_apply=True, export_yup=True,
                              export_extras=False, export_cameras=False, export_lights=False,
                              export_animations=False, export_texcoords=True, export_normals=True,
                              export_tangents=False, export_materials="EXPORT", use_selection=False)
    print("model %s/%s.glb triangles %d" % (folder, name, triangles()))


if __name__ == "__main__":
    # After "--": the output directory, then optionally the bikes to build.
    ONLY = sys.argv[sys.argv.index("--") + 2:] if "--" in sys.argv else []
    for bike_name, params in BIKES.items():
        if not ONLY or bike_name in ONLY:
            build(bike_name, params)
