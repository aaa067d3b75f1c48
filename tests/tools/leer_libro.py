#!/usr/bin/env python3
"""Reads a workbook as a spreadsheet program would (with openpyxl) and prints what it sees as
JSON: for each sheet its name, its frozen cell, its autofilter, whether the header is bold,
the width of column A, and every row as cells [value, data_type, is_date, number_format].
Exits with 77 when openpyxl is not installed."""
import json
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(77)


def cell(c):
    value = c.value
    if hasattr(value, "isoformat"):
        value = value.isoformat()
    return [value, c.data_type, bool(c.is_date), c.number_format]


def main(path):
    book = openpyxl.load_workbook(path)
    hojas = []
    for ws in book.worksheets:
        header = ws[1]
        hojas.append({
            "nombre": ws.title,
            "inmovilizada": ws.freeze_panes,
            "filtro": ws.auto_filter.ref,
            "encabezado_negrita": all(c.font.b for c in header if c.value is not None),
            "ancho_a": ws.column_dimensions["A"].width,
            "filas": [[cell(c) for c in row] for row in ws.iter_rows()],
        })
    json.dump({"hojas": hojas}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
