// The language layer: reading the translation table, looking up a text, laying out a
// narration in Chinese.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/text.h"
#include "game/localization/translation_csv.h"
#include "game/localization/translation_loader.h"
#include "game/localization/translator.h"
#include "game/ui/dialogues.h"

using namespace game;

namespace {

engine::RuntimeDef quietDef() {
    engine::log::setEcho(false);
    return {};
}

// A table as a translator would write it: 10,000 rows of a sentence and its Chinese, some
// quoted (a comma), some with line breaks.
std::string generatedTable(int rows) {
    std::string t = "English,Chinese\r\n";
    for (int i = 0; i < rows; ++i) {
        std::string n = std::to_string(i);
        if (i % 4 == 0)
            t += "\"\\nIts death is not in vain, as it will grow into grass number " + n +
                 ".\",\\n它没有白白死去，它会长成第" + n + "片青草。\r\n";
        else
            t += "The seed has been eaten by insect number " + n + " on its journey.,种子在旅途中被第" + n +
                 "只虫子吃掉了。\r\n";
    }
    return t;
}

void BM_LoadTable10kRows(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    Translator::Instance();
    auto* loader = rt.createObject("Loader")->addComponent<TranslationLoader>();
    std::string table = generatedTable(10000);
    for (auto _ : state) {
        loader->AfterDownload(table);
        benchmark::DoNotOptimize(Translator::Instance()->termData.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
    state.counters["rows"] = static_cast<double>(loader->storedRows());
}
BENCHMARK(BM_LoadTable10kRows)->Unit(benchmark::kMillisecond);

// The reader alone, without storing the rows.
void BM_ReadCsv10kRows(benchmark::State& state) {
    std::string table = generatedTable(10000);
    for (auto _ : state) {
        size_t cells = 0;
        auto read = game::readTranslationCsv(table, [&](game::CsvRow& row) { cells += row.cells.size(); });
        if (!read) {
            state.SkipWithError(read.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(cells);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
}
BENCHMARK(BM_ReadCsv10kRows)->Unit(benchmark::kMillisecond);

void BM_TranslatePresentKey(benchmark::State& state) {
    engine::Runtime rt(quietDef());
    Translator* t = Translator::Instance();
    rt.createObject("Loader")->addComponent<TranslationLoader>();  // the shipped table
    t->currentLanguageIndex = Translator::kChineseIndex;
    const std::string key = Dialogues::dialogues().at("killedByInsect");
    for (auto _ : state) benchmark::DoNotOptimize(t->Translate(key));
}
BENCHMARK(BM_TranslatePresentKey);

const std::string kNarration =
    "种子被一只虫子吃掉了。\n\n它没有白白死去，它会长成一片青草。借助青草，踏上走遍这个世界的旅程吧。\n\n点击屏幕重生"
    "。";

engine::TextLayoutDef panelDef() {
    engine::TextLayoutDef def;
    def.maxWidth = 860;  // the game-over panel's text box
    def.lineSpacing = 1.25f;
    return def;
}

// The first layout of a text: every character measured and the lines broken.
void BM_LayoutChineseNarrationFirstTime(benchmark::State& state) {
    engine::log::setEcho(false);
    engine::TextRenderer text;
    engine::TextLayout warm;
    text.layout({{"字", 0, engine::Color::white(), 34}}, panelDef(), warm);  // the font is open
    for (auto _ : state) {
        engine::TextLayout out;
        text.layout({{kNarration, 0, engine::Color::white(), 34}}, panelDef(), out);
        benchmark::DoNotOptimize(out.lines);
    }
}
BENCHMARK(BM_LayoutChineseNarrationFirstTime)->Unit(benchmark::kMicrosecond);

// The same with a freshly opened font each time, so no glyph has been measured before.
void BM_LayoutChineseNarrationColdFont(benchmark::State& state) {
    engine::log::setEcho(false);
    for (auto _ : state) {
        state.PauseTiming();
        auto text = std::make_unique<engine::TextRenderer>();
        text->fonts().get(34, 0);
        state.ResumeTiming();
        engine::TextLayout out;
        text->layout({{kNarration, 0, engine::Color::white(), 34}}, panelDef(), out);
        benchmark::DoNotOptimize(out.lines);
        state.PauseTiming();
        text.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutChineseNarrationColdFont)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A label drawn again with the same text: the kept layout.
void BM_LayoutChineseNarrationUnchanged(benchmark::State& state) {
    engine::log::setEcho(false);
    engine::TextRenderer text;
    int owner = 0;
    std::string narration = kNarration;
    text.labelLayout(&owner, narration, false, engine::Color::white(), 34, 0, panelDef());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            text.labelLayout(&owner, narration, false, engine::Color::white(), 34, 0, panelDef()).lines);
}
BENCHMARK(BM_LayoutChineseNarrationUnchanged);

}  // namespace
