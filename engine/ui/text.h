#pragma once
// Text for the widgets: rich-text tags to spans, spans to wrapped lines of pieces, pieces
// to cached textures. Sizes given to layout are screen pixels (design size x canvas scale).
//
// Tags: <b>...</b>, <i>...</i>, <color=#rrggbb[aa]>...</color> (or a name: red, green,
// blue, white, black, yellow, grey), <size=N>...</size> (N design pixels). A colour tag
// keeps the base colour's alpha (multiplied with its own). A tag that does not parse is
// shown as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/font_library.h"
#include "engine/ui/label.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct TextSpan {
    std::string text;
    int style = FontRegular;
    Color color = Color::black();
    float size = 32;  // design pixels
    bool operator==(const TextSpan&) const = default;
};

std::vector<TextSpan> parseRichText(std::string_view text, Color baseColor, float baseSize);
// Parses "#rrggbb", "#rrggbbaa" or a colour name.
bool parseColor(std::string_view text, Color& out);

struct TextPiece {
    std::string text;
    int style = FontRegular;
    Color color;
    int pixelSize = 0;
    float x = 0, y = 0;  // top-left, pixels from the layout's top-left
    float w = 0, h = 0;
};

struct TextLayout {
    std::vector<TextPiece> pieces;
    float width = 0;   // widest line
    float height = 0;  // all lines
    int lines = 0;
};

struct TextLayoutDef {
    float scale = 1;     // screen pixels per design pixel
    float maxWidth = 0;  // pixels; 0: no wrapping
    TextAlign align = TextAlign::Center;
    float lineSpacing = 1;
};

class TextRenderer {
public:
    explicit TextRenderer(FontDef fonts = {});
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    FontLibrary& fonts() { return m_fonts; }
    void layout(const std::vector<TextSpan>& spans, const TextLayoutDef& def, TextLayout& out);
    // A white texture of the piece (colour it with a tint); nullptr when it has no ink.
    SDL_Texture* texture(SDL_Renderer* renderer, const TextPiece& piece);
    // The layout of a label's text, kept while its inputs stay the same (labels rarely
    // change, and measuring is the slow part).
    const TextLayout& labelLayout(const void* owner, const std::string& text, bool rich, Color color, float size,
                                  int style, const TextLayoutDef& def);
    // Forgets textures not used for a while; call once per frame.
    void endFrame();
    // Drops every texture (their renderer went away).
    void dropTextures();
    size_t textureCount() const { return m_textures.size(); }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        uint64_t lastUsed = 0;
    };
    struct CachedLayout {
        std::string text;
        bool rich = false;
        Color color;
        float size = 0;
        int style = 0;
        TextLayoutDef def;
        TextLayout layout;
        uint64_t lastUsed = 0;
    };
    FontLibrary m_fonts;
    std::unordered_map<std::string, Entry> m_textures;
    std::unordered_map<const void*, CachedLayout> m_layouts;
    SDL_Renderer* m_owner = nullptr;
    uint64_t m_frame = 0;
};

}  // namespace engine
