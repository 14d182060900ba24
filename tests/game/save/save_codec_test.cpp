// The save file and its JSON copy: files of the reference serializer, round trips, the JSON
// form and the files on disk.

#include <gtest/gtest.h>

#include <charconv>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/serialization/nrbf_reader.h"
#include "engine/serialization/nrbf_writer.h"
#include "game/save/save_check.h"
#include "game/save/save_codec.h"
#include "game/save/save_integrity.h"
#include "tests/game/save/save_test_util.h"
#include "tests/support/test_runtime.h"

using namespace game;

using save_test::expectSameRecord;
using save_test::fixture;
using save_test::slurp;

namespace {

// The record a NAME.expected.json describes (floats as "0x..." bit patterns, lists or null).
SerializedGame expectedRecord(const nlohmann::json& j) {
    auto f = [](const nlohmann::json& v) {
        return std::bit_cast<float>(static_cast<uint32_t>(std::stoul(v.get<std::string>(), nullptr, 16)));
    };
    auto dict = [](const nlohmann::json& d) {
        SerializedDictionary<std::string, bool> out;
        if (!d["Keys"].is_null()) out.Keys = d["Keys"].get<std::vector<std::string>>();
        if (!d["Values"].is_null()) out.Values = d["Values"].get<std::vector<bool>>();
        return out;
    };
    SerializedGame g;
    g.progress = j["progress"].get<int32_t>();
    g.playerPosition = {f(j["playerPosition"]["x"]), f(j["playerPosition"]["y"]), f(j["playerPosition"]["z"])};
    g.isPlayerUnderground = j["isPlayerUnderground"].get<bool>();
    g.plantUnlocked = dict(j["plantUnlocked"]);
    g.plantHinted = dict(j["plantHinted"]);
    g.isTriggered = dict(j["isTriggered"]);
    g.isTutorialHidden = j["isTutorialHidden"].get<bool>();
    g.musicParam = f(j["musicParam"]);
    g.isGameFinished = j["isGameFinished"].get<bool>();
    g.serializationTime = f(j["serializationTime"]);
    g.version = j["version"].get<int32_t>();
    g.isValid = j["isValid"].get<bool>();
    return g;
}

// Every corner of the record: -0, the largest and the smallest floats, an absent list, a key
// twice, more values than keys, empty and long and non-ASCII keys.
SerializedGame trickyRecord() {
    SerializedGame g;
    g.progress = std::numeric_limits<int32_t>::min();
    g.playerPosition = {-0.0f, FLT_MAX, std::numeric_limits<float>::denorm_min()};
    g.isPlayerUnderground = true;
    g.plantUnlocked = engine::OrderedMap<std::string, bool>{{"zinnia", true}, {"aster", false}, {"莲花", true}};
    g.plantHinted.Keys = std::vector<std::string>{"a", "b", "a", "", std::string(200, 'x'), std::string(20000, 'y')};
    g.plantHinted.Values = std::vector<bool>{true, false, false, true, false, true, true, false};
    g.isTriggered.Keys = std::vector<std::string>{"only keys"};  // Values stays absent
    g.isTutorialHidden = true;
    g.musicParam = -FLT_MAX;
    g.isGameFinished = true;
    g.serializationTime = std::numeric_limits<float>::quiet_NaN();
    g.version = std::numeric_limits<int32_t>::max();
    g.isValid = true;
    return g;
}

// A file that must load; throws (failing the test) when it does not.
SerializedGame load(const std::filesystem::path& path) {
    engine::Result<SerializedGame> r = readSaveFile(path);
    if (!r) throw std::runtime_error(r.error());
    return std::move(*r);
}

}  // namespace

