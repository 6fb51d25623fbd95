"""Reads the layout of an .xlsx workbook with openpyxl and prints it as JSON.

{"sheets": [{"name": ...,
             "cells": {"A1": {"value": ..., "type": "s"|"n"|"f"|..., "format": "#,##0",
                              "bold": bool, "italic": bool, "size": 11.0, "align": "right"|null,
                              "fill": "FFD7D7D7"|null, "top": "thin"|null, "bottom": ...}},
             "freeze": "A5"|null, "filter": "A4:G20"|null,
             "rows": {"5": {"level": 1, "hidden": false, "collapsed": false}},
             "widths": {"A": 12.0},
             "outline_below": bool,
             "page": {"paper": 9, "orientation": "portrait", "fit_to_page": bool, "fit_width": 1,
                      "fit_height": 0, "title_rows": "1:4", "margins": [l, r, t, b], "header": ..., "footer": ...,
                      "center": bool},
             "charts": [{"type": "bar", "direction": "bar", "grouping": "stacked", "overlap": 100,
                         "title": ..., "legend": "r"|null, "value_format": ..., "category_reversed": bool,
                         "series": [{"name": ..., "values": "'Idade'!$B$2:$B$5", "categories": ...}],
                         "anchor": "H2"}]}]}

Formula cells have type "f" and the formula (with its "=") as value.
"""
import json
import sys
import warnings

import openpyxl

warnings.simplefilter("ignore")


def color(c):
    if c is None or c.type != "rgb" or c.rgb in (None, "00000000"):
        return None
    return c.rgb


def cell_of(c):
    fill = None
    if c.fill is not None and c.fill.fill_type == "solid":
        fill = color(c.fill.fgColor)
    return {"value": c.value, "type": c.data_type, "format": c.number_format,
            "bold": bool(c.font.b), "italic": bool(c.font.i), "size": c.font.sz,
            "align": c.alignment.horizontal, "fill": fill,
            "top": c.border.top.style if c.border and c.border.top else None,
            "bottom": c.border.bottom.style if c.border and c.border.bottom else None}


def text_of(rich):
    """The plain text of a chart title or series name."""
    if rich is None:
        return None
    if getattr(rich, "strRef", None) is not None:
        return rich.strRef.f
    if getattr(rich, "v", None) is not None:
        return rich.v
    tx = getattr(rich, "tx", rich)
    r = getattr(tx, "rich", None)
    if r is None:
        return None
    return "".join(run.t for p in r.p for run in (p.r or []))


def chart_of(ch):
    out = {"type": ch.tagname, "direction": getattr(ch, "barDir", None),
           "grouping": getattr(ch, "grouping", None), "overlap": getattr(ch, "overlap", None),
           "title": text_of(ch.title.tx) if ch.title is not None and ch.title.tx is not None else None,
           "legend": ch.legend.position if ch.legend is not None else None,
           "value_format": None, "category_reversed": False, "series": [], "anchor": None}
    if ch.y_axis is not None and ch.y_axis.numFmt is not None:
        out["value_format"] = ch.y_axis.numFmt.formatCode
    if ch.x_axis is not None and ch.x_axis.scaling is not None:
        out["category_reversed"] = ch.x_axis.scaling.orientation == "maxMin"
    for s in ch.series:
        out["series"].append({"name": text_of(s.tx),
                              "values": s.val.numRef.f if s.val is not None and s.val.numRef is not None else None,
                              "categories": (s.cat.numRef or s.cat.strRef).f if s.cat is not None else None})
    try:
        m = ch.anchor._from
        out["anchor"] = openpyxl.utils.get_column_letter(m.col + 1) + str(m.row + 1)
    except AttributeError:
        pass
    return out


def main(path):
    with open(path, "rb") as f:
        wb = openpyxl.load_workbook(f)
    out = {"sheets": []}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                cells[c.coordinate] = cell_of(c)
        rows = {}
        for idx, d in ws.row_dimensions.items():
            if d.outlineLevel or d.hidden or d.collapsed:
                rows[str(idx)] = {"level": d.outlineLevel or 0, "hidden": bool(d.hidden),
                                  "collapsed": bool(d.collapsed)}
        ps = ws.page_setup
        pm = ws.page_margins
        props = ws.sheet_properties
        out["sheets"].append({
            "name": ws.title, "cells": cells,
            "freeze": ws.freeze_panes, "filter": ws.auto_filter.ref,
            "rows": rows,
            "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
            "outline_below": props.outlinePr is None or props.outlinePr.summaryBelow is not False,
            "page": {"paper": int(ps.paperSize) if ps.paperSize is not None else None,
                     "orientation": ps.orientation,
                     "fit_to_page": bool(props.pageSetUpPr is not None and props.pageSetUpPr.fitToPage),
                     "fit_width": int(ps.fitToWidth) if ps.fitToWidth is not None else 1,
                     "fit_height": int(ps.fitToHeight) if ps.fitToHeight is not None else 1,
                     "title_rows": ws.print_title_rows,
                     "margins": [pm.left, pm.right, pm.top, pm.bottom],
                     "header": ws.oddHeader.center.text or ws.oddHeader.left.text or ws.oddHeader.right.text,
                     "footer": ws.oddFooter.center.text or ws.oddFooter.left.text or ws.oddFooter.right.text,
                     "center": bool(ws.print_options.horizontalCentered)},
            "charts": [chart_of(ch) for ch in ws._charts],
        })
    json.dump(out, sys.stdout, ensure_ascii=False, default=str)


if __name__ == "__main__":
    main(sys.argv[1])
