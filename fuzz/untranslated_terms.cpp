// libFuzzer target: the list of untranslated terms "unTranslatedTermsList.txt", as a run finds
// it. Whatever the list holds, a missing text is recorded once: when the list (without a last
// line cut short) already contains it, the file is left byte for byte; otherwise the file
// becomes that list followed by the text and a line break. A second request writes nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/async_file_writer.h"
#include "engine/core/file_io.h"
#include "engine/core/runtime.h"
#include "fuzz/fuzz_support.h"
#include "game/localization/translation_loader.h"
#include "game/localization/translator.h"

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    namespace fs = std::filesystem;
    fuzz::quietLog();
    const fs::path dir = fuzz::scratchDir() / "terms";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / Translator::kUnTranslatedTermsListPath;
    const std::string input(fuzz::text(data, size));
    fuzz::writeFile(file, input);
    const std::string term = "A text the table lacks";

    {
        engine::RuntimeDef def;
        def.dataDirectory = dir;
        engine::Runtime rt(def);
        Translator* t = Translator::Instance();
        rt.createObject("Loader")->addComponent<TranslationLoader>()->AfterDownload("English,Chinese\r\nBACK,返回\r\n");
        check(t->Translate(term, Translator::kChineseIndex) == term, "a missing text shows in English");
        t->Translate(term, Translator::kChineseIndex);
        rt.fileWriter().flush();
    }
    std::string list = input;
    if (!list.empty() && list.back() != '\n') {
        size_t lastEnd = list.rfind('\n');
        list.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
    }
    const std::string after = engine::readFile(file).value_or("<unreadable>");
    if (list.find(term) != std::string::npos) check(after == input, "a recorded text is not written again");
    else check(after == list + term + "\n", "a new text is appended once, after the whole lines", after);
    return 0;
}
