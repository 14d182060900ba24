#pragma once
// The translation table's own small CSV reader: text -> rows of cells, with nothing of the
// game in it (the loader stores the rows; the fuzz target drives this alone).
//
// Rules (a spreadsheet's export reads as its author meant it):
// - A row ends at CR LF, at a CR alone or at an LF alone (a CR swallows only an LF right
//   after it). The last row needs no line end. Nothing after the last line end is no row.
// - Cells are separated by commas. A double quote flips the in-quotes state; inside quotes
//   commas and line ends are ordinary characters, so a quoted cell may span lines. The
//   quotes stay in the text while it is read; a cell in which a quote occurred loses its
//   first and last character when it ends. Doubled quotes are not collapsed.
// - A backslash, inside quotes or not, becomes one LF and swallows the character after it
//   (`\n` is how a cell holds a line break).
// - A quote still open at the end of the text is an error naming the line it opened on;
//   the rows before it are kept.
// Input is UTF-8; the reader only looks at ASCII bytes, except that the character a
// backslash swallows is a whole UTF-8 sequence.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace game {

// One row: its cells, its index among rows (0: the header) and the line it starts on (1-based).
struct CsvRow {
    std::vector<std::string> cells;
    int index = 0;
    int line = 1;
};

// Calls `onRow` for every row in order and returns how many rows there were. `onRow` may keep
// the cells (they are moved from). A text that ends inside a quoted cell fails, after the rows
// before that cell were handed over.
engine::Result<int> readTranslationCsv(std::string_view data, const std::function<void(CsvRow&)>& onRow);

// Whether `data` can be a table in UTF-8; why not: another encoding (a UTF-16 mark, NUL bytes)
// or invalid UTF-8, with the line of the first bad byte.
engine::Status checkUtf8Text(std::string_view data);

}  // namespace game
