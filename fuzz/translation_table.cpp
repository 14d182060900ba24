// libFuzzer target: the translation table's CSV reader and its UTF-8 check on arbitrary
// bytes. A table may be refused, but reading must never crash, hang or break its invariants.
//
//   CXX=clang++ cmake -S . -B build/fuzz -DSEEDLING_FUZZ=ON && cmake --build build/fuzz --target fuzz_translation_table
//   build/fuzz/fuzz/fuzz_translation_table corpus/ assets/resources/ -max_total_time=600

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/localization/translation_csv.h"

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)game::checkUtf8Text(text);

    // Rows come in order; no input byte turns into more than one byte of cell text; a row
    // always has at least one cell.
    size_t cellBytes = 0;
    int expected = 0;
    int lastLine = 0;
    engine::Result<int> rows = game::readTranslationCsv(text, [&](game::CsvRow& row) {
        if (row.index != expected++ || row.cells.empty() || row.line < lastLine) std::abort();
        lastLine = row.line;
        for (const auto& c : row.cells) cellBytes += c.size();
    });
    if ((rows && *rows != expected) || cellBytes > size) std::abort();
    return 0;
}
