/*
 * Test helpers that build comma-separated input of a chosen width, map each column mode to its
 * radio button on the main form, and read back the selection row of the preview grid.
 */
#pragma once

#include "main.h"

#include <QString>
#include <string>
#include <vector>

enum class mode { all, select, homebank };

// A clean file of `width` columns: a header record and `records` equal data records.
inline std::string csvOfWidth(int width, int records = 2)
{
    // Without this return, width 0 would give a lone "\n" header followed by `records` blank
    // lines.
    if (width == 0)
        return std::string();
    std::string header;
    std::string record;
    for (int i = 1; i <= width; ++i) {
        header += (i > 1 ? "," : "") + ("h" + std::to_string(i));
        record += (i > 1 ? "," : "") + ("v" + std::to_string(i));
    }
    // For example, width 2 with the default 2 records gives "h1,h2\nv1,v2\nv1,v2\n".
    std::string out = header + "\n";
    for (int r = 0; r < records; ++r)
        out += record + "\n";
    return out;
}

inline tk::tbooleaneditradio* radioOf(tmainfo* w, mode m)
{
    switch (m) {
    case mode::all:
        return w->rbColumnsAll;
    case mode::select:
        return w->rbColumnsSelect;
    case mode::homebank:
        break;
    }
    // mode::homebank breaks out of the switch to reach this return, so any value that is not all
    // or select lands on the Home Bank radio.
    return w->rbColumnsHomeBank;
}

// The selection row under the preview's captions.
inline std::vector<QString> selectionRow(tk::tstringgrid* grid)
{
    std::vector<QString> row;
    for (int i = 0; i < grid->datacolcount(); ++i)
        row.push_back(grid->cell(i, 1));
    return row;
}
