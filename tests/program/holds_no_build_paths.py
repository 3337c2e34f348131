"""The program carries no path of the machine it was built on: neither the source folder nor the
build folder appears in its bytes (debug information included), so it finds nothing through
them and leaks nothing of them.
Usage: holds_no_build_paths.py PROGRAM SOURCE_DIR BUILD_DIR"""
import os
import sys


def main(program, *folders):
    with open(program, "rb") as f:
        content = f.read()
    found = [folder for folder in folders
             if os.path.realpath(folder).encode() in content or folder.encode() in content]
    if found:
        print(f"{program} holds {found}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
