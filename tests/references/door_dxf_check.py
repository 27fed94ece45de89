"""Checks the drawing pzhost's DOOR job writes, from the file alone, with
ezdxf, a DXF reader of its own: its auditor finds no error and fixes
nothing; the reference at (1000, 500) shows an anonymous "*U" block whose
right-hand jamb and swing lie at the new width while the left-hand jamb
stays; the reference at (1300, 500) still shows "DOOR", drawn at the old
width. The tools step's references: the one at (1000, 1000), converted to
a static block, shows "DOOR-STATIC" drawn at STATIC_WIDTH, a block without
the tag that would lead it back to DOOR, and the reference keeps no
representation storage; the one at (1300, 1000), reset, shows "DOOR" again
without representation storage. With JAMB, DOOR was redefined with jambs
JAMB wide (a second line beside each jamb, outside the opening): the edited
reference and DOOR show the pairs, and every anonymous copy of DOOR left in
the file is shown by a reference (the copy the edited reference showed
before the redefinition is gone).
The reference at (1000, 800), switched to the visibility state
"Closed", shows a "*U" block whose pane (the line at y = 0) is hidden and
whose shutter (the line at y = 10) is shown, while "WINDOW" shows both.
One block per further family of parameters, each with one reference on
the row y = 1600 (FAMILIES): an edited reference shows a "*U" block whose
lines lie where its edit puts them while its definition keeps its own; the
alignment block's reference, which has no property to edit, shows the
block itself; the drawing variable the user parameter mirrors holds the
value set.

The reference at (1000, 1100), whose properties-table row 1 was picked,
shows a "*U" block whose right side stands at x = 80 and whose glazed
panel (the circle of radius 8) is shown and plain panel (radius 5)
hidden, while "CABINET" keeps its side at x = 50.

The reference at (1000, 1300), whose constrained gap was set to 60, shows a
"*U" block with its posts at x = 0 and 60, while "GAP" keeps them at 0
and 40.

usage: door_dxf_check.py FILE WIDTH OLD_WIDTH [STATIC_WIDTH [JAMB]]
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


def block_failures(doc, name, width, jamb=None):
    """The jambs and the swing of block `name` off the places `width` gives.
    With `jamb`, each jamb is a pair of lines that far apart (none: a single
    line, 0); without, a block of four lines is taken to have such pairs."""
    if name not in doc.blocks:
        return ["no block %s" % name]
    failures = []
    xs, arcs = jambs_and_swing(doc.blocks[name])
    if jamb is None:
        jamb = -xs[0] if len(xs) == 4 else 0.0
    jambs = [-jamb, 0.0, width, width + jamb] if jamb else [0.0, width]
    if [round(x, 9) for x in xs] != jambs:
        failures.append("block %s has its jambs at %s, not %s" % (name, xs, jambs))
    if [round(x, 9) for x in arcs] != [width]:
        failures.append("block %s has its swing at %s, not %g" % (name, arcs, width))
    return failures


def has_representation_storage(insert):
    if not insert.has_extension_dict:
        return False
    return "AcDbBlockRepresentation" in insert.get_extension_dict()


def check_tools_step(doc, inserts, static_width):
    """The converted reference at (1000, 1000) and the reset one at (1300, 1000)."""
    converted = inserts.get((1000, 1000))
    reset = inserts.get((1300, 1000))
    if converted is None or reset is None:
        return ["the tools step's references are missing"]
    failures = []
    if converted.dxf.name != "DOOR-STATIC":
        failures.append("the converted reference shows %s, not DOOR-STATIC" % converted.dxf.name)
    elif doc.blocks["DOOR-STATIC"].block_record.has_xdata("AcDbBlockRepBTag"):
        failures.append("DOOR-STATIC still carries AcDbBlockRepBTag")
    else:
        failures += block_failures(doc, "DOOR-STATIC", static_width)
    if reset.dxf.name != "DOOR":
        failures.append("the reset reference shows %s, not DOOR" % reset.dxf.name)
    for label, insert in (("converted", converted), ("reset", reset)):
        if has_representation_storage(insert):
            failures.append("the %s reference keeps AcDbBlockRepresentation" % label)
    return failures


def lines_shown(block):
    """{y of each line: whether it is visible}"""
    return {round(line.dxf.start.y, 9): not line.dxf.invisible for line in block.query("LINE")}


def visibility_failures(doc):
    failures = []
    inserts = {(round(i.dxf.insert.x), round(i.dxf.insert.y)): i.dxf.name
               for i in doc.modelspace().query("INSERT")}
    switched = inserts.get((1000, 800))
    if not switched or not switched.startswith("*U"):
        return ["the switched reference shows %s, not a *U block" % switched]
    for name, expected in ((switched, {0.0: False, 10.0: True}),
                           ("WINDOW", {0.0: True, 10.0: True})):
        if name not in doc.blocks:
            failures.append("no block %s" % name)
        elif lines_shown(doc.blocks[name]) != expected:
            failures.append("block %s shows its lines as %s, not %s"
                            % (name, lines_shown(doc.blocks[name]), expected))
    return failures


def line_set(block):
    """The block's lines, each as its two end points (x, y) in order."""
    lines = []
    for line in block.query("LINE"):
        ends = sorted((round(p.x, 6) + 0.0, round(p.y, 6) + 0.0)
                      for p in (line.dxf.start, line.dxf.end))
        lines.append(tuple(ends))
    return sorted(lines)


