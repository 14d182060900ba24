#pragma once
// The audio project file (assets/audio/project.json): banks that hold buses and events.
//
//   { "banks": [ { "name": "Master",
//                  "buses": ["bus:/", "bus:/Music", "bus:/SFX"],
//                  "limits": { "bus:/SFX": 0.4 },
//                  "events": [ { "path": "event:/SFX/Player/Jump", "guid": "{...}",
//                                "bus": "bus:/SFX", "maxVoices": 4, "fadeOut": 0.2,
//                                "parameters": [ { "name": "Surface", "min": 0, "max": 1,
//                                                  "initial": 0, "seekSpeed": 4 } ],
//                                "sound": { ...recipe, see sound_recipe.h... } } ] } ] }
//
// A bus's parent is the bus whose path is the longest prefix of its own ("bus:/" is the root).
// "limits" gives buses of the bank a ceiling their sum never passes (see Mixer::setBusLimit).

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/guid.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/result.h"

namespace engine {

// An effect's samples, rendered once by whoever loads its bank and read by any thread after.
struct RenderedSound {
    std::vector<float> samples;  // written once, before ready
    std::atomic<bool> ready{false};
};

// One authored event: what it sounds like, where it goes and how many may play at once.
struct EventDescription {
    std::string path;
    Guid guid;
    std::string bus;
    std::string bank;
    std::vector<ParameterDef> parameters;
    SoundRecipe sound;
    int maxVoices = 8;     // further plays steal the oldest playing instance
    float fadeOut = 0.1f;  // seconds of fade when stopped with fade-out allowed
    float gain = 1;
    // Placed by the listener: panned across the view and fading beyond it. A bed of ambience
    // is not panned (it surrounds the listener), only faded: "panned": false.
    bool spatial = false;
    bool panned = true;
    // Effects that follow no parameter are rendered once, on the bank's loading thread, and
    // then played back as samples (pitch and gain variation applied per play): a voice of
    // them costs the mixer next to nothing. Null for live sounds; until it is ready, a play
    // is synthesised live (the same sound), so nobody waits for the rendering.
    std::shared_ptr<RenderedSound> rendered;

    // The rendered samples (interleaved stereo) once they are ready; null before and for
    // live sounds.
    std::shared_ptr<const std::vector<float>> renderedSamples() const;
    // Index of a parameter by name, -1 when the event has none of that name.
    int parameterIndex(std::string_view name) const;
};

struct BankData {
    std::string name;
    std::vector<std::string> buses;
    std::vector<std::pair<std::string, float>> limits;  // bus path, ceiling
    std::vector<std::shared_ptr<const EventDescription>> events;
};

// Reads the bank `name` from a project file; a fault's message names the file (and event).
// Safe to call from any thread; touches nothing shared. With `render` false the effects'
// samples are left to renderBankSounds (the events are usable meanwhile: they play live).
Result<BankData> loadBankFromProject(const std::filesystem::path& projectFile, std::string_view name,
                                     int sampleRate = 48000, bool render = true);
// Renders the samples of the bank's effects that are not ready yet, one after another, each
// published as soon as it is done, until `stop` (when given) is set. Any thread, one at a time
// per bank.
void renderBankSounds(const BankData& bank, int sampleRate = 48000, const std::atomic<bool>* stop = nullptr);

// Where a game keeps its audio project: <asset root>/audio/project.json.
std::filesystem::path audioProjectFile(const std::filesystem::path& assetRoot);

// Names of all banks a project file declares (empty list on any error).
std::vector<std::string> bankNamesInProject(const std::filesystem::path& projectFile);

}  // namespace engine
