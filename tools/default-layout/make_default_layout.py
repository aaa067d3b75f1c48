#!/usr/bin/env python3
"""Writes the default layout of Velkaro XML: the background picture (SVG) with every caption
and frame of the printed invoice, and the plain text of VelkaroXML.vkp with the place of
every field. Both come from the same coordinates, so captions and values line up.

Usage: make_default_layout.py ASSETS_DIR
Then: velkaro-layout encode ASSETS_DIR/VelkaroXML.txt ASSETS_DIR/VelkaroXML.vkp

All numbers are twips (1/1440 inch) on the page at 100 %: 11827 wide, 15456 high."""

import sys
from pathlib import Path
from xml.sax.saxutils import escape

W, H = 11827, 15456
L, R = 300, 11527            # page margins
INK = "#1d3f73"               # frames and titles
CAPTION = "#3b5683"           # captions
FILL = "#e9eff8"              # light panels
STRIPE = "#f4f7fb"            # alternate table rows
ASCENT = 0.905                # Arial ascent, em

svg = []
keys = ["PrnBackImage=fondo-factura.svg"]


def field(family, size, x, y, rlimit=0, align=None):
    keys.append(f"{family}Size={size}")
    keys.append(f"{family}X={x}")
    keys.append(f"{family}RLimit={rlimit}")
    keys.append(f"{family}Y={y}")
    if align is not None:
        keys.append(f"{family}Align={align}")


def baseline(top, points):
    """The baseline of a text whose top is at `top`, at `points` points."""
    return round(top + ASCENT * points * 20)


def text(x, y, s, size=7, anchor="start", bold=False, italic=False, fill=CAPTION):
    attrs = f'x="{x}" y="{y}" font-size="{size * 20}" fill="{fill}"'
    if anchor != "start":
        attrs += f' text-anchor="{anchor}"'
    if bold:
        attrs += ' font-weight="bold"'
    if italic:
        attrs += ' font-style="italic"'
    svg.append(f"<text {attrs}>{escape(s)}</text>")


def caption(x, value_top, s, value_points=8, **kw):
    """A caption on the same baseline as the value whose top is value_top."""
    text(x, baseline(value_top, value_points), s, **kw)


def rect(x, y, w, h, fill="none", stroke=INK, width=14, rx=60, dash=None):
    extra = f' stroke-dasharray="{dash}"' if dash else ""
    svg.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" '
               f'stroke="{stroke}" stroke-width="{width}"{extra}/>')


def band(x, y, w, h, title, size=8):
    svg.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="50" fill="{INK}"/>')
    text(x + w // 2, y + h // 2 + round(size * 20 * 0.36), title, size=size, anchor="middle",
         bold=True, fill="#ffffff")


def line(x1, y1, x2, y2, stroke="#b8c6dc", width=10):
    svg.append(f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{stroke}" '
               f'stroke-width="{width}"/>')


# Issuer: name and address, top left.
rect(L, 300, 7100, 1720, fill=FILL)
text(420, 470, "EMISOR", size=7, bold=True, fill=INK)
field("EmiNombre", 11, 420, 520, 7300)
row = [820, 1050, 1280, 1510, 1750]
caption(420, row[0], "RFC:"); field("EmiRFC", 8, 900, row[0], 3400)
caption(420, row[1], "Calle:"); field("EmiDomicilio", 8, 1000, row[1], 4700)
caption(4800, row[1], "No. ext.:"); field("EminoExt", 8, 5500, row[1], 6100)
caption(6200, row[1], "No. int.:"); field("EminoInt", 8, 6850, row[1], 7300)
caption(420, row[2], "Colonia:"); field("EmiColonia", 8, 1100, row[2], 3500)
caption(3600, row[2], "C.P.:"); field("EmiCP", 8, 4000, row[2], 4700)
caption(4800, row[2], "Localidad:"); field("EmiLocalidad", 8, 5600, row[2], 7300)
caption(420, row[3], "Municipio:"); field("EmiMunicipio", 8, 1250, row[3], 3500)
caption(3600, row[3], "Estado:"); field("EmiPoblacion", 8, 4200, row[3], 5900)
caption(6000, row[3], "País:"); field("EmiPais", 8, 6450, row[3], 7300)
caption(420, row[4], "Régimen:", value_points=7); field("EmiRegimen", 7, 1150, row[4], 7300)

