#!/usr/bin/env python3
"""Writes the libraries' section-3 manual pages from Doxygen's XML of the public headers.

One page per folder of include/tarnvex/: its namespace's description, a synopsis of every
header with its routines' declarations, and every routine, class, member, type and constant
with the first sentence of its documentation, one entry each, header by header.

  man3.py --xml DIR --version V --date D --pages NAME... (--write DIR | --check DIR)

--write puts the pages in DIR; --check compares them with the pages in DIR and fails, naming
the ones that differ, so a header changed without `make man3` is caught.
"""
import argparse
import difflib
import os
import re
import sys
import xml.etree.ElementTree as ET

# Page name -> the folder of include/tarnvex/ it describes.
FOLDERS = {
    "scrnutil": "scrnutil",
    "biosutil": "biosutil",
    "tarnvex-runtime": "runtime",
    "tarnvex-pc": "pc",
    "tarnvex-host": "host",
}
CLASS_KINDS = ("class", "struct", "union")
# The parts of a class a caller uses.
PUBLIC_SECTIONS = ("public-type", "public-func", "public-static-func", "public-attrib",
                   "public-static-attrib")
HEADER = ('.\\" {name}.3: made by tools/man3.py from the documentation comments of the public\n'
          '.\\" headers. Change those, then run make man3.\n')


def text_of(element):
    """The plain text of a description or a type, white space collapsed."""
    if element is None:
        return ""
    text = re.sub(r"\s+", " ", "".join(element.itertext())).strip()
    # Types as the headers write them: "int16_t&", "std::vector<std::string>".
    text = re.sub(r"\s+([&*])", r"\1", text)
    return re.sub(r"<\s+", "<", re.sub(r"\s+>", ">", text))


