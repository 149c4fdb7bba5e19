#!/usr/bin/env python3
"""Writes the golden layout streams of tst_LayoutStream as commented hex.

Each value is encoded here from the format's rules, apart from the program's
own writer, so the test holds the writer to bytes worked out independently.
Run it from this folder when a golden file must change; review the diff.
"""
import struct
import zlib

CRLF = "\r\n"


class Blob:
    def __init__(self, title):
        self.out = ["# " + title]

    def emit(self, data, comment):
        self.out.append(" ".join("%02X" % b for b in data) + "  # " + comment)

    def integer(self, v, comment):
        if -128 <= v <= 127:
            self.emit(bytes([2]) + struct.pack("<b", v), "int %d: %s" % (v, comment))
        elif -32768 <= v <= 32767:
            self.emit(bytes([3]) + struct.pack("<h", v), "int %d: %s" % (v, comment))
        else:
            self.emit(bytes([4]) + struct.pack("<i", v), "int %d: %s" % (v, comment))

    def string(self, s, comment):
        if s and all(ord(c) < 0x80 for c in s):
            b = s.encode("ascii")
            if len(b) <= 255:
                self.emit(bytes([6, len(b)]) + b, "text %r: %s" % (s, comment))
                return
            head = bytes([12]) + struct.pack("<I", len(b))
            self.emit(head, "tag 12, %d bytes: %s" % (len(b), comment))
        elif s and len(s.encode("utf-8")) < 2 * len(s.encode("utf-16-le")) // 2:
            b = s.encode("utf-8")
            head = bytes([20]) + struct.pack("<I", len(b))
            self.emit(head, "tag 20, %d UTF-8 bytes: %s" % (len(b), comment))
        else:
            units = len(s.encode("utf-16-le")) // 2
            self.emit(bytes([18]) + struct.pack("<I", units), "tag 18, %d units: %s" % (units, comment))
            b = s.encode("utf-16-le")
            for line in s.split(CRLF):
                pass
            self.emit(b, "UTF-16LE")
            return
        # One hex line per text line, so each property is readable.
        rest = s
        while rest:
            cut = rest.find(CRLF)
            part = rest if cut < 0 else rest[: cut + 2]
            rest = "" if cut < 0 else rest[cut + 2:]
            enc = part.encode("ascii") if head[0] == 12 else part.encode("utf-8")
            self.emit(enc, repr(part.rstrip(CRLF)) + (" CR LF" if part.endswith(CRLF) else ""))

    def raw(self, b, comment):
        for i in range(0, len(b), 32):
            self.emit(b[i:i + 32], comment if i == 0 else comment + " (continued)")

    def save(self, name):
        with open(name, "w", encoding="utf-8") as f:
            f.write("\n".join(self.out) + "\n")


def lines(*ls):
    return "".join(l + CRLF for l in ls)


def position(left, top, width, height):
    def inch(v):
        t = "%.15g" % (v / 96)
        return t
    return ["  Left = %d" % left, "  Top = %d" % top, "  Width = %d" % width, "  Height = %d" % height,
            "  LeftInch = " + inch(left), "  TopInch = " + inch(top),
            "  WidthInch = " + inch(width), "  HeightInch = " + inch(height)]


def text_item(cls, caption_lines, pos, index_no, link=None):
    ls = ["object : " + cls, "  Text = {"]
    ls += ["    '" + l.replace("'", "''") + "'" for l in caption_lines]
    ls += ["        }"]
    if link is None:
        ls += ["  Tag = 0"]
    ls += position(*pos)
    ls += ["  Font.Name = 'Arial'", "  Font.Size = 8", "  Font.Color = -16777208", "  Font.Bold = FALSE",
           "  Font.Underline = FALSE", "  Font.Italic = FALSE", "  Font.Strikeout = FALSE", "  Alignment = 0",
           "  PageAlign = 0", "  WordWrap = FALSE", "  RemoveBlanks = TRUE", "  StretchFont = TRUE",
           "  EnableOnClick = FALSE"]
    if link is not None:
        ls += ["  LinkToTable = '" + link + "'", "  Tag = 0"]
    ls += ["  IndexNo = %d" % index_no, "end"]
    return lines(*ls)


def groups(b, per_kind):
    b.integer(8, "number of item-kind groups")
    names = ["plain texts", "pictures", "rich texts (never written)", "shapes", "grids", "list views",
             "extended texts", "progress bars (never written)"]
    for kind in range(8):
        items = per_kind.get(kind, [])
        b.integer(kind, "group kind (%s)" % names[kind])
        b.integer(len(items), "items in the group")
        for write in items:
            write(b)