// The reference serializer's files decode to the values it wrote.
TEST(SaveCodec, ReferenceFixturesDecodeToTheirGeneratorsValues) {
    for (const char* name : {"default", "filled", "empty_lists", "shared_strings", "spare_capacity", "chinese"}) {
        SCOPED_TRACE(name);
        engine::Result<SerializedGame> r = readSaveFile(fixture(std::string(name) + ".save"));
        ASSERT_TRUE(r.ok()) << r.error();
        auto expected = nlohmann::json::parse(slurp(fixture(std::string(name) + ".expected.json")));
        expectSameRecord(*r, expectedRecord(expected));
    }
    // Spot checks of what the fixtures are for, so a wrong generator cannot hide a fault.
    SerializedGame spare = load(fixture("spare_capacity.save"));
    EXPECT_EQ(spare.plantUnlocked.Keys->size(), 3u);  // _items holds 16 slots
    EXPECT_EQ(spare.plantHinted.Values->size(), 5u);  // 8 slots, stale values beyond _size
    SerializedGame shared = load(fixture("shared_strings.save"));
    EXPECT_EQ(shared.plantUnlocked.getDictionary(),
              (engine::OrderedMap<std::string, bool>{{"lotus", false}, {"moss", true}}));
    EXPECT_EQ(shared.isTriggered.Keys, (std::vector<std::string>{"moss", "lotus"}));
    SerializedGame chinese = load(fixture("chinese.save"));
    EXPECT_EQ((*chinese.plantUnlocked.Keys)[2], "蘑菇🍄");
    SerializedGame filled = load(fixture("filled.save"));
    EXPECT_TRUE(std::signbit(filled.playerPosition.x));
    EXPECT_EQ(filled.playerPosition.z, std::numeric_limits<float>::denorm_min());
    EXPECT_FALSE(load(fixture("default.save")).plantUnlocked.Keys.has_value());
}

TEST(SaveCodec, FilesWhoseRootIsAnotherClassAreRefused) {
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"wrong_root_base_class.save", "the root object is a CSSerializedObject, not a SerializedGame"},
        {"wrong_root_vector.save", "the root object is a SerializedVector, not a SerializedGame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(nlohmann::json::parse(slurp(fixture(
                      std::string(c.file).replace(std::string(c.file).find(".save"), 5, ".expected.json"))))["error"],
                  true);
        engine::Result<SerializedGame> r = readSaveFile(fixture(c.file));
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.failure().kind, engine::Error::Kind::Missing);
        EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        EXPECT_THROW(decodeSaveGame(slurp(fixture(c.file))), SaveFormatError);
    }
}

TEST(SaveCodec, RecordRoundTripsKeepAllTwelveFieldsExactly) {
    for (const SerializedGame& g : {SerializedGame{}, trickyRecord()}) {
        SerializedGame back = decodeSaveGame(encodeSaveGame(g));
        expectSameRecord(back, g);
        EXPECT_TRUE(std::isnan(back.serializationTime) == std::isnan(g.serializationTime));
    }
    SerializedGame back = decodeSaveGame(encodeSaveGame(trickyRecord()));
    EXPECT_FALSE(back.isTriggered.Values.has_value());
    EXPECT_EQ(back.plantHinted.getDictionary().size(), 5u);  // "a" twice
    EXPECT_FALSE(*back.plantHinted.getDictionary().find("a"));
}

// Files in our own form take a shortcut past the general stream reader. Both must agree on
// every file: the same record, or both an error. Each byte of a small filled save is changed
// in turn, so the shortcut meets damage at every place it checks.
TEST(SaveCodec, TheShortcutForOurOwnFormDecodesAsTheGeneralReaderDoes) {
    SerializedGame small;
    small.progress = 7;
    small.plantUnlocked = engine::OrderedMap<std::string, bool>{{"moss", true}, {"莲花", false}};
    small.plantHinted = engine::OrderedMap<std::string, bool>{{"moss", false}};
    small.isTriggered = engine::OrderedMap<std::string, bool>{{"gate", true}};
    const std::string file = encodeSaveGame(small);
    expectSameRecord(decodeSaveGameThroughGraph(file), decodeSaveGame(file));
    expectSameRecord(decodeSaveGameThroughGraph(encodeSaveGame(trickyRecord())), trickyRecord());
    int accepted = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        for (unsigned char delta : {1, 0x80}) {
            std::string bad = file;
            bad[i] = static_cast<char>(static_cast<unsigned char>(bad[i]) ^ delta);
            std::optional<SerializedGame> viaShortcut, viaGraph;
            try {
                viaShortcut = decodeSaveGame(bad);
            } catch (const SaveFormatError&) {}
            try {
                viaGraph = decodeSaveGameThroughGraph(bad);
            } catch (const SaveFormatError&) {}
            ASSERT_EQ(viaShortcut.has_value(), viaGraph.has_value()) << "byte " << i << " ^ " << int(delta);
            if (viaShortcut) {
                ++accepted;
                EXPECT_EQ(encodeSaveGame(*viaShortcut), encodeSaveGame(*viaGraph)) << "byte " << i;
            }
        }
    }
    EXPECT_GT(accepted, 0);  // some changes (a value, a letter of a key) still make a record
}

