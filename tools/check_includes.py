#!/usr/bin/env python3
"""Holds every #include of the tracked sources to the CMake target graph.

Each library may only be used through its targets' link dependencies, but every target of the
tree sees all of include/ and src/ as its include path, so a wrong-way include of something
defined in a header would still build. This check reads the graph from the CMake files
themselves (tarnvex_library, tarnvex_program_library, tarnvex_add_program, tv_test,
add_library, add_executable and target_link_libraries calls; a library goes by the name its
tarnvex_library call gives, pc for tarnvex::pc), gives every tracked file the target(s) that
compile it, and fails on any include of a file whose target is neither the includer's own nor
one it depends on. A private header (src/<level>/) belongs to the targets that own the sources
of its folder, or, failing that, of the nearest folder above it; a public one
(include/tarnvex/<layer>/name.h) to the target that compiles its name.cc (src/<layer>/name.cc
first, else the one src/*/name.cc), else to the owner of src/<layer>/.
Public headers may include only public headers, so that the installed set is closed. It also
fails if the target graph has a cycle. Run from anywhere in the repository; exit status 1 on a
broken rule, with one line per forbidden include: file:line: the edge and why.

With --levels it prints the target graph by level, bottom first: each target, the folders
of its sources and the targets it links.
"""

import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".cc", ".h")
CALL_RE = re.compile(
    r"\b(tarnvex_library|tarnvex_program_library|tarnvex_add_program|tv_test|add_library|"
    r"add_executable|target_link_libraries)\s*\(([^)]*)\)", re.S)
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<(tarnvex/[^>]+)>)')
PUBLIC_ROOT = "include/tarnvex/"
# Projects of someone else's that take the tree in as a subproject, with target names of
# their own (their pc and host are not ours); their sources use only the public headers.
FOREIGN_PROJECTS = ("tests/install/parent/",)
KEYWORDS = {"SOURCES", "DEPS", "PRIVATE_DEPS", "PUBLIC", "PRIVATE", "INTERFACE", "STATIC",
            "SHARED", "OBJECT"}


def tracked_files(root):
    out = subprocess.run(["git", "ls-files"], cwd=root, check=True, capture_output=True,
                         text=True).stdout
    return [line for line in out.splitlines() if line]


