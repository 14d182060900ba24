// seedling-save: inspect, check and write the game's save file, for players and support.
//
//   seedling-save dump FILE        print the record as the JSON copy shows it
//   seedling-save check FILE       say whether FILE is a save the game can load
//   seedling-save write JSON OUT   write a save file from such JSON

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/file_io.h"
#include "game/save/save_check.h"
#include "game/save/save_codec.h"
#include "game/save/save_integrity.h"

using namespace game;

namespace {

constexpr const char* kUsage =
    "usage: seedling-save COMMAND ...\n"
    "\n"
    "  dump FILE        print the save FILE as JSON, in the form of the game's \"saveload.json\"\n"
    "  check FILE       say whether FILE is a save file the game can load: it decodes, its\n"
    "                   values are in range and, when an integrity record is beside it, it\n"
    "                   matches that record\n"
    "  write JSON OUT   write the save file OUT from JSON in the dump form; every field is\n"
    "                   required, and a Keys or Values list may be null to leave it absent.\n"
    "                   An OUT named gamesave.save is written with its copy and integrity\n"
    "                   record, as the game saves, so that the game believes it\n"
    "  --help           show this text\n"
    "\n"
    "Exit status: 0 on success, 1 when the file is not a loadable save or cannot be written,\n"
    "2 on a usage error. Errors are one line on stderr.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "seedling-save: %s (see seedling-save --help)\n", message.c_str());
    return 2;
}

int error(const std::string& message) {
    std::fprintf(stderr, "seedling-save: %s\n", message.c_str());
    return 1;
}

int dump(const char* file) {
    engine::Result<SerializedGame> r = readSaveFile(file);
    if (!r) return error(r.error());
    std::string text = toJson(*r);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int check(const char* file) {
    engine::Result<SerializedGame> r = readSaveFile(file);
    if (!r) return error(r.error());
    if (engine::Status checked = checkSavedGame(*r); !checked)
        return error(std::string(file) + ": decodes, but " + checked.error() + ": the game sets it aside as damaged");
    std::string note;
    const std::filesystem::path path(file);
    const std::filesystem::path record = path.parent_path() / kIntegrityFileName;
    if (path.filename() == kSaveFileName && std::filesystem::exists(record)) {
        engine::Result<IntegrityRecord> integrity = parseIntegrity(engine::readFile(record, 1 << 16).value_or(""));
        std::optional<uint64_t> generation;
        if (integrity) generation = integrity->generationOf(kSaveFileName, engine::readFile(path).value_or(""));
        if (integrity && !generation)
            return error(std::string(file) + ": does not match its integrity record: the game takes it for damaged");
        note = integrity ? ", generation " + std::to_string(*generation)
                         : "; its integrity record is damaged (" + integrity.error() + ")";
    }
    std::printf("%s: a loadable save (progress %d, version %d%s)\n", file, r->progress, r->version, note.c_str());
    return 0;
}

int write(const char* jsonFile, const char* out) {
    std::optional<std::string> text = engine::readFile(jsonFile, kMaxSaveFileBytes);
    if (!text) return error(std::string("cannot read ") + jsonFile);
    SerializedGame game;
    try {
        game = fromJson(*text);
    } catch (const std::exception& e) {
        return error(std::string(jsonFile) + ": " + e.what());
    }
    std::filesystem::path dir = std::filesystem::path(out).parent_path();
    if (dir.empty()) dir = ".";
    // A data directory (one a game has used, or a save written into it) is written only under its
    // lock, as the game writes it: never beside a running game, whose in-flight files are its own.
    std::unique_ptr<engine::DirectoryLock> lock;
    std::error_code ec;
    if (std::filesystem::path(out).filename() == kSaveFileName ||
        std::filesystem::exists(dir / engine::DirectoryLock::kFileName, ec)) {
        auto held = engine::DirectoryLock::acquire(dir);
        if (!held) return error("cannot write into " + dir.string() + ": " + held.error());
        lock = std::move(*held);
    }
    // Temporary files of an earlier run that was killed mid-write would otherwise pile up.
    engine::removeStaleTemporaryFiles(dir);
    // Into a data directory: the whole group, or the integrity record there would refuse it.
    if (std::filesystem::path(out).filename() == kSaveFileName) {
        if (engine::Status s = writeSaveFiles(dir, game); !s) return error(s.error());
        return 0;
    }
    if (engine::Status s = writeSaveFile(out, game); !s) return error(s.error());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usageError("no command given");
    std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "dump" && argc == 3) return dump(argv[2]);
    if (command == "check" && argc == 3) return check(argv[2]);
    if (command == "write" && argc == 4) return write(argv[2], argv[3]);
    if (command == "dump" || command == "check" || command == "write")
        return usageError("wrong number of arguments for " + std::string(command));
    return usageError("unknown command \"" + std::string(command) + "\"");
}
