#include "engine/ui/font_library.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifndef SEEDLING_NO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace engine {
namespace {

bool fileExists(const std::string& p) {
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// The file fontconfig matches for `family`, only when the match really has that family
// (fontconfig always answers with something) and, when asked, covers U+4E2D.
std::string matchFamily(const std::string& family, bool needChinese, bool& coversChinese) {
    coversChinese = false;
#ifdef SEEDLING_NO_FONTCONFIG
    // The web build has no fontconfig: its fonts are at their known paths in the data bundle.
    (void)family;
    (void)needChinese;
    return {};
#else
    // A configuration of our own, released after the search: nothing stays behind.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::string result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) {
        FcConfigDestroy(config);
        return {};
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &res);
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* got = nullptr;
        bool sameFamily = false;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i)
            if (got && FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
                sameFamily = true;
        FcCharSet* cs = nullptr;
        if (FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && cs)
            coversChinese = FcCharSetHasChar(cs, 0x4E2D) != 0;
        if (sameFamily && (!needChinese || coversChinese) &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return fileExists(result) ? result : std::string();
#endif
}

// The bytes of a font file, one copy per path for the whole process, shared by every library
// and every size opened: a library made again (a new session, a test) finds the pages its glyphs
// lie in still mapped rather than faulting them in anew. Mapped where files are (of the 5 MB
// only the pages of the glyphs in use are touched), read where they are not. Never released:
// a few files at most, mostly untouched, and fonts may be closed after static destructors.
struct FontFile {
    const char* data = nullptr;
    size_t size = 0;
};

FontFile sharedFontFile(const std::string& path) {
    constexpr size_t kMaxFontBytes = 64u << 20;
    static std::mutex mutex;
    static auto* files = new std::map<std::string, FontFile>();
    std::lock_guard lock(mutex);
    if (auto it = files->find(path); it != files->end()) return it->second;
    FontFile file;
#ifndef __EMSCRIPTEN__
    // Read as it was when mapped: an installed font is replaced by a new file, not rewritten.
    if (int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<size_t>(st.st_size) <= kMaxFontBytes) {
            void* at = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) file = {static_cast<const char*>(at), static_cast<size_t>(st.st_size)};
        }
        ::close(fd);
    }
#endif
    if (!file.data)
        if (auto bytes = readFile(path, kMaxFontBytes); bytes && !bytes->empty()) {
            auto* kept = new std::string(std::move(*bytes));
            file = {kept->data(), kept->size()};
        }
    if (file.data) (*files)[path] = file;  // a failure is tried again at the next open
    return file;
}

}  // namespace

FontChoice findFont(const FontDef& def) {
    FontChoice c;
    bool cjk = false;
    // The known path (where the package we depend on puts the face) first: fontconfig reads its
    // whole configuration to answer, a fifth of the game thread's start before the title shows,
    // and finds the same file there. It serves where the face lives elsewhere.
    for (auto& p : def.knownPaths)
        if (fileExists(p)) {
            c = {p, "known path", true};
            break;
        }
    if (c.path.empty() && def.useFontconfig && !def.family.empty()) {
        if (std::string p = matchFamily(def.family, true, cjk); !p.empty()) c = {p, "fontconfig", true};
    }
    if (!c.path.empty()) {
        log::info("font: " + def.family + " at " + c.path + " (found by " + c.how + ")");
        return c;
    }
    if (def.useFontconfig && !def.fallbackFamily.empty()) {
        if (std::string p = matchFamily(def.fallbackFamily, false, cjk); !p.empty())
            c = {p, "fontconfig fallback", cjk};
    }
    if (c.path.empty())
        for (auto& p : def.fallbackPaths)
            if (fileExists(p)) {
                c = {p, "fallback path", false};
                break;
            }
    if (!c.path.empty())
        log::warning("font: " + def.family + " not found (install fonts-wqy-microhei); using the Latin font " + c.path +
                     ", Chinese text will not show");
    else log::error("font: neither " + def.family + " nor a fallback font found; text will not be drawn");
    return c;
}

FontLibrary::FontLibrary(FontDef def) : m_choice(findFont(def)) {
    if (!ok()) return;
    // Every library takes its own count (SDL_ttf pairs each init with a quit): one that ends
    // must not close the library under another's fonts.
    if (TTF_Init() != 0) {
        log::error(std::string("font: cannot start SDL_ttf: ") + TTF_GetError());
        m_choice.path.clear();
        return;
    }
    m_ttfStarted = true;
}

FontLibrary::~FontLibrary() {
    // Fonts must be closed while SDL_ttf is still running and m_fileBytes, which they read from,
    // still exists.
    clear();
    if (m_ttfStarted) TTF_Quit();  // SDL_ttf counts its users
}

// Pointers handed out by get() are invalid afterwards. The file bytes stay, so reopening a size
// needs no new read.
void FontLibrary::clear() {
    for (auto& [key, f] : m_fonts)
        if (f) TTF_CloseFont(f);
    m_fonts.clear();
}

TTF_Font* FontLibrary::get(int pixelSize, int style) {
    if (!ok()) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 400);
    auto key = std::make_pair(pixelSize, style);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    if (!m_fileData) {
        const FontFile file = sharedFontFile(m_choice.path);
        m_fileData = file.data;
        m_fileSize = file.size;
    }
    TTF_Font* f = nullptr;
    if (m_fileData) {
        SDL_RWops* rw = SDL_RWFromConstMem(m_fileData, static_cast<int>(m_fileSize));
        f = rw ? TTF_OpenFontIndexRW(rw, 1, pixelSize, 0) : nullptr;  // 1: the font closes `rw`
    }
    if (!f) f = TTF_OpenFontIndex(m_choice.path.c_str(), pixelSize, 0);
    if (!f) {
        log::error("font: cannot open " + m_choice.path + ": " + TTF_GetError());
    } else {
        int s = TTF_STYLE_NORMAL;
        if (style & FontBold) s |= TTF_STYLE_BOLD;
        if (style & FontItalic) s |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(f, s);
        TTF_SetFontHinting(f, TTF_HINTING_NONE);
    }
    m_fonts[key] = f;
    return f;
}

}  // namespace engine
