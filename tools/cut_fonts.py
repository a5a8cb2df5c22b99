#!/usr/bin/python3
"""Cuts the game's fonts down to the glyphs it can draw: assets/fonts/ from the whole fonts in tools/fonts/.

The game draws printable ASCII only (its texts, numbers, the link codes' letters and digits); any
other character found in the sources under src/ is kept too. The outlines, hinting and the kerning
table that SDL_ttf reads stay as they are, so text looks the same; the layout tables SDL_ttf does
not read go. Debian's python3-fonttools; the output is the same bytes on every run.
Usage: tools/cut_fonts.py
"""

import logging
import sys
from pathlib import Path

try:
    from fontTools import subset
except ImportError:
    sys.exit("cut_fonts: no fontTools (apt-get install python3-fonttools; run with Debian's /usr/bin/python3)")

ROOT = Path(__file__).resolve().parent.parent
FONTS = ("Lato-Black.ttf", "Lato-Bold.ttf")
PRINTABLE_ASCII = range(0x20, 0x7F)
SOURCE_SUFFIXES = {".cpp", ".h", ".json", ".html", ".js"}


def characters():
    """Printable ASCII and every other character the sources hold."""
    found = set(PRINTABLE_ASCII)
    for path in (ROOT / "src").rglob("*"):
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            found.update(ord(c) for c in path.read_text(encoding="utf-8") if ord(c) > 0x7E)
    return sorted(found)


def cut(name, unicodes):
    options = subset.Options()
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS"]
    options.legacy_kern = True
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_legacy = True
    options.name_languages = ["*"]
    font = subset.load_font(str(ROOT / "tools" / "fonts" / name), options)
    cutter = subset.Subsetter(options)
    cutter.populate(unicodes=unicodes)
    cutter.subset(font)
    out = ROOT / "assets" / "fonts" / name
    subset.save_font(font, str(out), options)
    print(f"{name}: {len(unicodes)} characters, {out.stat().st_size} bytes")


def main(argv):
    # The fonts' creation dates predate what fontTools expects of a timestamp; it says so, harmlessly.
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    if argv[1:]:
        print(__doc__.strip().splitlines()[-1])
        return 2
    unicodes = characters()
    for name in FONTS:
        cut(name, unicodes)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