def escape(text):
    """Text as roff reads it: backslashes and hyphens kept, no line taken for a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.M)


def roff_of(element):
    """A description in roff: code (the headers' `name`) in italics, white space collapsed."""
    if element is None:
        return ""
    parts = []

    def walk(node):
        if node.text:
            parts.append(escape(node.text))
        for child in node:
            if child.tag == "computeroutput":
                parts.append("\\fI" + escape("".join(child.itertext())) + "\\fP")
            else:
                walk(child)
            if child.tail:
                parts.append(escape(child.tail))

    walk(element)
    return re.sub(r"\s+", " ", "".join(parts)).strip()


def paragraphs_of(element):
    if element is None:
        return []
    return [t for t in (roff_of(p) for p in element.findall("para")) if t]


def quoted(text):
    return '"' + escape(text).replace('"', '\\(dq') + '"'


class Entity:
    """A routine, class, member, type or constant as the page lists it."""

    def __init__(self, member, scope="", in_class=False):
        self.in_class = in_class
        self.kind = member.get("kind")
        self.name = member.findtext("name") or member.findtext("compoundname") or ""
        if "::" in self.name:
            self.name = self.name.rsplit("::", 1)[1]
        self.scope = scope
        location = member.find("location")
        self.file = location.get("file") if location is not None else ""
        self.line = int(location.get("line", "0")) if location is not None else 0
        self.brief = roff_of(member.find("briefdescription"))
        self.member = member

    def label(self):
        label = f"{self.scope}::{self.name}" if self.scope else self.name
        if self.kind == "function":
            label += "()"
        return label

    def synopsis(self):
        """The declaration as a .BI line: bold text, italic parameter names."""
        m = self.member
        if self.kind in CLASS_KINDS:
            return ".B " + quoted(f"{self.kind} {self.name};")
        if self.kind != "function":
            return None
        result_type = text_of(m.find("type"))
        result_type = re.sub(r"\b(inline|constexpr|static)\s+", "", result_type)
        parts = [f"{result_type} {self.name}(".lstrip()]
        params = m.findall("param")
        for index, param in enumerate(params):
            param_type = text_of(param.find("type"))
            name = text_of(param.find("declname"))
            default = text_of(param.find("defval"))
            if param_type == "void" and not name:
                continue
            parts[-1] += param_type + (" " if name else "")
            if name:
                parts.append(name)
                parts.append("")
            if default:
                parts[-1] += " = " + default
            if index + 1 < len(params):
                parts[-1] += ", "
        args = m.findtext("argsstring") or ""
        tail = args[args.rfind(")") + 1:] if ")" in args else ""
        parts[-1] += ")" + re.sub(r"\s+", " ", tail).rstrip() + ";"
        # .BI alternates bold and italic; an empty bold part keeps the alternation.
        return ".BI " + " ".join(quoted(p) for p in parts)


def load(xml_dir):
    """Every documented entity of the public headers, by header file."""
    index = ET.parse(os.path.join(xml_dir, "index.xml")).getroot()
    by_file = {}
    undocumented = []
    briefs = {}
    namespaces = {}

    def add(entity):
        if entity.brief:
            by_file.setdefault(entity.file, []).append(entity)
        elif entity.kind != "friend" and not entity.name.startswith("~"):
            # Doxygen counts a member of a documented group as documented even when the group's
            # text went to no member; the page would leave it out.
            undocumented.append(f"{entity.file}:{entity.line}: {entity.label()}")

    for compound in index.findall("compound"):
        kind = compound.get("kind")
        if kind not in ("namespace", "file") + CLASS_KINDS:
            continue
        root = ET.parse(os.path.join(xml_dir, compound.get("refid") + ".xml")).getroot()
        definition = root.find("compounddef")
        if kind == "file":
            location = definition.find("location").get("file")
            briefs[location] = (roff_of(definition.find("briefdescription")),
                                paragraphs_of(definition.find("detaileddescription")))
            continue
        name = definition.findtext("compoundname")
        if kind == "namespace":
            namespaces[name] = (roff_of(definition.find("briefdescription")),
                                paragraphs_of(definition.find("detaileddescription")))
            # Named from its library's namespace: scan::kDown in tarnvex::pc::scan.
            scope = "::".join(name.split("::")[2:])
            for section in definition.findall("sectiondef"):
                for member in section.findall("memberdef"):
                    if member.get("prot", "public") == "public":
                        add(Entity(member, scope))
            continue
        if definition.get("prot", "public") != "public":
            continue
        entity = Entity(definition)
        # Named from its library's namespace: a nested class under its outer one.
        parts = name.split("::")
        scope_parts = parts[2:-1]
        entity.scope = "::".join(scope_parts)
        add(entity)
        scope = "::".join(scope_parts + [entity.name])
        for section in definition.findall("sectiondef"):
            if section.get("kind") not in PUBLIC_SECTIONS:
                continue
            for member in section.findall("memberdef"):
                if "=delete" in (member.findtext("argsstring") or "").replace(" ", ""):
                    continue
                add(Entity(member, scope, in_class=True))
    if undocumented:
        sys.exit("man3.py: no documentation for\n  " + "\n  ".join(undocumented))
    for entities in by_file.values():
        entities.sort(key=lambda e: (e.line, e.scope.count("::"), e.label()))
    return by_file, briefs, namespaces


def page(name, folder, version, date, by_file, briefs, namespaces):
    namespace = f"tarnvex::{folder}"
    if namespace not in namespaces:
        sys.exit(f"man3.py: no namespace {namespace} in Doxygen's XML")
    summary, intro = namespaces[namespace]
    summary = summary.rstrip(".")
    summary = summary[:1].lower() + summary[1:]
    files = sorted(f for f in briefs if f.startswith(f"tarnvex/{folder}/"))
    out = [HEADER.format(name=name)]
    out.append(f'.TH {name.upper()} 3 {date} "TARN-VEX Utilities {version}" '
               '"Library Functions Manual"\n.nh\n.ad l\n')
    out.append(".SH NAME\n")
    out.append(f"{name} \\- {summary}\n")
    out.append(".SH LIBRARY\n")
    out.append("The TARN-VEX utilities' libraries, for C++20 or later: with pkg-config,\n")
    out.append('.BR "\\%pkg-config \\-\\-cflags \\-\\-libs tarnvex\\-utils" ;\n')
    out.append("with CMake,\n.B find_package(TarnvexUtils)\n")
    out.append(f"and the target\n.BR tarnvex::{folder} .\n")
    out.append(".SH SYNOPSIS\n")
    for index, header in enumerate(files):
        if index:
            out.append(".PP\n")
        out.append(f".B #include <{header}>\n.in +4n\n")
        # One declaration a line, a long one wrapped under its start.
        for entity in by_file.get(header, []):
            if entity.in_class:
                continue
            line = entity.synopsis()
            if line:
                out.append(".br\n.ti -4n\n" + line + "\n")
        out.append(".in -4n\n")
    out.append(".SH DESCRIPTION\n")
    for paragraph in intro:
        out.append(paragraph + "\n.PP\n")
    out.append(f"Every name is in namespace\n.BR {namespace} .\n")
    for header in files:
        brief, details = briefs[header]
        out.append(f".SS <{header}>\n")
        out.append(brief + "\n")
        for paragraph in details:
            out.append(".PP\n" + paragraph + "\n")
        seen = set()
        for entity in by_file.get(header, []):
            key = (entity.label(), entity.brief)
            if key in seen:  # overloads that share their documentation
                continue
            seen.add(key)
            out.append(".TP\n.B " + quoted(entity.label()) + "\n" + entity.brief + "\n")
    out.append(".SH SEE ALSO\n")
    others = [p for p in FOLDERS if p != name]
    out.append(",\n".join(f".BR {p} (3)" for p in others) + "\n")
    out.append(".PP\nThe HTML reference of the same headers, made by\n.BR \"make docs\" ;\n")
    out.append("the Debian package installs it as\n"
               ".IR /usr/share/doc/libtarnvex\\-utils\\-dev/html/index.html .\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--xml", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--date", required=True)
    parser.add_argument("--pages", nargs="+", required=True)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write")
    mode.add_argument("--check")
    args = parser.parse_args()

    by_file, briefs, namespaces = load(args.xml)
    stale = []
    for name in args.pages:
        if name not in FOLDERS:
            sys.exit(f"man3.py: no folder for a page named {name}")
        text = page(name, FOLDERS[name], args.version, args.date, by_file, briefs, namespaces)
        if args.write:
            with open(os.path.join(args.write, name + ".3"), "w", encoding="utf-8") as f:
                f.write(text)
            continue
        path = os.path.join(args.check, name + ".3")
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except FileNotFoundError:
            current = ""
        if current != text:
            stale.append(path)
            diff = difflib.unified_diff(current.splitlines(), text.splitlines(), path,
                                        "from the headers", lineterm="", n=1)
            print("\n".join(list(diff)[:40]), file=sys.stderr)
    if stale:
        print("man3.py: out of date with the headers: " + " ".join(stale) +
              "\n  run `make man3` and commit the pages", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
