"""Builds Manual.pdf: the pictures by pictures.py (the real register under Xvfb), then the Czech
source manual.html with manual.css through WeasyPrint. Fails when a picture the source shows was
not made by this run, when a picture made is not shown, or when the PDF lacks a chapter title or a
picture.

    /usr/bin/python3 docs/manual/build_manual.py --program build/src/vendaro --out build/manual

Leaves OUT/Manual.pdf (and OUT/obrazky with the pictures)."""

import argparse
import html.parser
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = "obrazky"


class Source(html.parser.HTMLParser):
    """The chapter titles (h1) and the pictures (img src) of the source."""

    def __init__(self):
        super().__init__()
        self.titles, self.images, self._in_h1 = [], [], False

    def handle_starttag(self, tag, attrs):
        if tag == "h1":
            self._in_h1 = True
            self.titles.append("")
        elif tag == "img":
            self.images.append(dict(attrs)["src"])

    def handle_endtag(self, tag):
        if tag == "h1":
            self._in_h1 = False

    def handle_data(self, data):
        if self._in_h1:
            self.titles[-1] += data


def fail(message):
    print("build_manual: " + message, file=sys.stderr)
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    pictures = os.path.join(out, PICTURES)
    shutil.rmtree(pictures, ignore_errors=True)
    os.makedirs(pictures)

    env = dict(os.environ, VENDARO_PROGRAM=os.path.abspath(args.program), TZ="Europe/Prague", LC_ALL="C.UTF-8",
               PYTHONDONTWRITEBYTECODE="1")
    if subprocess.run([sys.executable, os.path.join(HERE, "pictures.py"), pictures], env=env).returncode != 0:
        return fail("the pictures could not be taken")
    with open(os.path.join(pictures, "pictures.txt"), encoding="utf-8") as f:
        taken = {PICTURES + "/" + line.strip() for line in f if line.strip()}

    source = Source()
    with open(os.path.join(HERE, "manual.html"), encoding="utf-8") as f:
        source.feed(f.read())
    shown = set(source.images)
    if shown - taken:
        return fail("pictures the manual shows but the script did not make: " + ", ".join(sorted(shown - taken)))
    if taken - shown:
        return fail("pictures the script made but the manual does not show: " + ", ".join(sorted(taken - shown)))

    for name in ("manual.html", "manual.css"):
        shutil.copyfile(os.path.join(HERE, name), os.path.join(out, name))
    pdf = os.path.join(out, "Manual.pdf")
    if subprocess.run(["weasyprint", os.path.join(out, "manual.html"), pdf]).returncode != 0:
        return fail("weasyprint failed")

    text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True, check=True).stdout
    flat = " ".join(text.split())
    missing = [t for t in source.titles if " ".join(t.split()) not in flat]
    if missing:
        return fail("chapter titles missing from the PDF: " + ", ".join(missing))
    listing = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True, check=True).stdout
    images = len(listing.splitlines()) - 2
    if images < len(source.images):
        return fail("the PDF holds %d pictures, the source shows %d" % (images, len(source.images)))
    print("build_manual: %s: %d chapters, %d pictures" % (pdf, len(source.titles), images))
    return 0


if __name__ == "__main__":
    sys.exit(main())
