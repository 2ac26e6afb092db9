#!/usr/bin/env python3
# Lists the include cycles between the folders of src/engine: folder A depends on folder B when a file in
# A includes "engine/B/...". Each group of folders that reach one another is printed with the includes
# that tie it together, so the file to change is named. Exits 1 when a group is not in the allowed list
# (--allow "a b c", the group's folders sorted and space-separated; may be repeated), 0 otherwise.
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"engine/([^/"]+)/[^"]+"', re.MULTILINE)


def folder_edges(engine_root):
    """Maps (from folder, to folder) to the files of the first folder that include the second."""
    edges = {}
    for path in sorted(engine_root.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp", ".c", ".inl") or not path.is_file():
            continue
        source_folder = path.relative_to(engine_root).parts[0]
        if source_folder == path.name:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for target_folder in INCLUDE.findall(text):
            files = edges.setdefault((source_folder, target_folder), []) if target_folder != source_folder else []
            if target_folder != source_folder and path.relative_to(engine_root) not in files:
                files.append(path.relative_to(engine_root))
    return edges


def strongly_connected_groups(nodes, edges):
    """Tarjan's algorithm, iterative; returns the groups of more than one folder, each sorted."""
    successors = {node: [] for node in nodes}
    for source, target in edges:
        successors[source].append(target)
    index_of, low_of, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for root in sorted(nodes):
        if root in index_of:
            continue
        work = [(root, iter(sorted(successors[root])))]
        index_of[root] = low_of[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index_of:
                    index_of[child] = low_of[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(successors[child]))))
                elif child in on_stack:
                    low_of[node] = min(low_of[node], index_of[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low_of[parent] = min(low_of[parent], low_of[node])
            if low_of[node] == index_of[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return sorted(groups)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source-dir", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    parser.add_argument("--allow", action="append", default=[],
                        help='a known cycle group, its folders sorted and space-separated')
    arguments = parser.parse_args()

    engine_root = arguments.source_dir / "src" / "engine"
    if not engine_root.is_dir():
        print(f"engine folder cycles: no folder {engine_root}", file=sys.stderr)
        return 2
    edges = folder_edges(engine_root)
    nodes = {path.name for path in engine_root.iterdir() if path.is_dir()}
    for source, target in edges:
        nodes.update((source, target))
    groups = strongly_connected_groups(nodes, edges)
    allowed = {" ".join(sorted(entry.split())) for entry in arguments.allow}

    unexpected = 0
    for group in groups:
        key = " ".join(group)
        known = key in allowed
        unexpected += 0 if known else 1
        print(f"cycle: {key}{' (known)' if known else ''}")
        members = set(group)
        for (source, target), files in sorted(edges.items()):
            if source in members and target in members:
                shown = ", ".join(str(file) for file in files[:4])
                more = f" and {len(files) - 4} more" if len(files) > 4 else ""
                print(f"  {source} -> {target}: {shown}{more}")
    if not groups:
        print("engine folder cycles: none")
    for entry in sorted(allowed - {" ".join(group) for group in groups}):
        print(f"engine folder cycles: '{entry}' is allowed but no longer a cycle; drop it from the list")
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
