"""Checks the drawing pzhost's DOOR job writes, from the file alone, with
ezdxf, a DXF reader of its own: its auditor finds no error and fixes
nothing; the reference at (1000, 500) shows an anonymous "*U" block whose
right-hand jamb and swing lie at the new width while the left-hand jamb
stays; the reference at (1300, 500) still shows "DOOR", drawn at the old
width.

usage: door_dxf_check.py FILE WIDTH OLD_WIDTH
Exit status 0 when every check holds; 1 with the failures listed otherwise.
"""
import sys

import ezdxf


def jambs_and_swing(block):
    xs = sorted(line.dxf.start.x for line in block.query("LINE"))
    arcs = [arc.dxf.center.x for arc in block.query("ARC")]
    return xs, arcs


def audit_failures(doc):
    auditor = doc.audit()
    return (["audit error %s: %s" % (e.code, e.message) for e in auditor.errors] +
            ["audit fix %s: %s" % (f.code, f.message) for f in auditor.fixes])


def block_failures(doc, name, width):
    """The jambs and the swing of block `name` off the places `width` gives."""
    if name not in doc.blocks:
        return ["no block %s" % name]
    failures = []
    xs, arcs = jambs_and_swing(doc.blocks[name])
    if [round(x, 9) for x in xs] != [0.0, width]:
        failures.append("block %s has its jambs at %s, not [0, %g]" % (name, xs, width))
    if [round(x, 9) for x in arcs] != [width]:
        failures.append("block %s has its swing at %s, not %g" % (name, arcs, width))
    return failures


def main():
    path, width, old = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    doc = ezdxf.readfile(path)
    failures = audit_failures(doc)

    inserts = {(round(i.dxf.insert.x), round(i.dxf.insert.y)): i.dxf.name
               for i in doc.modelspace().query("INSERT")}
    edited, kept = inserts.get((1000, 500)), inserts.get((1300, 500))
    if not edited or not edited.startswith("*U"):
        failures.append("the edited reference shows %s, not a *U block" % edited)
    if kept != "DOOR":
        failures.append("the second reference shows %s, not DOOR" % kept)
    for name, expected in ((edited, width), (kept, old)):
        failures += block_failures(doc, name, expected)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