def lines_of(*lines):
    return sorted(tuple(sorted((float(x), float(y)) for x, y in line)) for line in lines)


# name, where its reference stands, the lines of the definition, the lines
# the reference shows after its edit (None: it shows the definition), and
# the drawing variable (name, value) the edit sets, if any.
FAMILIES = (
    # the point parameter moves the post at x = 10 to "Position X" 25
    ("MARKER", (1000, 1600), lines_of(((10, 0), (10, 5)), ((0, 0), (0, 5))),
     lines_of(((25, 0), (25, 5)), ((0, 0), (0, 5))), None),
    # the polar parameter stretches the arm to "Length" 20
    ("ARM", (1200, 1600), lines_of(((0, 0), (10, 0)), ((0, 0), (0, 5))),
     lines_of(((0, 0), (20, 0)), ((0, 0), (0, 5))), None),
    # the XY parameter's "Span" 30 arrays the post in columns 10 apart
    ("FENCE", (1400, 1600), lines_of(((0, 0), (0, 5))),
     lines_of(((0, 0), (0, 5)), ((10, 0), (10, 5)), ((20, 0), (20, 5))), None),
    # the rotation parameter turns the needle a quarter about the origin
    ("DIAL", (1600, 1600), lines_of(((0, 0), (10, 0)), ((-2, 0), (-1, 0))),
     lines_of(((0, 0), (0, 10)), ((-2, 0), (-1, 0))), None),
    # the alignment parameter has no property: nothing is edited
    ("GUIDE", (1800, 1600), lines_of(((0, 0), (10, 0))), None, None),
    # the flip parameter mirrors the latch across the X axis
    ("LATCH", (2000, 1600), lines_of(((2, 3), (8, 3)), ((0, 0), (10, 0))),
     lines_of(((2, -3), (8, -3)), ((0, 0), (10, 0))), None),
    # the lookup parameter's "Long" looks up the width 30 for the side
    ("SHELF", (2200, 1600), lines_of(((10, 0), (10, 5)), ((0, 0), (0, 5))),
     lines_of(((30, 0), (30, 5)), ((0, 0), (0, 5))), None),
    # the user parameter sets its variable; the geometry stays
    ("SPACER", (2400, 1600), lines_of(((0, 0), (10, 0))),
     lines_of(((0, 0), (10, 0))), ("Gap", 25.0)),
)


def variable_value(doc, name):
    """The value of the drawing variable `name` of the named objects
    dictionary, None when there is none."""
    variable = doc.rootdict.get(name)
    if variable is None or variable.dxftype() != "DRAWINGVARIABLE":
        return None
    values = [tag.value for tag in variable.xtags.subclasses[-1] if tag.code == 40]
    return values[0] if values else None


