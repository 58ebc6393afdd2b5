#!/usr/bin/env python3
"""Draws the product's libraries and their arrows from CMake's own graph of the build.

    scripts/library-graph.py [BUILD_DIR] [OUT.png]     (default build, docs/libraries.png)

Runs `cmake --graphviz` on the build folder, keeps the programs and the product's
libraries (not the tests, tools or benchmarks), and renders the graph with Graphviz's dot.
"""
import os, re, subprocess, sys, tempfile

KEEP = {"quill", "quill-replay", "quill-export", "quill_export", "quill_shell", "quill_sections",
        "quill_display", "quill_sound", "quill_content", "quill_driver", "quill_platform",
        "quill_host", "quill_cp437", "quill_romfont", "quill_present", "quill_records",
        "quill_snapshot", "quill_host_virtual", "quill_host_sdl", "quill_host_web",
        "PkgConfig::SDL2", "PkgConfig::XMP", "PNG::PNG", "ZLIB::ZLIB"}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join("docs", "libraries.png")
    with tempfile.TemporaryDirectory() as work:
        dot = os.path.join(work, "all.dot")
        subprocess.run(["cmake", "-B", build, "--graphviz=" + dot], check=True, stdout=subprocess.DEVNULL)
        text = open(dot, encoding="utf-8").read()
        names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
        edges = set()
        for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
            if names.get(a) in KEEP and names.get(b) in KEEP:
                edges.add((names[a], names[b]))
        lines = ["digraph libraries {", '  rankdir=TB; node [shape=box, fontname="Helvetica", fontsize=11];']
        for name in sorted({n for e in edges for n in e}):
            style = ', style=filled, fillcolor="#dde8f5"' if not name.startswith(("quill_", "PkgConfig", "PNG", "ZLIB")) else ""
            style = ', style=dashed' if "::" in name else style
            lines.append(f'  "{name}" [label="{name}"{style}];')
        lines += [f'  "{a}" -> "{b}";' for a, b in sorted(edges)] + ["}"]
        graph = os.path.join(work, "libraries.dot")
        open(graph, "w", encoding="utf-8").write("\n".join(lines) + "\n")
        subprocess.run(["dot", "-Tpng", "-Gdpi=80", graph, "-o", out], check=True)
    print(out)


if __name__ == "__main__":
    main()
