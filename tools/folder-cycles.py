#!/usr/bin/env python3
"""Lists the include cycles between the folders of a layer (src/host, src/engine): a folder that includes
a folder which, directly or through others, includes it back. Exits 1 when there is one.

usage: tools/folder-cycles.py [SOURCE_ROOT] [LAYER ...]   (defaults: the checkout, host and engine)
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z]+)/([^"]+)"', re.MULTILINE)
TOP = "(top)"  # files directly in the layer folder, not in one of its folders


def folder_graph(layer_dir, layer):
    """For each folder of the layer, the folders of the same layer its files include, with one example each."""
    graph = {}
    for path in sorted(layer_dir.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c") or not path.is_file():
            continue
        parts = path.relative_to(layer_dir).parts
        source = parts[0] if len(parts) > 1 else TOP
        edges = graph.setdefault(source, {})
        for included_layer, included_path in INCLUDE.findall(path.read_text(errors="replace")):
            folder = included_path.split("/")[0] if "/" in included_path else TOP
            if included_layer == layer and folder != source:
                edges.setdefault(folder, f"{path.relative_to(layer_dir.parent)}")
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm; returns the components of more than one folder, each sorted."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in graph.get(node, {}):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(found)


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    layers = argv[2:] or ["host", "engine"]
    cycles = 0
    for layer in layers:
        graph = folder_graph(root / "src" / layer, layer)
        for component in strongly_connected(graph):
            cycles += 1
            print(f"{layer}: cycle among {', '.join(component)}")
            members = set(component)
            for source in component:
                for target, example in sorted(graph.get(source, {}).items()):
                    if target in members:
                        print(f"  {source} -> {target}  (e.g. {example})")
    if cycles == 0:
        print("no folder cycles in " + ", ".join(layers))
    return 1 if cycles else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
