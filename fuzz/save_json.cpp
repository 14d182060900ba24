// libFuzzer target: the JSON copy "saveload.json", which the game falls back on when the binary
// save is damaged. Whatever the text, fromJson either refuses it with a SaveFormatError (no
// other exception) or returns a record; a record it returns writes back as JSON that reads to
// the same record and writes the same text again, and the range check and the binary encoder
// take it without breaking (the encoder may refuse it only with a SaveFormatError, and what it
// encodes decodes to the same JSON).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/save/save_check.h"
#include "game/save/save_codec.h"

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    fuzz::quietLog();
    SerializedGame game;
    try {
        game = fromJson(fuzz::text(data, size));
    } catch (const SaveFormatError&) {
        return 0;
    } catch (const std::exception& e) {
        fuzz::broken("fromJson refuses with a SaveFormatError only", e.what());
    }
    const std::string json = toJson(game);
    SerializedGame again;
    try {
        again = fromJson(json);
    } catch (const std::exception& e) {
        fuzz::broken("what toJson writes reads back", e.what());
    }
    check(toJson(again) == json, "a record read from JSON writes the same JSON again", json);
    (void)checkSavedGame(again);  // any record: a verdict, never a crash
    std::string binary;
    try {
        binary = encodeSaveGame(again);
    } catch (const SaveFormatError&) {
        return 0;
    } catch (const std::exception& e) {
        fuzz::broken("the encoder refuses with a SaveFormatError only", e.what());
    }
    try {
        check(toJson(decodeSaveGame(binary)) == json, "an encoded record decodes to the same record", json);
    } catch (const std::exception& e) {
        fuzz::broken("what the encoder writes decodes", e.what());
    }
    return 0;
}
