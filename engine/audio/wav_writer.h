#pragma once
// Streams float stereo frames into a 16-bit PCM WAV file; the header's sizes are patched on close.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Returns an error text, or empty when the file is open for writing.
    std::string open(const std::filesystem::path& path, int sampleRate, int channels = 2);
    // Samples are clamped to [-1, 1] and rounded to 16 bits.
    void write(const float* interleaved, int frames);
    // Finishes the header. Returns an error text, or empty on success.
    std::string close();
    bool isOpen() const { return m_file.is_open(); }
    uint64_t framesWritten() const { return m_frames; }

private:
    std::ofstream m_file;
    std::filesystem::path m_path;
    int m_channels = 2;
    uint64_t m_frames = 0;
};

}  // namespace engine
