#include "game/save/save_integrity.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <system_error>

#include "engine/core/file_io.h"
#include "engine/core/sha256.h"
#include "game/save/save_check.h"
#include "game/save/save_codec.h"

namespace game {

namespace {

constexpr std::string_view kHeader = "seedling save integrity 1";
constexpr size_t kMaxIntegrityBytes = 4096;

bool isHex64(std::string_view s) {
    return s.size() == 64 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool parseU64(std::string_view s, uint64_t& out) {
    if (s.empty() || s.size() > 19 || (s.size() > 1 && s[0] == '0')) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && p == s.data() + s.size();
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at <= line.size()) {
        size_t sp = line.find(' ', at);
        if (sp == std::string_view::npos) sp = line.size();
        out.push_back(line.substr(at, sp - at));
        at = sp + 1;
    }
    return out;
}

// One of the two save files as found on disk.
struct FoundFile {
    bool missing = false;
    std::string bytes;
    std::optional<SerializedGame> game;  // decoded and in range
    std::string why;                     // why not, when there is a file
};

// The bytes of a save file that is a file of its own: false for a missing file, a link (a synced
// folder's, dangling or not, is not a save this game wrote) or one that cannot be read.
bool readRegular(const std::filesystem::path& path, std::string& bytes) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::regular || ec) return false;
    engine::Result<std::string> read = engine::readFileChecked(path, kMaxSaveFileBytes);
    if (!read) return false;
    bytes = std::move(*read);
    return true;
}

FoundFile readOne(const std::filesystem::path& path, bool binary) {
    FoundFile f;
    std::error_code ec;
    auto st = std::filesystem::symlink_status(path, ec);
    if (ec || st.type() == std::filesystem::file_type::not_found) {
        f.missing = true;
        return f;
    }
    // A link (a synced folder's, dangling or not) is not a save this game wrote.
    if (st.type() == std::filesystem::file_type::symlink) {
        f.why = "is a symbolic link, not a save file";
        return f;
    }
    engine::Result<std::string> read = engine::readFileChecked(path, kMaxSaveFileBytes);
    if (!read) {
        if (read.failure().kind == engine::Error::Kind::Missing) {
            f.missing = true;
            return f;
        }
        const std::string& error = read.error();
        f.why = error.substr(error.find(": ") == std::string::npos ? 0 : error.find(": ") + 2);
        return f;
    }
    f.bytes = std::move(*read);
    try {
        SerializedGame g = binary ? decodeSaveGame(f.bytes) : fromJson(f.bytes);
        if (engine::Status checked = checkSavedGame(g); !checked) {
            f.why = "holds a value out of range (" + checked.error() + ")";
            return f;
        }
        f.game = std::move(g);
    } catch (const std::exception& e) {
        f.why = std::string("does not decode (") + e.what() + ")";
    }
    return f;
}

// The record in `dir`, or why not (of kind Missing when there is none).
engine::Result<IntegrityRecord> readIntegrity(const std::filesystem::path& dir) {
    engine::Result<std::string> read = engine::readFileChecked(dir / kIntegrityFileName, kMaxIntegrityBytes);
    if (!read) return read.failure();
    return parseIntegrity(*read);
}

// A map's entries as a loaded dictionary holds them (a key met twice keeps its last value).
std::map<std::string, bool> entriesOf(const SerializedDictionary<std::string, bool>& d) {
    std::map<std::string, bool> m;
    if (!d.Keys || !d.Values) return m;
    for (size_t i = 0; i < d.Keys->size() && i < d.Values->size(); ++i) m[(*d.Keys)[i]] = (*d.Values)[i];
    return m;
}

