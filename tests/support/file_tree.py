"""What a folder holds, for the Python tests: every path below it, relative, sorted."""

import os


def tree(root):
    found = []
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)
