#pragma once
// Streams float stereo frames into a 16-bit PCM WAV file; the header's sizes are patched on close.
// The sound goes to a temporary file beside the target, renamed over it only once close() has
// written everything: a full disk or a crash never leaves a truncated WAV under the name.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/result.h"

namespace engine {

class WavWriter {
public:
    // RIFF sizes are 32-bit: the data chunk may hold this much at most (about 6 hours of
    // 48 kHz stereo). A capture that runs longer ends its file there, still valid.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

    // `maxDataBytes` lowers the cap (never raises it); whole frames only.
    explicit WavWriter(uint64_t maxDataBytes = kMaxDataBytes);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Succeeds when the file is open for writing. An existing target that is not a regular file
    // (a device, a FIFO, a directory) is refused.
    Status open(const std::filesystem::path& path, int sampleRate, int channels = 2);
    // Samples are clamped to [-1, 1] and rounded to 16 bits.
    void write(const float* interleaved, int frames);
    // Finishes the header and puts the file in place; after a failed write the target is left
    // as it was. A capture cut short by the size cap is kept and fails, saying so.
    Status close();
    bool isOpen() const { return m_file.is_open(); }
    uint64_t framesWritten() const { return m_frames; }

private:
    std::ofstream m_file;
    std::filesystem::path m_path;
    std::filesystem::path m_tmp;
    int m_channels = 2;
    uint64_t m_frames = 0;
    uint64_t m_maxDataBytes;
    bool m_full = false;
};

}  // namespace engine