// The first value in which `self` differs from `other` that this game would not have written,
// or empty. A name counts only where `other` has a name of its own in its place: one bit turns
// a name into another, while a newer save only adds names (a plant hinted from a page may be one
// no hazard grows).
std::string unwritten(const SerializedGame& self, const SerializedGame& other, const SaveWorld& world) {
    if (self.musicParam != other.musicParam && self.musicParam != 0)
        return "musicParam " + std::to_string(self.musicParam) + ", which the game always stores as 0";
    if (self.serializationTime != other.serializationTime && self.serializationTime != 0)
        return "serializationTime " + std::to_string(self.serializationTime) + ", which the game always stores as 0";
    if (self.isValid != other.isValid && self.isValid) return "isValid true, which the game always stores as false";
    if (world.version && self.version != other.version && self.version != *world.version)
        return "version " + std::to_string(self.version) + ", not the game's " + std::to_string(*world.version);
    struct Map {
        const char* field;
        const SerializedDictionary<std::string, bool>& mine;
        const SerializedDictionary<std::string, bool>& theirs;
        const std::optional<std::set<std::string>>& names;
        const char* kind;
        bool onlyTrue;  // the game marks entries of this map true and never false
    };
    const Map maps[] = {
        {"plantUnlocked", self.plantUnlocked, other.plantUnlocked, world.plants, "plant", true},
        {"plantHinted", self.plantHinted, other.plantHinted, world.plants, "plant", true},
        {"isTriggered", self.isTriggered, other.isTriggered, world.triggers, "trigger", false},
    };
    for (const Map& m : maps) {
        const std::map<std::string, bool> mine = entriesOf(m.mine), theirs = entriesOf(m.theirs);
        const bool theirsHasOwn =
            std::any_of(theirs.begin(), theirs.end(), [&](const auto& e) { return !mine.contains(e.first); });
        for (const auto& [name, mark] : mine) {
            auto it = theirs.find(name);
            if (it == theirs.end()) {
                if (theirsHasOwn && m.names && !m.names->contains(name))
                    return std::string(m.field) + " holds \"" + name + "\", a " + m.kind + " this world does not have";
            } else if (it->second != mark && m.onlyTrue && !mark) {
                return std::string(m.field) + " marks \"" + name + "\" false, which the game never writes";
            }
        }
    }
    return {};
}

IntegrityEntry entryFor(const char* file, uint64_t generation, std::string_view bytes) {
    return {file, generation, bytes.size(), engine::sha256Hex(bytes)};
}

}  // namespace

const IntegrityEntry* IntegrityRecord::match(std::string_view name, std::string_view bytes) const {
    std::string hash;
    for (const IntegrityEntry& e : entries) {
        if (e.file != name || e.length != bytes.size()) continue;
        if (hash.empty()) hash = engine::sha256Hex(bytes);
        if (e.sha256 == hash) return &e;
    }
    return nullptr;
}

std::optional<uint64_t> IntegrityRecord::generationOf(std::string_view name, std::string_view bytes) const {
    const IntegrityEntry* e = match(name, bytes);
    return e ? std::optional<uint64_t>(e->generation) : std::nullopt;
}

uint64_t IntegrityRecord::newestGeneration() const {
    uint64_t g = 0;
    for (const IntegrityEntry& e : entries) g = std::max(g, e.generation);
    return g;
}

std::string formatIntegrity(const IntegrityRecord& record) {
    std::string body(kHeader);
    body += '\n';
    for (const IntegrityEntry& e : record.entries)
        body += e.file + ' ' + std::to_string(e.generation) + ' ' + std::to_string(e.length) + ' ' + e.sha256 + '\n';
    return body + "end " + engine::sha256Hex(body) + '\n';
}

