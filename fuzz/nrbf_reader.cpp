// libFuzzer target: the save decoder (the NRBF reader, then the record mapping) on arbitrary
// bytes. A decode may fail, but must never crash, hang, leak or break its own invariants.
//
//   CXX=clang++ cmake -S . -B build/fuzz -DSEEDLING_FUZZ=ON && cmake --build build/fuzz --target fuzz_nrbf_reader
//   build/fuzz/fuzz/fuzz_nrbf_reader corpus/ tests/data/nrbf/ -max_total_time=600 -rss_limit_mb=512

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/serialization/nrbf_reader.h"
#include "engine/serialization/nrbf_writer.h"
#include "game/save/save_codec.h"

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Any graph the reader accepts, the writer writes, and the reader reads back to the same bytes.
    // The rewrite may be smaller than the input (null runs coalesce), so the second read gets room
    // for the same graph in fewer bytes.
    engine::nrbf::ReadResult r = engine::nrbf::readNrbf(bytes);
    if (r.ok()) {
        std::string again = engine::nrbf::writeNrbf(*r.graph);
        engine::nrbf::ReadLimits roomy;
        roomy.expansion = 1u << 16;
        engine::nrbf::ReadResult back = engine::nrbf::readNrbf(again, roomy);
        if (!back.ok() || engine::nrbf::writeNrbf(*back.graph) != again) std::abort();
    }

    // A record that decodes re-encodes to a file that decodes to the same record, and the
    // shortcut for the encoder's own form agrees with the general reader.
    try {
        SerializedGame g = decodeSaveGame(bytes);
        try {
            if (encodeSaveGame(decodeSaveGameThroughGraph(bytes)) != encodeSaveGame(g)) std::abort();
        } catch (const SaveFormatError&) {
            std::abort();
        }
        SerializedGame again = decodeSaveGame(encodeSaveGame(g));
        if (encodeSaveGame(again) != encodeSaveGame(g)) std::abort();
        (void)toJson(g);
    } catch (const SaveFormatError&) {}
    return 0;
}
