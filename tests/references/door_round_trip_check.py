"""The ezdxf side of the DOOR drawing's round trip through another DXF
program: ezdxf, a DXF reader and writer of its own, opens a drawing and
saves it as a new file, or checks a drawing pzhost saved after setting the
width of its references.

usage: door_round_trip_check.py resave IN OUT
       door_round_trip_check.py check FILE WIDTH X,Y [X,Y ...]
resave: reads IN and saves it to OUT, as ezdxf writes drawings.
check: ezdxf's auditor finds no error and fixes nothing; the definition
DOOR still carries its evaluation graph under "ACAD_ENHANCEDBLOCK" in its
extension dictionary; the model space reference at each X,Y shows an
anonymous "*U" block whose right-hand jamb and swing lie at WIDTH.
Exit status 0 when every check holds; 1 with the failures listed otherwise.
"""
import sys

import ezdxf

from door_dxf_check import audit_failures, block_failures


def graph_failures(doc):
    if "DOOR" not in doc.blocks:
        return ["no block DOOR"]
    record = doc.blocks["DOOR"].block_record
    if not record.has_extension_dict:
        return ["DOOR has no extension dictionary"]
    if "ACAD_ENHANCEDBLOCK" not in record.get_extension_dict():
        return ["DOOR has no ACAD_ENHANCEDBLOCK entry"]
    return []


def check(path, width, places):
    doc = ezdxf.readfile(path)
    failures = audit_failures(doc) + graph_failures(doc)
    inserts = {(round(i.dxf.insert.x), round(i.dxf.insert.y)): i.dxf.name
               for i in doc.modelspace().query("INSERT")}
    for place in places:
        x, y = (round(float(v)) for v in place.split(","))
        name = inserts.get((x, y))
        if not name or not name.startswith("*U"):
            failures.append("the reference at %s shows %s, not a *U block" % (place, name))
            continue
        failures += block_failures(doc, name, width)
    return failures


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "resave":
        ezdxf.readfile(sys.argv[2]).saveas(sys.argv[3])
        return 0
    if len(sys.argv) >= 5 and sys.argv[1] == "check":
        failures = check(sys.argv[2], float(sys.argv[3]), sys.argv[4:])
        for failure in failures:
            print(failure)
        return 1 if failures else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