engine::Result<IntegrityRecord> parseIntegrity(std::string_view text) {
    // Built by appending: GCC 12 warns falsely on std::string operator+ here.
    auto fail = [](std::string_view what) {
        std::string message(kIntegrityFileName);
        message.append(": ").append(what);
        return engine::Error{std::move(message)};
    };
    if (text.size() > kMaxIntegrityBytes) return fail("too large");
    if (text.empty() || text.back() != '\n') return fail("cut short");
    const size_t endAt = text.rfind("\nend ");
    if (endAt == std::string_view::npos) return fail("has no end line");
    const std::string_view body = text.substr(0, endAt + 1);
    const std::string_view seal = text.substr(endAt + 5, text.size() - endAt - 6);
    if (!isHex64(seal) || engine::sha256Hex(body) != seal) return fail("does not match its own digest");
    IntegrityRecord r;
    size_t at = 0;
    bool first = true;
    while (at < body.size()) {
        size_t nl = body.find('\n', at);
        std::string_view line = body.substr(at, nl - at);
        at = nl + 1;
        if (first) {
            if (line != kHeader) return fail("is not an integrity record");
            first = false;
            continue;
        }
        std::vector<std::string_view> w = words(line);
        IntegrityEntry e;
        if (w.size() != 4 || (w[0] != kSaveFileName && w[0] != kJsonCopyFileName) || !parseU64(w[1], e.generation) ||
            !parseU64(w[2], e.length) || !isHex64(w[3]))
            return fail("has a malformed line");
        e.file = std::string(w[0]);
        e.sha256 = std::string(w[3]);
        if (std::count_if(r.entries.begin(), r.entries.end(),
                          [&](const IntegrityEntry& x) { return x.file == e.file; }) >= 2)
            return fail("names a file more than twice");
        r.entries.push_back(std::move(e));
    }
    if (first) return fail("is not an integrity record");
    return r;
}

StoredSave readStoredSave(const std::filesystem::path& dir, const SaveWorld& world) {
    StoredSave out;
    const engine::Result<IntegrityRecord> integrity = readIntegrity(dir);
    FoundFile bin = readOne(dir / kSaveFileName, true);
    FoundFile copy = readOne(dir / kJsonCopyFileName, false);
    out.binaryMissing = bin.missing;

    // Each file's standing: the generation it matches, or why it is damaged.
    std::optional<uint64_t> binGen, copyGen;
    if (integrity) {
        if (bin.game) binGen = integrity->generationOf(kSaveFileName, bin.bytes);
        if (copy.game) copyGen = integrity->generationOf(kJsonCopyFileName, copy.bytes);
        // Neither matches, but both decode to the same game: a pair restored together (a
        // backup of both files). One flipped bit cannot make the two agree.
        bool pair = bin.game && copy.game && !binGen && !copyGen && *bin.game == *copy.game;
        if (pair) binGen = copyGen = 0;
        if (bin.game && !binGen) bin.why = "does not match its integrity record", bin.game.reset();
        if (copy.game && !copyGen) copy.why = "does not match its integrity record", copy.game.reset();
    }
    // A save from before the integrity record: two files that decode but differ, and no record to
    // tell which is right. A file whose differing values this game could not have written is the
    // damaged one. Otherwise either could be: a game's progress never goes down and the binary is
    // written first, so the one with more progress, else the binary, is loaded and the player told.
    // Either way the other file is set aside, not written over by the next save.
    if (!integrity && bin.game && copy.game && !(*bin.game == *copy.game)) {
        const std::string binOdd = unwritten(*bin.game, *copy.game, world);
        const std::string copyOdd = unwritten(*copy.game, *bin.game, world);
        const std::string pre = "differs from ";
        if (binOdd.empty() != copyOdd.empty()) {
            FoundFile& odd = binOdd.empty() ? copy : bin;
            odd.why = pre + (binOdd.empty() ? kSaveFileName : kJsonCopyFileName) +
                      " in what this game could not have written (" + (binOdd.empty() ? copyOdd : binOdd) + ")";
            odd.game.reset();
        } else {
            const bool copyAhead = copy.game->progress > bin.game->progress;
            FoundFile& other = copyAhead ? bin : copy;
            other.why = pre + (copyAhead ? kJsonCopyFileName : kSaveFileName) +
                        (copyAhead ? ", which has more progress," : "") +
                        " and no integrity record tells which is right: the game loaded may not be the one played";
            other.game.reset();
            out.uncertain = true;
        }
    }
    if (!bin.missing && !bin.game) out.damaged.push_back({kSaveFileName, bin.why});
    if (!copy.missing && !copy.game) out.damaged.push_back({kJsonCopyFileName, copy.why});

    // Without an integrity record, a missing binary is no save (a cleared game leaves its copy).
    // With one, the copy stands in for a binary that went missing after it was written.
    bool useCopy = false;
    if (bin.game && copy.game && integrity) useCopy = *copyGen > *binGen;
    else if (!bin.game && copy.game) useCopy = !bin.missing || integrity.ok();
    std::string notes;
    for (const StoredSave::Damage& d : out.damaged) notes += "; " + d.file + " " + d.why;
    if (!integrity && integrity.failure().kind != engine::Error::Kind::Missing) notes += "; " + integrity.error();
    if (useCopy) {
        out.game = std::move(copy.game);
        out.source = SaveSource::Copy;
        out.summary = std::string("save: loaded ") + kJsonCopyFileName +
                      (bin.game      ? " (newer than " + std::string(kSaveFileName) + ")"
                       : bin.missing ? " (" + std::string(kSaveFileName) + " is missing)"
                                     : std::string(" in place of the damaged ") + kSaveFileName) +
                      notes;
    } else if (bin.game) {
        out.game = std::move(bin.game);
        out.source = SaveSource::Binary;
        out.summary = std::string("save: loaded ") + kSaveFileName +
                      (integrity ? " (intact, generation " + std::to_string(*binGen) + ")" : " (no integrity record)") +
                      notes;
    } else if (!out.damaged.empty()) {
        out.summary = "save: no intact save" + notes;
    }
    return out;
}

