/*
 * Reads a translation table from memory and checks that text is valid UTF-8. readTranslationCsv()
 * walks the bytes once, building a cell, then a row, and hands each finished row to the callback.
 * Quotes protect commas and line ends, and a backslash puts a line break in the cell.
 * checkUtf8Text() is a separate pass that stops at the first bad byte sequence and names its line.
 */
#include "game/localization/translation_csv.h"

namespace game {

namespace {

// Reads the length from the lead byte's top bits: 0xE8 shifted right by 4 is 0xE, so three bytes.
size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;  // a stray continuation byte: swallowed alone
}

// These are all ASCII, and the bytes of a multi-byte UTF-8 character are 0x80 or above, so
// splitting here never cuts a character.
bool isSpecial(char c) { return c == '\r' || c == '\n' || c == '"' || c == ',' || c == '\\'; }

void endCell(std::string& cell, bool quoteSeen, std::vector<std::string>& row) {
    // The quotes were copied into the cell along with its text, so they are taken off here.
    if (quoteSeen) {
        // The surrounding quotes; a cell shorter than two characters has nothing between them.
        if (cell.size() >= 2) cell = cell.substr(1, cell.size() - 2);
        else cell.clear();
    }
    row.push_back(std::move(cell));
    // A moved-from string has no guaranteed content; clearing makes it ready for the next cell.
    cell.clear();
}

}  // namespace

// Rows reach onRow before the whole table is known to be sound: on an unclosed quote the caller
// gets an error after the earlier rows were delivered. The same row object is reused, so a
// callback must copy or move out what it wants to keep.
engine::Result<int> readTranslationCsv(std::string_view data, const std::function<void(CsvRow&)>& onRow) {
    int rows = 0;
    std::string cell;
    CsvRow row;
    bool inQuotes = false, quoteSeen = false;
    bool rowStarted = false;  // something since the last row end
    int line = 1;
    int quoteLine = 0;  // where the open quote began
    auto endRow = [&] {
        endCell(cell, quoteSeen, row.cells);
        onRow(row);
        ++rows;
        row.cells.clear();
        ++row.index;
        row.line = line;
        inQuotes = quoteSeen = rowStarted = false;
    };
    size_t i = 0;
    while (i < data.size()) {
        char c = data[i];
        if (!isSpecial(c)) {
            // Most of a table is plain text: copy the whole run at once.
            size_t j = i + 1;
            while (j < data.size() && !isSpecial(data[j])) ++j;
            cell.append(data.data() + i, j - i);
            rowStarted = true;
            i = j;
            continue;
        }
        if (!inQuotes && (c == '\r' || c == '\n')) {
            i += (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ? 2 : 1;
            // Counted before endRow(), which stores this number as the next row's line. An empty
            // line still yields a row, with one empty cell.
            ++line;
            endRow();
            continue;
        }
        rowStarted = true;
        if (c == '\r' || c == '\n') {
            // A line end inside quotes belongs to the cell; CR LF counts as one line.
            if (c == '\n' || i + 1 >= data.size() || data[i + 1] != '\n') ++line;
            cell += c;
            ++i;
            continue;
        }
        if (c == '"') {
            quoteSeen = true;
            inQuotes = !inQuotes;
            if (inQuotes) quoteLine = line;
        }
        if (c == ',' && !inQuotes) {
            endCell(cell, quoteSeen, row.cells);
            quoteSeen = false;
        } else if (c == '\\') {
            // The backslash becomes a line break and the character after it is dropped, whatever
            // it is: a\nb gives "a", a line break, "b". A dropped quote therefore does not open or
            // close anything.
            cell += '\n';
            ++i;
            if (i < data.size()) {
                if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'))) ++line;
                // Skips a whole UTF-8 character, so no stray trailing bytes land in the cell. A
                // truncated one may carry i past the end, which just ends the loop.
                i += utf8Length(static_cast<unsigned char>(data[i]));
            }
            continue;
        } else {
            cell += c;
        }
        ++i;
    }
    if (inQuotes) {
        return engine::Error{"a quote opened on line " + std::to_string(quoteLine) + " is never closed"};
    }
    // Text that ends with a line end adds no extra row, while a final "a," gives two cells, the
    // second empty.
    if (rowStarted) endRow();  // the last row without a line end
    return rows;
}

engine::Status checkUtf8Text(std::string_view data) {
    if (data.size() >= 2 && ((data[0] == '\xFF' && data[1] == '\xFE') || (data[0] == '\xFE' && data[1] == '\xFF')))
        return engine::Error{"the text is UTF-16, not UTF-8"};
    int line = 1;
    size_t i = 0;
    while (i < data.size()) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\n') ++line;
        if (c == 0)
            return engine::Error{"the text holds NUL bytes (line " + std::to_string(line) + "): not UTF-8 text"};
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n = utf8Length(c);
        // A length of 1 for a byte of 0x80 or above means it cannot start a character. The size
        // test keeps the loop below from reading past the end.
        bool ok = n > 1 && i + n <= data.size();
        // Keeps the lead byte's payload bits; each continuation byte adds six more. E8 BD BD goes
        // 0x8, 0x23D, 0x8F7D, which is 载.
        uint32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; ok && k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(data[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        if (ok)
            ok = !(n == 2 && cp < 0x80) && !(n == 3 && cp < 0x800) && !(n == 4 && cp < 0x10000) &&
                 !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
        if (!ok) return engine::Error{"the text is not UTF-8 (line " + std::to_string(line) + ")"};
        i += n;
    }
    return {};
}

}  // namespace game
