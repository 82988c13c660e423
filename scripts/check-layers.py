#!/usr/bin/env python3
"""Fails when a file of src/ includes a header of a layer above its own.

Usage: check-layers.py SRC LAYER...   (the layers bottom first, as CMakeLists.txt lists them)

A layer's folder is src/<layer>/. The platform backends (src/platform/<name>/) implement the
engine's platform interface: they include the engine and their own folder only. The program
(src/main.cpp and src/app/) stands above everything. Any other file of src/ belongs to no layer,
and that is a failure too.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path, layers):
    """(rank, name) of a path relative to src/; None when it lies in no layer."""
    parts = pathlib.PurePosixPath(path).parts
    if parts == ("main.cpp",) or (len(parts) >= 2 and parts[0] == "app"):
        return len(layers) + 1, "program"
    if len(parts) >= 3 and parts[0] == "platform":
        return len(layers), "platform/" + parts[1]
    if len(parts) >= 2 and parts[0] in layers:
        return layers.index(parts[0]), parts[0]
    return None


def allowed(own, target, layers):
    (own_rank, own_name), (target_rank, target_name) = own, target
    if own_name.startswith("platform/"):
        return target_name in (own_name, "engine")
    if target_name.startswith("platform/"):
        return own_name == "program"
    return target_rank <= own_rank


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    src = pathlib.Path(sys.argv[1])
    layers = sys.argv[2:]
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        rel = file.relative_to(src).as_posix()
        own = layer_of(rel, layers)
        if own is None:
            faults.append(f"src/{rel}: lies in no layer ({', '.join(layers)}, platform/<backend>)")
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or not (src / m.group(1)).is_file():
                continue  # a system header, or one beside the file
            target = layer_of(m.group(1), layers)
            if target is not None and not allowed(own, target, layers):
                faults.append(f"src/{rel}:{number}: {own[1]} includes \"{m.group(1)}\" of {target[1]}, "
                              "a layer above it")
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) against the layers (bottom first: {' -> '.join(layers)})")
        return 1
    print(f"layers kept: {' -> '.join(layers)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