# The invoice: series, number and the two dates, top right.
rect(7550, 300, R - 7550, 1720, fill="#ffffff")
band(7550, 300, R - 7550, 260, "FACTURA", size=9)
mid_serie, mid_folio = (7650 + 9450) // 2, (9600 + 11427) // 2
text(mid_serie, 700, "Serie", anchor="middle")
text(mid_folio, 700, "Folio", anchor="middle")
field("Serie", 13, 7650, 760, 9450)
field("FacNum", 13, 9600, 760, 11427)
line(7650, 1110, 11427, 1110)
text((7550 + R) // 2, 1230, "Fecha y hora de emisión", anchor="middle")
field("Dia", 8, 7650, 1270, 11427)
text((7550 + R) // 2, 1650, "Fecha y hora de certificación", anchor="middle")
field("Mes", 8, 7650, 1690, 11427)

# Receiver.
rect(L, 2150, R - L, 1330, fill="#ffffff")
text(420, 2310, "RECEPTOR", size=7, bold=True, fill=INK)
row = [2390, 2640, 2890, 3140]
caption(420, row[0], "Nombre:"); field("Nombre", 8, 1100, row[0], 8200)
caption(8300, row[0], "RFC:"); field("RFC", 8, 8700, row[0], 11400)
caption(420, row[1], "Calle:"); field("Domicilio", 8, 1000, row[1], 6500)
caption(6600, row[1], "No. ext.:"); field("noExt", 8, 7300, row[1], 8200)
caption(8300, row[1], "No. int.:"); field("noInt", 8, 8950, row[1], 11400)
caption(420, row[2], "Colonia:"); field("Colonia", 8, 1100, row[2], 4400)
caption(4500, row[2], "C.P.:"); field("CP", 8, 4900, row[2], 5800)
caption(5900, row[2], "Localidad:"); field("Localidad", 8, 6700, row[2], 11400)
caption(420, row[3], "Municipio:"); field("Municipio", 8, 1250, row[3], 4400)
caption(4500, row[3], "Estado:"); field("Poblacion", 8, 5100, row[3], 8200)
caption(8300, row[3], "País:"); field("Pais", 8, 8750, row[3], 11400)

# Payment.
for x1, x2, title in ((L, 3500, "Método de pago"), (3650, 8900, "Forma de pago"),
                      (9050, R, "Número de cuenta de pago")):
    rect(x1, 3620, x2 - x1, 500, fill=FILL)
    if title == "Método de pago":
        text((x1 + x2) // 2, 3760, title, anchor="middle")
    else:
        text(x1 + 120, 3760, title)
field("FDePago", 8, L, 3830, 3500)
field("FPago", 8, 3770, 3830, 8800)
field("Cuenta", 8, 9170, 3830, 11400)

# Concept lines: seven columns.
TABLE_TOP, HEAD_H, ROW0, SPC, TABLE_BOTTOM = 4270, 270, 4600, 250, 10250
columns = [  # caption, left, right, key family, alignment of the heading
    ("Código", L, 1550, "Codigo", "middle"),
    ("Cantidad", 1550, 2350, "Cantidad", "middle"),
    ("Unidad", 2350, 3350, "Unidad", "start"),
    ("Descripción", 3350, 8000, "Descripcion", "start"),
    ("Descuento", 8000, 8800, "Descuento", "end"),
    ("P. unitario", 8800, 10100, "PU", "end"),
    ("Importe", 10100, R, "Importe", "end"),
]
max_rows = (TABLE_BOTTOM - ROW0) // SPC
for i in range(max_rows):
    if i % 2 == 1:
        svg.append(f'<rect x="{L}" y="{ROW0 - 30 + i * SPC}" width="{R - L}" height="{SPC}" '
                   f'fill="{STRIPE}"/>')
rect(L, TABLE_TOP, R - L, TABLE_BOTTOM - TABLE_TOP, rx=40)
svg.append(f'<rect x="{L}" y="{TABLE_TOP}" width="{R - L}" height="{HEAD_H}" rx="40" '
           f'fill="{INK}"/>')
for title, x1, x2, family, anchor in columns:
    tx = {"middle": (x1 + x2) // 2, "start": x1 + 80, "end": x2 - 80}[anchor]
    text(tx, TABLE_TOP + 185, title, anchor=anchor, bold=True, fill="#ffffff")
    keys.append(f"{family}X={x1 + 80}")
    keys.append(f"{family}RLimit={x2 - 80}")
    if x1 > L:
        line(x1, TABLE_TOP + HEAD_H, x1, TABLE_BOTTOM)
keys += ["ProdSize=8", f"ProdY={ROW0}", f"ProdSPC={SPC}", f"MaxProd={max_rows}"]

# Amount in words, and the totals.
rect(L, 10400, 7100, 760, fill=FILL)
text(420, 10570, "Importe con letra")
# The first line is cut after CantLetraLineMax characters, mid-word, and the rest goes on
# the second line. 67 characters of the widest words there are ("OCHOCIENTOS OCHO MILLONES
# OCHOCIENTOS OCHO MIL OCHOCIENTOS CUARENTA", 808,808,840.00) measure 6800 twips in Arial
# 8 pt, the most that fits between CantLetraX and CantLetraRLimit (6880); 68 already do not.
# Every amount below one thousand million then fits on the two lines; larger ones can be
# longer than both lines hold.
keys += ["CantLetraSize=8", "CantLetraX=420", "CantLetraRLimit=7300", "CantLetraY=10660",
         "CantLetraY2=10880", "CantLetraLineMax=67"]
rect(7550, 10400, R - 7550, 1700, fill="#ffffff")
totals = [("Subtotal", "SubTotal", 10480, 8), ("Descuento", "Desc", 10740, 8),
          ("IVA trasladado", "IVA", 11000, 8), ("IVA retenido", "RetIVA", 11260, 8),
          ("ISR retenido", "RetISR", 11520, 8)]
for title, family, top, size in totals:
    caption(7670, top, title)
    field(family, size, 9300, top, 11400)
line(7650, 11760, 11427, 11760, stroke=INK, width=12)
caption(7670, 11800, "Total", value_points=10, size=9, bold=True, fill=INK)
field("Total", 10, 9300, 11800, 11400)

# Fiscal stamp: the two-dimensional code's square, the folio, the certificates, the chain
# and the seals. The program draws the code inside the square with its blank margin of four
# modules, so the square is kept well above the 2.75 cm (1559 twips) the code needs a side.
QR = (L, 12480, L + 2000, 14480)
keys += [f"BarCodeX={QR[0]}", f"BarCodeY={QR[1]}", f"BarCodeX2={QR[2]}", f"BarCodeY2={QR[3]}"]
rect(QR[0], QR[1], QR[2] - QR[0], QR[3] - QR[1], stroke="#8aa0c2", rx=30)
band(2500, 12200, R - 2500, 230, "TIMBRE FISCAL DIGITAL", size=7.5)
row = [12480, 12700, 12920]
caption(2500, row[0], "Folio fiscal:"); field("FolioFiscal", 8, 4750, row[0], 8400, align=0)
caption(2500, row[1], "No. de certificado del emisor:")
field("SerieCSDEmisor", 8, 4750, row[1], 8400, align=0)
caption(2500, row[2], "No. de certificado del SAT:")
field("SerieCSDSat", 8, 4750, row[2], 8400, align=0)
stamp_text = [("Cadena original del complemento de certificación digital del SAT", "Cadena",
               13280), ("Sello digital del CFDI", "SelloEmisor", 14080),
              ("Sello digital del SAT", "SelloSat", 14740)]
for title, family, top in stamp_text:
    text(2500, top - 60, title, bold=True, fill=INK)
    field(family, 6, 2500, top, 11450, align=0)

text(W // 2, 15330, "Este documento es una representación impresa de un CFDI", size=7.5,
     anchor="middle", italic=True, fill=INK)

out = Path(sys.argv[1])
(out / "fondo-factura.svg").write_text(
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    f'<svg xmlns="http://www.w3.org/2000/svg" width="{W / 1440:.4f}in" '
    f'height="{H / 1440:.4f}in" viewBox="0 0 {W} {H}" '
    'font-family="Arial">\n'
    f'<rect x="0" y="0" width="{W}" height="{H}" fill="#ffffff"/>\n'
    + "\n".join(svg) + "\n</svg>\n", encoding="utf-8")
(out / "VelkaroXML.txt").write_text("Velkaro\nfrmFactura\n" + "\n".join(keys) + "\n",
                                    encoding="utf-8")