TEST(SaveCodec, ReencodingTheReferenceFilesGivesStableDecodableBytes) {
    for (const char* name : {"filled", "shared_strings", "spare_capacity", "chinese", "default"}) {
        SCOPED_TRACE(name);
        SerializedGame g = decodeSaveGame(slurp(fixture(std::string(name) + ".save")));
        std::string ours = encodeSaveGame(g);
        expectSameRecord(decodeSaveGame(ours), g);
        EXPECT_EQ(encodeSaveGame(decodeSaveGame(ours)), ours);
    }
}

TEST(SaveCodec, WritesTheFormOfTheReferenceSerializer) {
    // The default record as the reference serializer writes it, byte for byte: same record
    // kinds, ids, class names and library name.
    EXPECT_EQ(encodeSaveGame(SerializedGame{}), slurp(fixture("default.save")));
    EXPECT_EQ(saveLibraryDisplayName(), "Seedling, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
}

TEST(SaveCodec, TheDirectEncoderWritesWhatTheGeneralWriterWritesForItsGraph) {
    // The save encoder writes records itself; the general writer, given the graph read back,
    // must produce the same bytes, so the two agree on the form.
    for (const SerializedGame& g : {SerializedGame{}, trickyRecord()}) {
        std::string ours = encodeSaveGame(g);
        engine::nrbf::ReadResult r = engine::nrbf::readNrbf(ours);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(engine::nrbf::writeNrbf(*r.graph), ours);
    }
}

TEST(SaveCodec, RefusesToEncodeAKeyThatIsNotUtf8) {
    SerializedGame g;
    g.plantUnlocked.Keys = std::vector<std::string>{"ok", "bad\xff"};
    g.plantUnlocked.Values = std::vector<bool>{true, true};
    EXPECT_THROW(encodeSaveGame(g), SaveFormatError);
}

TEST(SaveJson, PrettyPrintedInDeclarationOrderWithShortestFloats) {
    SerializedGame g;
    g.progress = 3;
    g.playerPosition = {0.1f, -0.0f, 1e-45f};
    g.plantUnlocked = engine::OrderedMap<std::string, bool>{{"莲花", true}, {"moss", false}};
    g.isTriggered.Keys = std::vector<std::string>{"a\"b"};
    g.isTriggered.Values = std::vector<bool>{};
    g.musicParam = FLT_MAX;
    const char* expected = R"({
    "progress": 3,
    "playerPosition": {
        "x": 0.1,
        "y": -0.0,
        "z": 1e-45
    },
    "isPlayerUnderground": false,
    "plantUnlocked": {
        "Keys": [
            "莲花",
            "moss"
        ],
        "Values": [
            true,
            false
        ]
    },
    "plantHinted": {
        "Keys": [],
        "Values": []
    },
    "isTriggered": {
        "Keys": [
            "a\"b"
        ],
        "Values": []
    },
    "isTutorialHidden": false,
    "musicParam": 3.4028235e+38,
    "isGameFinished": false,
    "serializationTime": 0.0,
    "version": 0,
    "isValid": false
}
)";
    EXPECT_EQ(toJson(g), expected);
}

