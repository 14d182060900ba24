/*
 * Builds a WAV file in three stages: open() writes a 44-byte header with zero sizes, write()
 * appends converted samples, and close() fills in the sizes and renames the result into place. The
 * frame count kept by write() is the source of both sizes. Stream errors are not reported as they
 * occur; the stream's failed state persists until close() turns it into a Status. Calling write()
 * or close() with no file open does nothing.
 */
#include "engine/audio/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/file_io.h"

namespace engine {
namespace {

void put16(std::ofstream& f, uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    f.write(b, 2);
}
void put32(std::ofstream& f, uint32_t v) {
    char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff), static_cast<char>((v >> 16) & 0xff),
                 static_cast<char>(v >> 24)};
    f.write(b, 4);
}

}  // namespace

WavWriter::WavWriter(uint64_t maxDataBytes) : m_maxDataBytes(std::min(maxDataBytes, kMaxDataBytes)) {}

WavWriter::~WavWriter() { (void)close(); }  // an owner that wants to hear of a failure closes first

// The close() comes first because it still needs the previous m_path, m_tmp, m_channels and
// m_frames, which are overwritten below.
Status WavWriter::open(const std::filesystem::path& path, int sampleRate, int channels) {
    (void)close();  // an earlier file's failure is its own
    if (channels < 1) return Error{path.string() + ": needs at least one channel"};
    m_path = path;
    m_channels = channels;
    m_frames = 0;
    m_full = false;
    if (Status target = checkOutputTarget(path); !target) return target;
    std::random_device rd;
    m_tmp = path;
    // The suffix is appended to the full path, so the temporary file shares the target's directory
    // and the rename in close() stays within one file system.
    m_tmp += ".tmp" + std::to_string(rd() % 1000000);
    m_file.open(m_tmp, std::ios::binary | std::ios::trunc);
    if (!m_file) return Error{path.string() + ": cannot be written (" + std::strerror(errno) + ")"};
    m_file.write("RIFF", 4);
    put32(m_file, 0);
    m_file.write("WAVEfmt ", 8);
    put32(m_file, 16);
    put16(m_file, 1);  // PCM
    put16(m_file, static_cast<uint16_t>(channels));
    put32(m_file, static_cast<uint32_t>(sampleRate));
    put32(m_file, static_cast<uint32_t>(sampleRate * channels * 2));
    put16(m_file, static_cast<uint16_t>(channels * 2));
    put16(m_file, 16);
    m_file.write("data", 4);
    put32(m_file, 0);
    if (!m_file) return Error{path.string() + ": cannot be written"};
    return {};
}

void WavWriter::write(const float* interleaved, int frames) {
    if (!m_file.is_open() || frames <= 0) return;
    // Room is counted in whole frames: a cap of 103 bytes in stereo gives 103 / 4 = 25 frames, so
    // no frame is ever split.
    const uint64_t room = m_maxDataBytes / (static_cast<uint64_t>(m_channels) * 2) - m_frames;
    if (static_cast<uint64_t>(frames) > room) {
        frames = static_cast<int>(room);
        m_full = true;
        if (frames == 0) return;
    }
    std::vector<char> bytes(static_cast<size_t>(frames * m_channels) * 2);
    for (size_t i = 0; i < static_cast<size_t>(frames * m_channels); ++i) {
        float v = std::clamp(interleaved[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends symmetric: 1.0 gives 32767 and -1.0 gives -32767. The
        // low byte goes first, as WAV expects, whatever the host's byte order.
        auto s = static_cast<int16_t>(std::lround(v * 32767.0f));
        bytes[2 * i] = static_cast<char>(s & 0xff);
        bytes[2 * i + 1] = static_cast<char>((s >> 8) & 0xff);
    }
    m_file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    m_frames += static_cast<uint64_t>(frames);
}

Status WavWriter::close() {
    if (!m_file.is_open()) return {};
    // write() keeps the data within the cap, so both sizes fit their 32 bits exactly.
    const auto dataBytes = static_cast<uint32_t>(m_frames * static_cast<uint64_t>(m_channels) * 2);
    // Offset 4 holds the size of everything after the first 8 bytes: the 44-byte header less 8 is
    // 36, plus the samples. Offset 40 holds the sample bytes alone.
    m_file.seekp(4);
    put32(m_file, 36 + dataBytes);
    m_file.seekp(40);
    put32(m_file, dataBytes);
    m_file.flush();
    bool ok = static_cast<bool>(m_file);
    m_file.close();
    // Closing can itself fail while flushing, so the stream is checked again afterwards.
    ok = ok && !m_file.fail();
    if (ok) {
        // On disk before it takes the name.
        int fd = ::open(m_tmp.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
    }
    if (!ok) {
        ::unlink(m_tmp.c_str());
        return Error{m_path.string() + ": writing failed (disk full?); the file was not written"};
    }
    if (std::rename(m_tmp.c_str(), m_path.c_str()) != 0) {
        Error err{m_path.string() + ": cannot be replaced: " + std::strerror(errno)};
        ::unlink(m_tmp.c_str());
        return Error{err};
    }
    // Tested last, since a capture that hit the cap is complete up to there and already has its
    // final name.
    if (m_full)
        return Error{m_path.string() + ": reached the largest size a WAV file can hold; the rest was not written"};
    return {};
}

}  // namespace engine
