#!/usr/bin/env python3
"""Fails when an #include points from a lower module to a higher one.

The layers are read from the drawing in ARCHITECTURE.md (the block between the
"layers:begin" and "layers:end" markers), so the picture and the check cannot drift apart:

    <layer number>  <module> <module> ...  -- <what the layer is for>

A module is a folder of core/src with a module.cmake file (the deepest such folder holds a
file), "base" for the headers at the top of core/src, and "ffi" for ffi/src. An include may
point into its own module or into a module of a lower layer; one into a module of the same
layer (modules of one layer know nothing of each other) or of a higher layer is reported.
Every module must be drawn exactly once, and every drawn module must exist.

Usage: check_layers.py [ROOT]   (ROOT: the source tree, by default this script's parent)
Exit status 0 when the tree keeps its layers, 1 when it does not, 2 on a malformed drawing.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
LAYER_LINE = re.compile(r"^\s*(\d+)\s+(.*?)\s+--\s+\S")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def read_layers(root):
    """Module name -> layer number, from the drawing in ARCHITECTURE.md."""
    path = os.path.join(root, "ARCHITECTURE.md")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"layers:begin[^\n]*\n(.*?)\n[^\n]*layers:end", text, re.S)
    if block is None:
        raise ValueError(f"{path}: no layers:begin ... layers:end block")
    layers = {}
    for line in block.group(1).splitlines():
        m = LAYER_LINE.match(line)
        if m is None:
            continue
        number = int(m.group(1))
        for module in m.group(2).split():
            if module in layers:
                raise ValueError(f"{path}: module {module} drawn twice")
            layers[module] = number
    if not layers:
        raise ValueError(f"{path}: the layers block draws no module")
    return layers


def core_modules(core):
    """Folders of core/src (relative, with "/") that declare a module."""
    found = []
    for folder, _, files in os.walk(core):
        if "module.cmake" in files and folder != core:
            found.append(os.path.relpath(folder, core).replace(os.sep, "/"))
    return sorted(found, key=len, reverse=True)


def module_of_core_path(relative, modules):
    """The module that holds a path relative to core/src."""
    for module in modules:
        if relative.startswith(module + "/"):
            return module
    return "base" if "/" not in relative else None


def sources(folder):
    for base, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def check(root):
    layers = read_layers(root)
    core = os.path.join(root, "core", "src")
    ffi = os.path.join(root, "ffi", "src")
    modules = core_modules(core) if os.path.isdir(core) else []
    problems = []

    present = set(modules) | {"base"}
    if os.path.isdir(ffi):
        present.add("ffi")
    for module in sorted(present - set(layers)):
        problems.append(f"ARCHITECTURE.md: module {module} is not drawn in any layer")
    for module in sorted(set(layers) - present):
        problems.append(f"ARCHITECTURE.md: drawn module {module} does not exist")

    def target_module(including_dir, include):
        # Beside the including file first (ffi/src's own headers), then under core/src.
        beside = os.path.normpath(os.path.join(including_dir, include))
        if os.path.isfile(beside):
            if beside.startswith(os.path.normpath(ffi) + os.sep):
                return "ffi"
            if beside.startswith(os.path.normpath(core) + os.sep):
                return module_of_core_path(os.path.relpath(beside, core).replace(os.sep, "/"), modules)
        if os.path.isfile(os.path.join(core, include)):
            return module_of_core_path(include, modules)
        return None  # the public header, or a file outside the checked tree

    trees = [(core, lambda p: module_of_core_path(os.path.relpath(p, core).replace(os.sep, "/"), modules))]
    if os.path.isdir(ffi):
        trees.append((ffi, lambda p: "ffi"))
    for tree, module_of in trees:
        for path in sources(tree):
            source_module = module_of(path)
            if source_module not in layers:
                continue  # reported above as not drawn
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m is None:
                        continue
                    target = target_module(os.path.dirname(path), m.group(1))
                    if target is None or target == source_module or target not in layers:
                        continue
                    if layers[target] >= layers[source_module]:
                        where = "the same layer" if layers[target] == layers[source_module] else "a higher layer"
                        problems.append(
                            f"{os.path.relpath(path, root)}:{number}: {source_module} (layer "
                            f"{layers[source_module]}) includes \"{m.group(1)}\" of {target} (layer "
                            f"{layers[target]}), {where}")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        problems = check(root)
    except (OSError, ValueError) as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} include(s) or module(s) break the drawn layers", file=sys.stderr)
        return 1
    print("check_layers: every include points down the drawn layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
