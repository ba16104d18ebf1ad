"""The rider's body, exported to content/models/riders/Rider.glb (run through
scripts/make-art). One node per bone of the rider's skeleton, named as the
bones are (Hips, Spine, Head, UpperArm_L, LowerArm_L, Hand_L, ... Foot_R), each
built in its bone's own frame: the joint at the origin and the bone running
up +y of the game's frame (x right, z forward). The figure hangs each node on
its bone, so the animation, the IK and the ragdoll move the parts.

Materials are the outfit's slots, repainted by the game: `suit`, `panel`
(the suit's contrasting panels), `helmet`, `visor`, `gloves`, `boots`.
"""
import math
import os
import sys

import bpy
from mathutils import Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bikes import E, OUT, empty, export, finish, material, reset, triangles  # noqa: E402

# Bone lengths and thicknesses (m), matching the skeleton's.
ARM_R = (0.055, 0.048)      # upper, lower arm radius
LEG_R = (0.08, 0.062)       # upper, lower leg radius
LEN = dict(Spine=0.40, Head=0.28, UpperArm=0.28, LowerArm=0.26, Hand=0.10, UpperLeg=0.42, LowerLeg=0.43, Foot=0.24)


def limb(name, length, r0, r1, mat, parent, y0=0.0, sides=12):
    """A rounded, tapering tube up +y from y0 to length."""
    h = length - y0
    bpy.ops.mesh.primitive_cone_add(vertices=sides, radius1=r0, radius2=r1, depth=h,
                                    location=E(0, y0 + h / 2, 0))
    o = bpy.context.active_object
    o.name = name
    bev = min(r0, r1) * 0.9
    return finish(o, mat, parent, bevel=bev, segments=3)


def rounded_box(name, centre, size, mat, parent, bevel, taper_top=1.0):
    bpy.ops.mesh.primitive_cube_add(size=1, location=(0, 0, 0))
    o = bpy.context.active_object
    o.name = name
    o.scale = (size[0], size[2], size[1])
    bpy.ops.object.transform_apply(location=False, rotation=False, scale=True)
    for v in o.data.vertices:
        if v.co.z > 0:
            v.co.x *= taper_top
    o.location = E(*centre)
    return finish(o, mat, parent, bevel=min(bevel, min(size) * 0.45), segments=3)