def trailer(b, width, height, lv_lines=None):
    b.integer(3 if lv_lines is not None else 2, "named values")
    for name, v in (("DESIGNSCREENWIDTH", width), ("DESIGNSCREENHEIGHT", height)):
        b.string(name, "name")
        b.integer(3, "type: integer")
        b.integer(4, "size")
        b.integer(v, "value")
    if lv_lines is not None:
        text = lines(*lv_lines)
        b.string("LISTVIEWSETTINGS", "name")
        b.integer(1, "type: text")
        b.integer(len(text), "size in characters")
        b.string(text, "list-view field lines")


def record(text, comment):
    return lambda b: b.string(text, comment)


# An empty layout.
b = Blob("An empty layout: eight empty groups and the design screen size.")
groups(b, {})
trailer(b, 0, 0)
b.save("empty.hex")

# One plain text item, as a designer holding one plain text writes it.
b = Blob("One plain text item: group 0 holds it, group 6 is empty.")
groups(b, {0: [record(text_item("TSDText", ["Hello"], (96, 48, 192, 24), 0), "property text of the text item")]})
trailer(b, 1920, 1080)
b.save("plain_text.hex")

# Extended texts: a caption over 255 characters and one with merge fields.
long_caption = "Payment is due within thirty days of the invoice date. " * 5
long_caption = long_caption.strip()
assert len(long_caption) > 255
b = Blob("Two extended text items: a caption over 255 characters (tag 12) and one holding guillemets (tag 20).")
groups(b, {6: [
    record(text_item("TSDText", [long_caption], (0, 0, 672, 48), 0, link=""), "property text, long caption"),
    record(text_item("TSDText", ["Dear \u00abName\u00bb,", "it's due"], (96, 96, 288, 48), 1, link="Profile"),
           "property text with merge fields and two lines"),
]})
trailer(b, 1280, 1024)
b.save("text_ext.hex")


# A PNG picture of 2 x 1 pixels, built here byte by byte.
def png_2x1():
    def chunk(tag, data):
        c = tag + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", 2, 1, 8, 2, 0, 0, 0)
    scan = bytes([0, 255, 0, 0, 0, 0, 255])
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(scan, 9)) + chunk(b"IEND", b"")


png = png_2x1()


def picture_item(b):
    text = lines("object : TSDImage", "  IndexNo = 0", "  PageAlign = 0", *position(48, 0, 96, 48), "  Tag = 0",
                 "  MergeField = Logo", "  Proportional = TRUE", "end")
    b.string(text, "property text of the picture item")
    b.integer(6, "image type: PNG")
    b.integer(len(png), "byte count of the picture")
    b.raw(png, "the PNG file as read")


b = Blob("A picture item holding a PNG file.")
groups(b, {1: [picture_item]})
trailer(b, 0, 0)
b.save("picture_png.hex")

# A shape, a grid and a list view with the list-view field lines.
shape = lines("object : TSDShape", "  PageAlign = 0", "  Tag = 0", *position(0, 96, 672, 2), "  ShapeType = 0",
              "  BrushColor = 16777215", "  BrushStyle = 0", "  PenColor = 0", "  PenMode = 4", "  PenStyle = 0",
              "  PenWidth = 2", "  IndexNo = 0", "end")
grid = lines("object : TSDGrid", "  Caption = Items", "  Tag = 3", "  PageAlign = 0", "  MaxRows = 10",
             "  TabOrder = -1", "  Columns = 2", *position(0, 120, 320, 120), "  IndexNo = 1", "  FieldCount = 2",
             "  AvailFields = Amount;Date;Name", "  Fields = Amount;Date", "  FieldWidth1 = 100", "  FieldWidth2 = 64",
             "end")
listview = lines("object : TSDListView", "  Caption = Invoice", "  Tag = 0", "  PageAlign = 0", "  MaxRows = 0",
                 "  TabOrder = -1", *position(0, 288, 320, 120), "  TableName = Invoice", "  FieldCount = 2",
                 "  Fields = Amount,\"Due Date\"", "  Widths = 80,40", "  IndexNo = 2", "end")
lv_lines = ["Invoice;Amount;Total;80;Y", "Invoice;Due Date;Due;40;Y", "Invoice;Agent;Agent;60;N",
            "Profile;Name;Name;120;N"]
b = Blob("A shape, a grid and a list view, with the list-view field lines after them.")
groups(b, {3: [record(shape, "property text of the shape")], 4: [record(grid, "property text of the grid")],
           5: [record(listview, "property text of the list view")]})
trailer(b, 1920, 1200, lv_lines)
b.save("shape_grid_listview.hex")
