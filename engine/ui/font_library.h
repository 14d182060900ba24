#pragma once
// Fonts for the widgets: one face that covers Chinese (WenQuanYi Micro Hei from Debian's
// fonts-wqy-microhei), found at its known path or else through fontconfig, and a Latin face
// when it is missing, so English still reads. Opened sizes are cached per style.

#include <map>
#include <string>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct FontDef {
    std::string family = "WenQuanYi Micro Hei";
    std::vector<std::string> knownPaths = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
    std::string fallbackFamily = "DejaVu Sans";
    std::vector<std::string> fallbackPaths = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    bool useFontconfig = true;
};

enum FontStyle : int { FontRegular = 0, FontBold = 1, FontItalic = 2 };

// What the search found.
struct FontChoice {
    std::string path;
    std::string how;  // "fontconfig", "known path", "fallback"...
    bool coversChinese = false;
};

// Looks for the font as FontDef says; logs one line saying what it took.
FontChoice findFont(const FontDef& def);

class FontLibrary {
public:
    explicit FontLibrary(FontDef def = {});
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    bool ok() const { return !m_choice.path.empty(); }
    const FontChoice& choice() const { return m_choice; }
    // A font of that pixel size and style (FontStyle bits), or nullptr without a font.
    TTF_Font* get(int pixelSize, int style);
    // Drops every opened size (they are cheap to reopen).
    void clear();

private:
    FontChoice m_choice;
    std::map<std::pair<int, int>, TTF_Font*> m_fonts;
    // The font file's bytes, shared by the whole process (font_library.cpp says why).
    const char* m_fileData = nullptr;
    size_t m_fileSize = 0;
    bool m_ttfStarted = false;
};

}  // namespace engine