// The copy is written without building the library's document; the library's own pretty printer,
// given the same object, is the form it keeps byte for byte: strings that need escaping (quotes,
// a backslash, control characters, invalid UTF-8 replaced), DEL and UTF-8 kept, absent lists,
// numbers of every kind and values that are not finite.
TEST(SaveJson, IsByteForByteWhatTheLibrarysPrettyPrinterWrites) {
    using Json = nlohmann::ordered_json;
    auto number = [](float f) -> Json {
        if (!std::isfinite(f)) return nullptr;
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
        double d = 0;
        std::from_chars(buf, end, d);
        return d;
    };
    auto list = [](const SerializedDictionary<std::string, bool>& d) {
        Json o = Json::object();
        o["Keys"] = Json::array();
        o["Values"] = Json::array();
        if (d.Keys)
            for (const std::string& k : *d.Keys) o["Keys"].push_back(k);
        if (d.Values)
            for (bool v : *d.Values) o["Values"].push_back(v);
        return o;
    };
    auto reference = [&](const SerializedGame& g) {
        Json j = Json::object();
        j["progress"] = g.progress;
        j["playerPosition"] = {
            {"x", number(g.playerPosition.x)}, {"y", number(g.playerPosition.y)}, {"z", number(g.playerPosition.z)}};
        j["isPlayerUnderground"] = g.isPlayerUnderground;
        j["plantUnlocked"] = list(g.plantUnlocked);
        j["plantHinted"] = list(g.plantHinted);
        j["isTriggered"] = list(g.isTriggered);
        j["isTutorialHidden"] = g.isTutorialHidden;
        j["musicParam"] = number(g.musicParam);
        j["isGameFinished"] = g.isGameFinished;
        j["serializationTime"] = number(g.serializationTime);
        j["version"] = g.version;
        j["isValid"] = g.isValid;
        return j.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
    };
    SerializedGame strange;
    strange.plantUnlocked.Keys = std::vector<std::string>{"tab\there",
                                                          "line\nbreak",
                                                          std::string("nul\0in", 6),
                                                          "\x01\x1f",
                                                          "del\x7f",
                                                          "back\\slash",
                                                          "quote\"",
                                                          "bad \xff byte",
                                                          "cut \xe8\x8e",
                                                          "overlong \xc0\xaf",
                                                          "é and 莲花",
                                                          "\xf0\x9f\x8c\xb1",
                                                          ""};
    strange.plantUnlocked.Values = std::vector<bool>(13, true);
    strange.plantHinted.Values = std::vector<bool>{false};  // values without keys
    strange.playerPosition = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e-7f};
    strange.musicParam = 123456789.0f;
    strange.serializationTime = 0.1f;
    strange.progress = -1;
    for (const SerializedGame& g : {SerializedGame{}, trickyRecord(), strange}) EXPECT_EQ(toJson(g), reference(g));
}

TEST(SaveJson, ReadsBackWhatItWrites) {
    SerializedGame g = trickyRecord();
    g.serializationTime = 0;  // NaN has no JSON form
    SerializedGame back = fromJson(toJson(g));
    // Absent lists are shown as empty ones, so compare the rest exactly.
    g.isTriggered.Values.emplace();
    expectSameRecord(back, g);
}