def family_failures(doc):
    inserts = {(round(i.dxf.insert.x), round(i.dxf.insert.y)): i.dxf.name
               for i in doc.modelspace().query("INSERT")}
    failures = []
    for name, at, definition, shown, variable in FAMILIES:
        if name not in doc.blocks:
            failures.append("no block %s" % name)
            continue
        if line_set(doc.blocks[name]) != definition:
            failures.append("block %s has the lines %s, not %s"
                            % (name, line_set(doc.blocks[name]), definition))
        showing = inserts.get(at)
        if shown is None:
            if showing != name:
                failures.append("the reference of %s shows %s" % (name, showing))
            continue
        if not showing or not showing.startswith("*U") or showing not in doc.blocks:
            failures.append("the edited reference of %s shows %s, not a *U block"
                            % (name, showing))
        elif line_set(doc.blocks[showing]) != shown:
            failures.append("the edited reference of %s shows the lines %s, not %s"
                            % (name, line_set(doc.blocks[showing]), shown))
        if variable and variable_value(doc, variable[0]) != variable[1]:
            failures.append("the variable %s holds %s, not %s"
                            % (variable[0], variable_value(doc, variable[0]), variable[1]))
    return failures


def table_failures(doc):
    inserts = {(round(i.dxf.insert.x), round(i.dxf.insert.y)): i.dxf.name
               for i in doc.modelspace().query("INSERT")}
    picked = inserts.get((1000, 1100))
    if not picked or not picked.startswith("*U"):
        return ["the table's reference shows %s, not a *U block" % picked]
    failures = []
    for name, side, panels in ((picked, 80.0, {5.0: False, 8.0: True}),
                               ("CABINET", 50.0, {5.0: True, 8.0: True})):
        if name not in doc.blocks:
            failures.append("no block %s" % name)
            continue
        block = doc.blocks[name]
        xs = sorted(round(line.dxf.start.x, 9) for line in block.query("LINE"))
        shown = {round(c.dxf.radius, 9): not c.dxf.invisible for c in block.query("CIRCLE")}
        if xs != [0.0, side]:
            failures.append("block %s has its sides at %s, not [0, %g]" % (name, xs, side))
        if shown != panels:
            failures.append("block %s shows its panels as %s, not %s" % (name, shown, panels))
    return failures


def constraint_failures(doc):
    inserts = {(round(i.dxf.insert.x), round(i.dxf.insert.y)): i.dxf.name
               for i in doc.modelspace().query("INSERT")}
    edited = inserts.get((1000, 1300))
    if not edited or not edited.startswith("*U"):
        return ["the reference of GAP shows %s, not a *U block" % edited]
    failures = []
    for name, expected in ((edited, [0.0, 60.0]), ("GAP", [0.0, 40.0])):
        if name not in doc.blocks:
            failures.append("no block %s" % name)
            continue
        posts = sorted(round(line.dxf.start.x, 9) for line in doc.blocks[name].query("LINE"))
        if posts != expected:
            failures.append("block %s has its posts at %s, not %s" % (name, posts, expected))
    return failures


def main():
    path, width, old = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    static_width = float(sys.argv[4]) if len(sys.argv) > 4 else None
    jamb = float(sys.argv[5]) if len(sys.argv) > 5 else 0.0
    doc = ezdxf.readfile(path)
    failures = audit_failures(doc)

    entities = {(round(i.dxf.insert.x), round(i.dxf.insert.y)): i
                for i in doc.modelspace().query("INSERT")}
    inserts = {at: i.dxf.name for at, i in entities.items()}
    edited, kept = inserts.get((1000, 500)), inserts.get((1300, 500))
    if not edited or not edited.startswith("*U"):
        failures.append("the edited reference shows %s, not a *U block" % edited)
    if kept != "DOOR":
        failures.append("the second reference shows %s, not DOOR" % kept)
    for name, expected in ((edited, width), (kept, old)):
        failures += block_failures(doc, name, expected, jamb)

    if jamb:
        shown = set(inserts.values())
        for block in doc.blocks:
            record = block.block_record
            if (block.name.startswith("*U") and record.has_xdata("AcDbBlockRepBTag")
                    and block.name not in shown):
                failures.append("the copy %s of DOOR is left in the file" % block.name)

    if static_width is not None:
        failures += check_tools_step(doc, entities, static_width)
    failures += visibility_failures(doc)
    failures += family_failures(doc)
    failures += table_failures(doc)
    failures += constraint_failures(doc)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
