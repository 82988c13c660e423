#!/usr/bin/env python3
"""Fails when two files of the given trees define the same named class outside an anonymous
namespace: the linker keeps one of them silently (the one-definition rule), and the tests built
on the other then run someone else's code."""
import re
import sys
from pathlib import Path

TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|[{};]|[A-Za-z_]\w*(?:::\w+)*|\S',
                   re.S)


def definitions(path):
    """(qualified name, line) of each class defined at namespace scope, anonymous ones left out."""
    text = path.read_text(encoding="utf-8", errors="replace")
    scopes = []      # one entry per open brace: a namespace name, "" for anonymous, None otherwise
    pending = []     # tokens since the last brace or semicolon
    found = []
    angle = 0        # depth inside a template parameter list, which is skipped
    for m in TOKEN.finditer(text):
        tok = m.group(0)
        if tok.startswith(("//", "/*", '"', "'")):
            continue
        if angle < 0:  # just after "template"
            angle = 1 if tok == "<" else 0
            continue
        if angle:
            angle += {"<": 1, ">": -1}.get(tok, 0)
            continue
        if tok == "template":
            angle = -1
            continue
        if tok == "{":
            head = pending
            kind = None
            if head and head[0][0] == "namespace":
                kind = head[1][0] if len(head) > 1 and head[1][0] != "{" else ""
            elif (len(head) >= 2 and head[0][0] in ("class", "struct") and re.match(r"[A-Za-z_]\w*$", head[1][0])
                  and "(" not in [t for t, _ in head] and all(s for s in scopes if s is not None)
                  and None not in scopes):
                found.append(("::".join(scopes + [head[1][0]]), text.count("\n", 0, head[0][1]) + 1))
            scopes.append(kind)
            pending = []
        elif tok == "}":
            if scopes:
                scopes.pop()
            pending = []
        elif tok == ";":
            pending = []
        else:
            if pending or tok in ("namespace", "class", "struct"):
                pending.append((tok, m.start()))
    return found


def main(roots):
    seen = {}
    clashes = []
    for path in sorted(p for root in roots for p in Path(root).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for name, line in definitions(path):
            where = f"{path}:{line}"
            if name in seen and not seen[name].startswith(str(path) + ":"):
                clashes.append(f"{where}: {name} is also defined at {seen[name]}")
            seen.setdefault(name, where)
    for c in clashes:
        print(c)
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or [Path(__file__).resolve().parent.parent]))