std::vector<SaveFileBytes> makeSaveFiles(const std::filesystem::path& dir, const SerializedGame& game) {
    std::string bin = encodeSaveGame(game);
    std::string json = toJson(game);
    const engine::Result<IntegrityRecord> old = readIntegrity(dir);
    IntegrityRecord next;
    std::vector<IntegrityEntry> kept;
    uint64_t newest = old ? old->newestGeneration() : 0;
    // The files now on disk stay named until the new ones have replaced them: a write cut off
    // between the three files leaves each matching a generation.
    for (const char* name : {kSaveFileName, kJsonCopyFileName}) {
        if (old) {
            // A file that matches the record is byte for byte one named there before (written by
            // this game, or read and checked when the record began): its length and digest are
            // all there is to look at here. Whether it is believed is the loader's question.
            std::string bytes;
            if (!readRegular(dir / name, bytes)) continue;
            if (const IntegrityEntry* e = old->match(name, bytes)) kept.push_back(*e);
        } else if (FoundFile f = readOne(dir / name, name == kSaveFileName); f.game) {
            kept.push_back(entryFor(name, 0, f.bytes));
        }
    }
    const uint64_t generation = newest + 1;
    next.entries.push_back(entryFor(kSaveFileName, generation, bin));
    next.entries.push_back(entryFor(kJsonCopyFileName, generation, json));
    for (IntegrityEntry& e : kept) next.entries.push_back(std::move(e));
    std::vector<SaveFileBytes> files;
    files.push_back({dir / kIntegrityFileName, formatIntegrity(next)});
    files.push_back({dir / kSaveFileName, std::move(bin)});
    files.push_back({dir / kJsonCopyFileName, std::move(json)});
    return files;
}

bool hasStoredSave(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(dir / kSaveFileName, ec))) return true;
    return std::filesystem::is_regular_file(dir / kIntegrityFileName, ec) &&
           std::filesystem::is_regular_file(dir / kJsonCopyFileName, ec);
}

engine::Status clearStoredSave(const std::filesystem::path& dir) {
    std::string errors;
    for (const char* name : {kSaveFileName, kIntegrityFileName}) {
        std::error_code ec;
        std::filesystem::remove(dir / name, ec);
        if (ec)
            errors += (errors.empty() ? "" : "; ") + ("cannot delete " + (dir / name).string() + ": " + ec.message());
    }
    if (!errors.empty()) return engine::Error{errors};
    return {};
}

}  // namespace game
