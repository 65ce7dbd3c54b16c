#!/usr/bin/env python3
# Fails when two sources of one library define the same file-local name (in
# an anonymous namespace, or static at file scope). The libraries compile
# their sources in groups whose borders move as files are added, so such a
# pair can stop compiling later, or worse, overload silently.
#
#   check-local-names.py <source tree>
import collections
import glob
import os
import re
import sys

DEFINITION = re.compile(
    r'^(?:static\s+|inline\s+|constexpr\s+|\[\[nodiscard\]\]\s+)*(?:const\s+)?'
    r'[\w:<>,*&\s]+?[\s*&](\w+)\s*(?:\(|=|\{|\[)')
TYPE = re.compile(r'^(?:class|struct|enum(?: class)?)\s+(\w+)')
NOT_A_DEFINITION = ('class ', 'struct ', 'using ', 'template', 'enum', 'namespace', 'typedef',
                    'public', 'private', 'protected')


def library_of(relative):
    """The library a source compiles into, as Sources/*/CMakeLists.txt put them."""
    parts = relative.split('/')
    if parts[1] != 'Other' or len(parts) < 4:
        return '/'.join(parts[:2])
    if parts[2] == 'Raster':
        return 'Sources/UI'
    if parts[2] == 'AudioFiles':
        return 'Sources/Other/AudioFiles'
    return 'Sources/Audio'


def local_names(path):
    in_anonymous = False
    with open(path, errors='replace') as source:
        for line in source:
            if line.startswith('namespace {'):
                in_anonymous = True
                continue
            if in_anonymous and line.startswith('} // namespace'):
                in_anonymous = False
                continue
            if line.startswith('static ') or (in_anonymous and re.match(r'^[A-Za-z\[]', line)
                                              and not line.startswith(NOT_A_DEFINITION)):
                match = DEFINITION.match(line)
                if match and match.group(1) != 'operator':
                    yield match.group(1)
            if in_anonymous:
                match = TYPE.match(line)
                if match and not line.rstrip().endswith(';'):
                    yield match.group(1)


def main():
    if len(sys.argv) != 2:
        print('usage: check-local-names.py <source tree>', file=sys.stderr)
        return 2
    root = sys.argv[1]
    owners = collections.defaultdict(lambda: collections.defaultdict(set))
    for path in glob.glob(os.path.join(root, 'Sources/**/*.cpp'), recursive=True):
        relative = os.path.relpath(path, root)
        for name in local_names(path):
            owners[library_of(relative)][name].add(relative)
    clashes = [(library, name, sorted(files))
               for library in sorted(owners)
               for name, files in sorted(owners[library].items()) if len(files) > 1]
    for library, name, files in clashes:
        print(f'{library}: file-local name {name} defined in ' + ' '.join(files))
    if clashes:
        print(f'{len(clashes)} file-local names defined twice in one library: rename them, '
              'or share one copy in a header', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
