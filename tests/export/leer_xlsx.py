#!/usr/bin/python3
"""Dumps an .xlsx workbook as JSON through openpyxl, so that tests see it as a reader other than
ours does: sheet names, row count, the first rows, the last row, merged ranges and fonts of column A."""
import datetime
import json
import sys

import openpyxl


def valor(v):
    if isinstance(v, datetime.datetime):
        return {"fecha": v.isoformat(sep=" ")}
    if isinstance(v, datetime.date):
        return {"fecha": v.isoformat()}
    return v


def main():
    ruta, primeras = sys.argv[1], int(sys.argv[2])
    completo = len(sys.argv) > 3 and sys.argv[3] == "completo"
    libro = openpyxl.load_workbook(ruta, read_only=not completo)
    hojas = []
    for hoja in libro.worksheets:
        filas, ultima, cuenta = [], None, 0
        for fila in hoja.iter_rows(values_only=True):
            cuenta += 1
            fila = [valor(v) for v in fila]
            if cuenta <= primeras:
                filas.append(fila)
            ultima = fila
        h = {"nombre": hoja.title, "filas": cuenta, "primeras": filas, "ultima": ultima}
        if completo:
            h["combinadas"] = sorted(str(r) for r in hoja.merged_cells.ranges)
            h["negritas"] = [bool(hoja.cell(row=r, column=1).font.b) for r in range(1, min(primeras, hoja.max_row) + 1)]
            h["tamanos"] = [hoja.cell(row=r, column=1).font.sz for r in range(1, min(primeras, hoja.max_row) + 1)]
            h["formatos"] = [[c.number_format for c in fila] for fila in hoja.iter_rows(max_row=primeras)]
        hojas.append(h)
    json.dump({"hojas": hojas}, sys.stdout, ensure_ascii=False, default=str)


main()
