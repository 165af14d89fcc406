#!/usr/bin/env python3
"""Checks the links of the README and of the guide's pages. Usage:
    check_doc_links.py SOURCE_DIR

Every link of README.md and docs/*.md to a file of the tree ([text](docs/console.md),
![picture](docs/x.png), [text](#anchor), [text](page.md#anchor)) must name a file that exists,
and an anchor must be one of that page's headings as a Markdown renderer names it (lower case,
punctuation dropped, blanks as hyphens, a repeated heading numbered -1, -2, ...). Links with a
scheme (https:, mailto:) are left alone; fenced blocks and code spans hold no links.
"""
import pathlib
import re
import sys

LINK = re.compile(r'!?\[[^\]]*\]\(([^)\s]+)\)')
FENCE = re.compile(r'^```.*?^```', re.S | re.M)
CODE_SPAN = re.compile(r'(`+).*?\1')


def without_fences(text):
    """The text with its fenced blocks blanked out, line numbers kept."""
    return FENCE.sub(lambda block: '\n' * block.group(0).count('\n'), text)


_anchors = {}


def anchors_of(page):
    if page not in _anchors:
        seen = {}
        names = set()
        for line in without_fences(page.read_text(encoding='utf-8')).splitlines():
            heading = re.match(r'^#{1,6} (.*)$', line)
            if not heading:
                continue
            name = re.sub(r'[^\w\- ]', '', heading.group(1).strip().lower()).replace(' ', '-')
            count = seen.get(name, 0)
            seen[name] = count + 1
            names.add(name if count == 0 else f'{name}-{count}')
        _anchors[page] = names
    return _anchors[page]


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    pages = [source / 'README.md'] + sorted((source / 'docs').glob('*.md'))
    faults = 0
    links = 0
    for page in pages:
        text = without_fences(page.read_text(encoding='utf-8'))
        for number, line in enumerate(text.splitlines(), 1):
            for target in LINK.findall(CODE_SPAN.sub('', line)):
                if re.match(r'^[a-z][a-z0-9+.-]*:', target):
                    continue
                links += 1
                path, _, anchor = target.partition('#')
                linked = (page.parent / path).resolve() if path else page
                where = f'{page.relative_to(source)}:{number}: {target}'
                if not linked.exists():
                    print(f'{where}: no such file')
                    faults += 1
                elif anchor and (linked.suffix != '.md' or anchor not in anchors_of(linked)):
                    print(f'{where}: no heading "{anchor}" in {linked.name}')
                    faults += 1
    print(f'{links} links in {len(pages)} pages, {faults} broken')
    return 1 if faults or not links else 0


if __name__ == '__main__':
    sys.exit(main())
