"""Opens a DXF drawing with ezdxf, a DXF reader of its own, and checks
that its auditor finds no error and fixes nothing; then checks what the
arguments ask for, from the file alone.

usage: dxf_peer_check.py FILE [--expect-blocks NAME,...] [--expect-entities KIND,...]
                              [--expect-classes NAME,...] [--expect-objects KIND,...]
                              [--save-as OUT]
With --save-as, ezdxf then saves the drawing it read as OUT.
Exit status 0 when every check holds; 1 with the failures listed otherwise.
"""
import argparse
import sys

import ezdxf


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--expect-blocks", default="")
    parser.add_argument("--expect-entities", default="")
    parser.add_argument("--expect-classes", default="")
    parser.add_argument("--expect-objects", default="")
    parser.add_argument("--save-as", default="")
    args = parser.parse_args()

    failures = []
    doc = ezdxf.readfile(args.file)
    auditor = doc.audit()
    for error in auditor.errors:
        failures.append("audit error %s: %s" % (error.code, error.message))
    for fix in auditor.fixes:
        failures.append("audit fix %s: %s" % (fix.code, fix.message))

    blocks = {block.name for block in doc.blocks}
    for name in filter(None, args.expect_blocks.split(",")):
        if name not in blocks:
            failures.append("no block %s" % name)

    kinds = {entity.dxftype() for entity in doc.modelspace()}
    for block in doc.blocks:
        kinds |= {entity.dxftype() for entity in block}
    for kind in filter(None, args.expect_entities.split(",")):
        if kind not in kinds:
            failures.append("no %s entity" % kind)

    classes = {cls.dxf.name for cls in doc.classes}
    for name in filter(None, args.expect_classes.split(",")):
        if name not in classes:
            failures.append("no class %s" % name)

    objects = {obj.dxftype() for obj in doc.objects}
    for kind in filter(None, args.expect_objects.split(",")):
        if kind not in objects:
            failures.append("no %s object" % kind)

    if args.save_as:
        doc.saveas(args.save_as)

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
