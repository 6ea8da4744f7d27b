"""Page images of converted documents, drawn with ImageMagick on first request and kept.

Full-size pages are named "<fileId>_%04d.jpeg", thumbnails "<fileId>_%04d_s.jpeg" (page
counted from 0), the names the client stores them under.
"""

import os
import re
import shutil
import subprocess

FULL_SIZE = (960, 540)
THUMBNAIL = (192, 108)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OFFICE_PAGES = 3
NAME = re.compile(r"(?P<file>.+)_(?P<page>\d{4})(?P<small>_s)?\.jpeg")


def parse_name(name):
    """(file id, page, small) of a page image name, or None."""
    found = NAME.fullmatch(name)
    if not found:
        return None
    return found.group("file"), int(found.group("page")), bool(found.group("small"))


def count_pages(paths, name):
    """Pages of an uploaded document (kept as the files paths): the page objects of a PDF,
    one for a picture, a fixed number for the office formats."""
    extension = os.path.splitext(name)[1].lower()
    if extension in (".jpg", ".jpeg", ".png", ".bmp", ".gif"):
        return 1
    if extension == ".pdf" and paths:
        data = b""
        for path in paths:
            with open(path, "rb") as source:
                data += source.read()
        return max(len(re.findall(rb"/Type\s*/Page(?![a-zA-Z])", data)), 1)
    return OFFICE_PAGES


def _label(text):
    # ImageMagick reads "@file" and expands "%" escapes in annotations.
    return text.lstrip("@").replace("%", "%%").replace("\\", "/")[:60]


def _convert_program():
    return "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else shutil.which("convert")


def render(path, title, page, pages, small):
    """Draws page (from 0) of pages into path; False when ImageMagick is missing or fails."""
    width, height = THUMBNAIL if small else FULL_SIZE
    program = _convert_program()
    if not program:
        return False
    bar = int(width * (page + 1) / max(pages, 1))
    command = [program, "-size", "%dx%d" % (width, height), "xc:#1f2430",
               "-fill", "#3b82c4", "-draw", "rectangle 0,%d %d,%d" % (height - height // 12, bar,
                                                                     height)]
    if os.path.exists(FONT):
        scale = width / FULL_SIZE[0]
        command += ["-fill", "#e8e8e8", "-font", FONT, "-gravity", "center",
                    "-pointsize", str(max(int(44 * scale), 8)), "-annotate", "+0-%d" % int(20 * scale),
                    _label(title),
                    "-pointsize", str(max(int(28 * scale), 6)), "-annotate", "+0+%d" % int(40 * scale),
                    "Page %d of %d" % (page + 1, pages)]
    command += ["-quality", "80", path + ".tmp.jpeg"]
    try:
        subprocess.run(command, check=True, timeout=20, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    except (OSError, subprocess.SubprocessError):
        return False
    os.replace(path + ".tmp.jpeg", path)
    return True