TEST(SaveJson, RefusesJsonThatIsNotARecord) {
    nlohmann::ordered_json valid = nlohmann::ordered_json::parse(toJson(trickyRecord()));
    valid["serializationTime"] = 0;
    ASSERT_NO_THROW(fromJson(valid.dump()));
    struct Case {
        const char* name;
        std::function<void(nlohmann::ordered_json&)> edit;
        const char* error;
    };
    const Case cases[] = {
        {"missing member", [](auto& j) { j.erase("isValid"); }, "no member \"isValid\""},
        {"unknown member", [](auto& j) { j["isValidd"] = true; }, "unknown member \"isValidd\""},
        {"integer out of range", [](auto& j) { j["progress"] = 2147483648LL; }, "not a 32-bit integer"},
        {"fraction for an integer", [](auto& j) { j["version"] = 1.5; }, "not a 32-bit integer"},
        {"float out of range", [](auto& j) { j["musicParam"] = 1e39; }, "out of range for a 32-bit float"},
        {"string for a flag", [](auto& j) { j["isGameFinished"] = "true"; }, "not true or false"},
        {"number in the keys", [](auto& j) { j["plantUnlocked"]["Keys"][0] = 1; }, "other than a string"},
        {"dictionary without Values", [](auto& j) { j["plantHinted"].erase("Values"); }, "no member \"Values\""},
        {"vector without z", [](auto& j) { j["playerPosition"].erase("z"); }, "no member \"z\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json j = valid;
        c.edit(j);
        try {
            fromJson(j.dump());
            ADD_FAILURE() << "accepted";
        } catch (const SaveFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(fromJson("{\"progress\": "), SaveFormatError);
    EXPECT_THROW(fromJson("[1, 2]"), SaveFormatError);
    // A null list stands for an absent one.
    valid["plantHinted"]["Keys"] = nullptr;
    EXPECT_FALSE(fromJson(valid.dump()).plantHinted.Keys.has_value());
}

TEST(SaveFiles, WriteBothFilesAndReadTheSaveBack) {
    testing_support::TempDir dir;
    SerializedGame g = trickyRecord();
    g.serializationTime = 0;
    ASSERT_TRUE(writeSaveFiles(dir.path(), g).ok());
    engine::Result<SerializedGame> r = readSaveFile(dir.path() / "gamesave.save");
    ASSERT_TRUE(r.ok()) << r.error();
    expectSameRecord(*r, g);
    std::string json = slurp(dir.path() / "saveload.json");
    EXPECT_EQ(json, toJson(g));
    EXPECT_NE(json.substr(0, 3), "\xef\xbb\xbf");  // no byte-order mark

    // Saving again replaces the file and leaves no temporary files behind.
    g.progress = 41;
    ASSERT_TRUE(writeSaveFiles(dir.path(), g).ok());
    EXPECT_EQ(load(dir.path() / "gamesave.save").progress, 41);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 3u) << "the save, its copy and their integrity record";
}

TEST(SaveFiles, MissingDamagedAndUnwritableFilesAreErrorsNotCrashes) {
    testing_support::TempDir dir;
    engine::Result<SerializedGame> missing = readSaveFile(dir.path() / "gamesave.save");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().kind, engine::Error::Kind::Missing);

    std::string bytes = encodeSaveGame(trickyRecord());
    ASSERT_TRUE(engine::writeFileAtomic(dir.path() / "gamesave.save", bytes.substr(0, bytes.size() / 2)));
    engine::Result<SerializedGame> damaged = readSaveFile(dir.path() / "gamesave.save");
    ASSERT_FALSE(damaged.ok());
    EXPECT_NE(damaged.failure().kind, engine::Error::Kind::Missing);
    EXPECT_NE(damaged.error().find("damaged save data at byte"), std::string::npos) << damaged.error();

    // A save that cannot be written leaves the old file and writes no JSON copy.
    testing_support::TempDir other;
    std::filesystem::create_directory(other.path() / "gamesave.save");
    EXPECT_FALSE(writeSaveFiles(other.path(), SerializedGame{}).ok());
    EXPECT_FALSE(std::filesystem::exists(other.path() / "saveload.json"));
    std::filesystem::remove(other.path() / "gamesave.save");

    ASSERT_TRUE(writeSaveFile(other.path() / "gamesave.save", trickyRecord()).ok());
    std::filesystem::create_directory(other.path() / "saveload.json");  // JSON copy cannot replace a directory
    SerializedGame newer;
    newer.progress = 99;
    EXPECT_FALSE(writeSaveFiles(other.path(), newer).ok());
    EXPECT_EQ(load(other.path() / "gamesave.save").progress, 99);  // binary first, as the order says
}

// Two saves in a row, each cut off after any number of its group's renames (a crash: the record
// first, then the binary, then the copy). Each record names what it replaces as well as what it
// writes, so whatever the two left, both files on disk match it: nothing reads as damaged, and
// the newest game whose binary landed is the one loaded.
TEST(SaveFiles, TwoSavesCutOffAfterAnyOfTheirRenamesLeaveNothingDamagedAndTheNewestLanded) {
    SerializedGame games[3];
    for (int i = 0; i < 3; ++i) {
        games[i].progress = 10 * (i + 1);
        games[i].playerPosition.x = static_cast<float>(i);
        ASSERT_TRUE(checkSavedGame(games[i]));
    }
    for (size_t first = 0; first <= 3; ++first)
        for (size_t second = 0; second <= 3; ++second) {
            SCOPED_TRACE("renames made: " + std::to_string(first) + " then " + std::to_string(second));
            testing_support::TempDir dir;
            ASSERT_TRUE(writeSaveFiles(dir.path(), games[0]).ok());
            for (auto [game, renamed] : {std::pair{&games[1], first}, std::pair{&games[2], second}}) {
                std::vector<SaveFileBytes> files = makeSaveFiles(dir.path(), *game);
                ASSERT_EQ(files.size(), 3u);
                for (size_t i = 0; i < renamed; ++i)
                    ASSERT_TRUE(engine::writeFileAtomic(files[i].path, files[i].bytes));
            }
            const SerializedGame& newest = second >= 2 ? games[2] : first >= 2 ? games[1] : games[0];
            StoredSave s = readStoredSave(dir.path());
            EXPECT_TRUE(s.damaged.empty()) << s.summary;
            ASSERT_TRUE(s.game) << s.summary;
            EXPECT_EQ(s.source, SaveSource::Binary) << s.summary;
            EXPECT_EQ(s.game->progress, newest.progress) << s.summary;
        }
}
