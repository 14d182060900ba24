// seedling-save: inspect, check and write the game's save file, for players and support.
//
//   seedling-save dump FILE        print the record as the JSON copy shows it
//   seedling-save check FILE       say whether FILE is a save the game can load
//   seedling-save write JSON OUT   write a save file from such JSON

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/file_io.h"
#include "game/save/save_codec.h"

namespace {

constexpr const char* kUsage =
    "usage: seedling-save COMMAND ...\n"
    "\n"
    "  dump FILE        print the save FILE as JSON, in the form of the game's \"saveload.json\"\n"
    "  check FILE       say whether FILE is a save file the game can load\n"
    "  write JSON OUT   write the save file OUT from JSON in the dump form; every field is\n"
    "                   required, and a Keys or Values list may be null to leave it absent\n"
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
    SaveReadResult r = readSaveFile(file);
    if (!r.ok()) return error(r.error);
    std::string text = toJson(*r.game);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int check(const char* file) {
    SaveReadResult r = readSaveFile(file);
    if (!r.ok()) return error(r.error);
    std::printf("%s: a loadable save (progress %d, version %d)\n", file, r.game->progress, r.game->version);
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
    // Temporary files of an earlier run that was killed mid-write would otherwise pile up.
    std::filesystem::path dir = std::filesystem::path(out).parent_path();
    engine::removeStaleTemporaryFiles(dir.empty() ? std::filesystem::path(".") : dir);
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