def build():
    reset()
    m = {
        "suit": material("suit", (0.8, 0.1, 0.08), 0.0, 0.55),
        "panel": material("panel", (0.12, 0.12, 0.14), 0.0, 0.5),
        "helmet": material("helmet", (0.95, 0.95, 0.95), 0.2, 0.25),
        "visor": material("visor", (0.05, 0.06, 0.09), 0.6, 0.08),
        "gloves": material("gloves", (0.1, 0.1, 0.1), 0.0, 0.6),
        "boots": material("boots", (0.12, 0.12, 0.12), 0.1, 0.5),
    }
    root = empty("Rider", (0, 0, 0), None)

    hips = empty("Hips", (0, 0, 0), root)
    rounded_box("Pelvis", (0, 0.06, -0.01), (0.31, 0.19, 0.21), m["suit"], hips, 0.07)
    rounded_box("Belt", (0, 0.13, -0.01), (0.32, 0.04, 0.22), m["panel"], hips, 0.015)

    spine = empty("Spine", (0, 0, 0), root)
    rounded_box("Torso", (0, 0.2, 0), (0.33, 0.42, 0.2), m["suit"], spine, 0.08, taper_top=1.12)
    rounded_box("ChestPanel", (0, 0.26, 0.09), (0.2, 0.24, 0.04), m["panel"], spine, 0.015)
    for sx in (-1, 1):
        rounded_box("SideStripe%d" % sx, (sx * 0.163, 0.2, 0.0), (0.012, 0.34, 0.05), m["panel"], spine, 0.004)
    limb("Collar", 0.44, 0.07, 0.06, m["suit"], spine, y0=0.38)

    head = empty("Head", (0, 0, 0), root)
    bpy.ops.mesh.primitive_uv_sphere_add(segments=28, ring_count=14, radius=0.14, location=E(0, 0.16, -0.005))
    shell = bpy.context.active_object
    shell.name = "Shell"
    shell.scale = (0.95, 1.08, 1.0)  # Blender (x, y, z): narrower, longer front to back
    bpy.ops.object.transform_apply(location=False, rotation=False, scale=True)
    finish(shell, m["helmet"], head)
    # Visor: the front band of a slightly larger shell, thickened.
    bpy.ops.mesh.primitive_uv_sphere_add(segments=32, ring_count=16, radius=0.145, location=(0, 0, 0))
    vis = bpy.context.active_object
    vis.name = "Visor"
    vis.scale = (0.97, 1.1, 1.0)
    bpy.ops.object.transform_apply(location=False, rotation=False, scale=True)
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.select_all(action="DESELECT")
    bpy.ops.object.mode_set(mode="OBJECT")
    for v in vis.data.vertices:
        # Keep the front (Blender -y), between eye and mouth height.
        v.select = not (v.co.y < -0.06 and -0.03 < v.co.z < 0.06)
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.delete(type="VERT")
    bpy.ops.object.mode_set(mode="OBJECT")
    vis.location = E(0, 0.16, -0.005)
    sol = vis.modifiers.new("solid", "SOLIDIFY")
    sol.thickness = 0.006
    finish(vis, m["visor"], head)
    rounded_box("ChinBar", (0, 0.07, 0.07), (0.16, 0.06, 0.1), m["helmet"], head, 0.03)

    for side, sx in (("L", -1), ("R", 1)):
        ua = empty("UpperArm_" + side, (0, 0, 0), root)
        limb("Sleeve", LEN["UpperArm"], ARM_R[0], ARM_R[0] * 0.9, m["suit"], ua)
        limb("ShoulderPad", 0.09, ARM_R[0] * 1.25, ARM_R[0] * 1.1, m["panel"], ua)
        la = empty("LowerArm_" + side, (0, 0, 0), root)
        limb("Forearm", LEN["LowerArm"] * 0.7, ARM_R[1], ARM_R[1] * 0.9, m["suit"], la)
        limb("Cuff", LEN["LowerArm"], ARM_R[1] * 1.15, ARM_R[1] * 1.05, m["gloves"], la, y0=LEN["LowerArm"] * 0.62)
        hand = empty("Hand_" + side, (0, 0, 0), root)
        rounded_box("Glove", (0, 0.05, 0), (0.085, 0.11, 0.045), m["gloves"], hand, 0.02)
        rounded_box("Knuckles", (0, 0.07, 0.022), (0.08, 0.04, 0.015), m["panel"], hand, 0.006)
        rounded_box("Thumb", (-sx * 0.045, 0.035, 0.015), (0.025, 0.06, 0.025), m["gloves"], hand, 0.01)

        ul = empty("UpperLeg_" + side, (0, 0, 0), root)
        limb("Thigh", LEN["UpperLeg"], LEG_R[0], LEG_R[0] * 0.8, m["suit"], ul)
        rounded_box("KneePad", (0, 0.39, 0.06), (0.09, 0.1, 0.03), m["panel"], ul, 0.012)
        ll = empty("LowerLeg_" + side, (0, 0, 0), root)
        limb("Shin", LEN["LowerLeg"] * 0.4, LEG_R[1], LEG_R[1], m["suit"], ll)
        limb("BootShaft", LEN["LowerLeg"], LEG_R[1] * 1.12, LEG_R[1] * 1.02, m["boots"], ll, y0=LEN["LowerLeg"] * 0.35)
        for i in range(3):
            limb("Strap%d" % i, LEN["LowerLeg"] * (0.5 + 0.15 * i) + 0.015, LEG_R[1] * 1.16, LEG_R[1] * 1.16,
                 m["panel"], ll, y0=LEN["LowerLeg"] * (0.5 + 0.15 * i))
        foot = empty("Foot_" + side, (0, 0, 0), root)
        rounded_box("Boot", (0, 0.08, -0.025), (0.1, 0.26, 0.085), m["boots"], foot, 0.03)
        rounded_box("Sole", (0, 0.08, -0.07), (0.105, 0.27, 0.02), m["panel"], foot, 0.006)

    export("Rider", "riders")


if __name__ == "__main__":
    build()