def parse_targets(root, files):
    """Returns (sources of each target, dependencies of each target), from the CMake files."""
    sources, deps = {}, {}
    for cmake_file in (f for f in files if os.path.basename(f) == "CMakeLists.txt"
                       and not f.startswith(FOREIGN_PROJECTS)):
        folder = os.path.dirname(cmake_file)
        with open(os.path.join(root, cmake_file), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for call, args in CALL_RE.findall(text):
            words = args.split()
            if not words:
                continue
            name, rest = words[0], words[1:]
            sources.setdefault(name, set())
            deps.setdefault(name, set())
            if call == "tv_test":  # every test binary links the shared test support
                deps[name].add("tv_test_support")
            # tarnvex_*/tv_test name their sources after SOURCES and their links after DEPS;
            # add_library/add_executable list sources; target_link_libraries lists links.
            mode = "deps" if call == "target_link_libraries" else "sources"
            for word in rest:
                # A program built against the installed package names the same targets.
                word = word.removeprefix("tarnvex::")
                if word == "SOURCES":
                    mode = "sources"
                elif word in ("DEPS", "PRIVATE_DEPS"):
                    mode = "deps"
                elif word in KEYWORDS or "::" in word or word.startswith("$"):
                    if word.startswith("${PROJECT_SOURCE_DIR}/") and mode == "sources":
                        sources[name].add(word[len("${PROJECT_SOURCE_DIR}/"):])
                    continue
                elif mode == "sources":
                    sources[name].add(os.path.normpath(os.path.join(folder, word)))
                else:
                    deps[name].add(word)
    # Links to anything that is not one of our targets (system libraries, warning flags
    # carried as targets without sources) are not part of the graph.
    ours = {name for name, srcs in sources.items() if srcs}
    return ({n: s for n, s in sources.items() if n in ours},
            {n: {d for d in deps[n] if d in ours} for n in ours})


def find_cycle(deps):
    state, stack = {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for dep in sorted(deps[node]):
            if state.get(dep) == "open":
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                cycle = visit(dep)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(deps):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def closure(deps, target):
    seen, todo = set(), [target]
    while todo:
        for dep in deps[todo.pop()]:
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def owners_by_folder(sources):
    """The targets that compile the sources of each folder."""
    owners = {}
    for target, srcs in sources.items():
        for src in srcs:
            owners.setdefault(os.path.dirname(src), set()).add(target)
    return owners


def public_owner(path, sources_owner, folder_owner):
    """The owner of public header include/tarnvex/<layer>/<name>.h: see the module's text."""
    layer, _, name = path[len(PUBLIC_ROOT):].partition("/")
    stem = os.path.splitext(name)[0] + ".cc"
    own = f"src/{layer}/{stem}"
    if own in sources_owner:
        return sources_owner[own]
    elsewhere = [src for src in sources_owner
                 if src.startswith("src/") and os.path.basename(src) == stem]
    if len(elsewhere) == 1:
        return sources_owner[elsewhere[0]]
    return folder_owner.get(f"src/{layer}", set())


def owners_of(path, sources_owner, folder_owner):
    if path in sources_owner:
        return sources_owner[path]
    if path.startswith(PUBLIC_ROOT):
        return public_owner(path, sources_owner, folder_owner)
    folder = os.path.dirname(path)
    while True:
        if folder in folder_owner:
            return folder_owner[folder]
        if not folder:
            return set()
        folder = os.path.dirname(folder)


def print_levels(sources, deps):
    """The targets by level (the longest chain of links below each), bottom first."""
    level = {}

    def depth(target):
        if target not in level:
            level[target] = 1 + max((depth(d) for d in deps[target]), default=-1)
        return level[target]

    for target in sorted(deps, key=lambda t: (depth(t), t)):
        folders = sorted({os.path.dirname(s) for s in sources[target]})
        links = ", ".join(sorted(deps[target])) or "-"
        print(f"{level[target]:2}  {target:22} {' '.join(folders):34} links {links}")


def main():
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True,
                          capture_output=True, text=True).stdout.strip()
    files = tracked_files(root)
    tracked = set(files)
    sources, deps = parse_targets(root, files)

    cycle = find_cycle(deps)
    if cycle:
        print("check_includes: the target graph has a cycle: " + " -> ".join(cycle))
        return 1
    if "--levels" in sys.argv[1:]:
        print_levels(sources, deps)

    sources_owner = {}
    for target, srcs in sources.items():
        for src in srcs:
            sources_owner.setdefault(src, set()).add(target)
    folder_owner = owners_by_folder(sources)
    allowed = {t: closure(deps, t) | {t} for t in deps}

    failures = []
    for path in files:
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        mine = owners_of(path, sources_owner, folder_owner)
        if not mine:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE_RE.match(line)
            if not match:
                continue
            name = match.group(1) or match.group(2)
            # Public headers are named from include/, private ones from src/, the programs'
            # and tests' own from the top of the tree; one next to the includer is tried too.
            # Generated headers and system headers are not tracked: no rule.
            candidates = ["include/" + name] if match.group(2) else [
                "src/" + name, name, os.path.normpath(os.path.join(os.path.dirname(path), name))]
            target_file = next((c for c in candidates if c in tracked), None)
            if target_file is None:
                continue
            if path.startswith(PUBLIC_ROOT) and not target_file.startswith(PUBLIC_ROOT):
                failures.append(f"{path}:{number}: a public header must not include {name}, "
                                "which is not installed (include only <tarnvex/...> headers)")
                continue
            theirs = owners_of(target_file, sources_owner, folder_owner)
            if not theirs:
                continue
            # A file compiled into several targets must keep the rule in each of them.
            for own in sorted(mine):
                if not theirs & allowed[own]:
                    failures.append(
                        f"{path}:{number}: {own} must not include {name} "
                        f"(target {' or '.join(sorted(theirs))}), which is not among its "
                        f"dependencies: {', '.join(sorted(closure(deps, own))) or 'none'}")
    for failure in failures:
        print(failure)
    if failures:
        print(f"check_includes: {len(failures)} include(s) against the target graph; "
              "include only from a target's own folder or from targets it links")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
