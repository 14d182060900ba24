// A machine without a sound card: our one warning, not the sound library's own printing.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "tests/engine/audio/audio_probe.h"
#include "tests/support/test_runtime.h"

using namespace engine;

namespace {

// Everything written to file descriptor 2 while it lives, C and C++ streams and libraries alike.
class StderrCapture {
public:
    StderrCapture() : m_file(std::tmpfile()) {
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture() {
        restore();
        std::fclose(m_file);
    }
    std::string text() {
        restore();
        std::string out;
        std::rewind(m_file);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, m_file)) > 0;) out.append(buf, n);
        return out;
    }

private:
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    std::FILE* m_file;
    int m_saved = -1;
};

TEST(AudioDevice, TheAlsaDriverWithoutACardPrintsNothingOfItsOwn) {
    testing_support::TempDir dir;
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    LogCapture logs;
    std::string printed;
    {
        StderrCapture err;
        {
            AudioSystemDef def;
            def.project = audio_probe::writeProject(dir.path());
            def.output = AudioOutput::Device;
            audio_probe::AudioRig rig(def);  // on a machine with a card this simply opens it
        }
        printed = err.text();
    }
    if (old) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    EXPECT_LE(logs.count("no output device"), 1u);
}

}  // namespace
