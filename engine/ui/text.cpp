#include "engine/ui/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/core/hex.h"

namespace engine {
namespace {

uint32_t decodeUtf8(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Scripts written without spaces break between any two characters.
bool breaksAnywhere(uint32_t cp) { return cp >= 0x2E80 && cp != 0xFEFF; }

}  // namespace

bool parseColor(std::string_view t, Color& out) {
    if (!t.empty() && t.front() == '"' && t.size() >= 2 && t.back() == '"') t = t.substr(1, t.size() - 2);
    if (!t.empty() && t[0] == '#') return parseHexColor(t, out);
    struct Named {
        const char* name;
        Color c;
    };
    static const Named names[] = {
        {"red", {1, 0, 0}},           {"green", {0, 0.5f, 0}},      {"blue", {0, 0, 1}},
        {"white", {1, 1, 1}},         {"black", {0, 0, 0}},         {"yellow", {1, 0.92f, 0.016f}},
        {"grey", {0.5f, 0.5f, 0.5f}}, {"gray", {0.5f, 0.5f, 0.5f}}, {"orange", {1, 0.65f, 0}}};
    for (auto& n : names)
        if (t == n.name) {
            out = n.c;
            return true;
        }
    return false;
}

std::vector<TextSpan> parseRichText(std::string_view text, Color baseColor, float baseSize) {
    struct State {
        int style;
        Color color;
        float size;
    };
    // One stack per tag kind, so "<b><i>x</b></i>" closes what each names.
    std::vector<int> bold, italic;
    std::vector<Color> colors{baseColor};
    std::vector<float> sizes{baseSize};
    std::vector<TextSpan> spans;
    std::string current;
    auto state = [&]() -> State {
        int s = (bold.empty() ? 0 : FontBold) | (italic.empty() ? 0 : FontItalic);
        return {s, colors.back(), sizes.back()};
    };
    auto flush = [&] {
        if (current.empty()) return;
        State s = state();
        if (!spans.empty() && spans.back().style == s.style && spans.back().color == s.color &&
            spans.back().size == s.size)
            spans.back().text += current;
        else spans.push_back({current, s.style, s.color, s.size});
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool handled = true;
                flush();
                if (tag == "b") bold.push_back(1);
                else if (tag == "/b" && !bold.empty()) bold.pop_back();
                else if (tag == "i") italic.push_back(1);
                else if (tag == "/i" && !italic.empty()) italic.pop_back();
                else if (tag.starts_with("color=")) {
                    Color c;
                    // The label's own alpha still applies, so a fading label fades its coloured words too.
                    if (parseColor(tag.substr(6), c)) colors.push_back({c.r, c.g, c.b, c.a * baseColor.a});
                    else handled = false;
                } else if (tag == "/color" && colors.size() > 1) colors.pop_back();
                else if (tag.starts_with("size=")) {
                    std::string_view v = tag.substr(5);
                    float n = 0;
                    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
                    if (r.ec == std::errc() && r.ptr == v.data() + v.size() && n > 0 && n < 1000) sizes.push_back(n);
                    else handled = false;
                } else if (tag == "/size" && sizes.size() > 1) sizes.pop_back();
                else handled = false;
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        current += text[i];
        ++i;
    }
    flush();
    return spans;
}

TextRenderer::TextRenderer(FontDef fonts) : m_fonts(std::move(fonts)) {}

TextRenderer::~TextRenderer() { dropTextures(); }

void TextRenderer::dropTextures() {
    for (auto& [k, e] : m_textures)
        if (e.texture) SDL_DestroyTexture(e.texture);
    m_textures.clear();
    m_owner = nullptr;
}

const TextLayout& TextRenderer::labelLayout(const void* owner, const std::string& text, bool rich, Color color,
                                            float size, int style, const TextLayoutDef& def) {
    CachedLayout& c = m_layouts[owner];
    c.lastUsed = m_frame;
    bool same = c.size > 0 && c.text == text && c.rich == rich && c.color == color && c.size == size &&
                c.style == style && c.def.scale == def.scale && c.def.maxWidth == def.maxWidth &&
                c.def.align == def.align && c.def.lineSpacing == def.lineSpacing;
    if (same) return c.layout;
    c.text = text;
    c.rich = rich;
    c.color = color;
    c.size = size;
    c.style = style;
    c.def = def;
    std::vector<TextSpan> spans;
    if (rich) {
        spans = parseRichText(text, color, size);
        for (auto& sp : spans) sp.style |= style;
    } else {
        spans.push_back({text, style, color, size});
    }
    layout(spans, def, c.layout);
    return c.layout;
}

void TextRenderer::endFrame() {
    ++m_frame;
    if (m_frame % 60 == 0) std::erase_if(m_layouts, [&](const auto& kv) { return m_frame - kv.second.lastUsed > 120; });
    if (m_textures.size() < 256 && m_frame % 60 != 0) return;
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (m_frame - it->second.lastUsed > 120) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// A run of text that wraps as one: a word (or a piece of a word wider than the box), a run of
// spaces, one character of a script that breaks anywhere, or a line break. `glue`: no line
// may start with this token (it continues a word across a tag, it is closing punctuation, or
// the token before it is opening punctuation).
struct Token {
    size_t span;
    std::string text;
    float w;
    bool space;
    bool newline;
    bool glue = false;
};

// Indices of the tokens on one line, and their width.
struct Line {
    std::vector<size_t> tokens;
    float width = 0;
};

int pixelSizeOf(const TextSpan& sp, float scale) { return std::max(1, static_cast<int>(std::lround(sp.size * scale))); }

// What may not start a line: closing brackets and quotes, and the punctuation that ends a
// clause or a sentence (full-width and ASCII), the ideographic iteration mark, the long
// dash and the ellipsis (which are never split from what they follow).
bool isClosingPunctuation(uint32_t cp) {
    switch (cp) {
        case ',':
        case '.':
        case '!':
        case '?':
        case ';':
        case ':':
        case ')':
        case ']':
        case '}':
        case '%':
        case 0x2019:
        case 0x201D:
        case 0x2026:
        case 0x2014:
        case 0x00B7:  // ' " ... -- middle dot
        case 0x3001:
        case 0x3002:
        case 0x3005:
        case 0x3009:
        case 0x300B:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0x3015:
        case 0x3017:
        case 0x3019:
        case 0x301B:
        case 0x301E:
        case 0x301F:
        case 0xFF01:
        case 0xFF09:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF1F:
        case 0xFF3D:
        case 0xFF5D:
        case 0xFF60:
        case 0xFF63:
        case 0x30FC:
        case 0xFE50:
        case 0xFE52: return true;
        default: return false;
    }
}

// What may not end a line: opening brackets and quotes.
bool isOpeningPunctuation(uint32_t cp) {
    switch (cp) {
        case '(':
        case '[':
        case '{':
        case 0x2018:
        case 0x201C:
        case 0x3008:
        case 0x300A:
        case 0x300C:
        case 0x300E:
        case 0x3010:
        case 0x3014:
        case 0x3016:
        case 0x3018:
        case 0x301A:
        case 0x301D:
        case 0xFF08:
        case 0xFF3B:
        case 0xFF5B:
        case 0xFF5F:
        case 0xFF62: return true;
        default: return false;
    }
}

uint32_t firstCodePoint(std::string_view s) {
    size_t i = 0;
    return s.empty() ? 0 : decodeUtf8(s, i);
}

uint32_t lastCodePoint(std::string_view s) {
    if (s.empty()) return 0;
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    return firstCodePoint(s.substr(start));
}

// Cuts one span into tokens, each measured in `font`. A word wider than `maxWidth` (when
// wrapping) is cut into pieces that fit, the only way a word is ever split.
void tokenizeSpan(TTF_Font* font, size_t si, std::string_view t, float maxWidth, std::vector<Token>& tokens) {
    auto measure = [&](const std::string& s) {
        int w = 0, h = 0;
        TTF_SizeUTF8(font, s.c_str(), &w, &h);
        return static_cast<float>(w);
    };
    // A span that starts inside a word ("<b>Hel</b>lo") continues it: no break at the tag.
    bool midWord = !tokens.empty() && !tokens.back().space && !tokens.back().newline &&
                   !breaksAnywhere(lastCodePoint(tokens.back().text));
    size_t i = 0;
    std::string word;
    auto pushWord = [&](std::string text, float w) {
        tokens.push_back({si, std::move(text), w, false, false, midWord});
        midWord = true;
    };
    auto endWord = [&] {
        if (word.empty()) return;
        float w = measure(word);
        if (maxWidth > 0 && w > maxWidth + 0.5f) {
            // Too wide for any line: as many characters per piece as fit (at least one).
            // Each measure is of one piece, no wider than the box, so a long run stays linear.
            std::string piece;
            size_t k = 0;
            while (k < word.size()) {
                size_t start = k;
                decodeUtf8(word, k);
                std::string next = piece + word.substr(start, k - start);
                if (!piece.empty() && measure(next) > maxWidth + 0.5f) {
                    tokens.push_back({si, piece, measure(piece), false, false, midWord});
                    midWord = false;  // the next piece may start a line
                    piece = word.substr(start, k - start);
                } else {
                    piece = std::move(next);
                }
            }
            if (!piece.empty()) pushWord(piece, measure(piece));
        } else {
            pushWord(word, w);
        }
        word.clear();
    };
    while (i < t.size()) {
        size_t start = i;
        uint32_t cp = decodeUtf8(t, i);
        std::string_view ch = t.substr(start, i - start);
        if (cp == '\n') {
            endWord();
            tokens.push_back({si, "", 0, false, true});
            midWord = false;
        } else if (cp == ' ' || cp == '\t' || cp == '\r') {
            endWord();
            midWord = false;
            if (cp == '\r') continue;
            if (!tokens.empty() && tokens.back().space && tokens.back().span == si) {
                tokens.back().text += ' ';
                tokens.back().w = measure(tokens.back().text);
            } else {
                tokens.push_back({si, " ", measure(" "), true, false});
            }
        } else if (breaksAnywhere(cp)) {
            endWord();
            std::string c(ch);
            bool glue = isClosingPunctuation(cp);
            if (!tokens.empty() && !tokens.back().space && !tokens.back().newline &&
                isOpeningPunctuation(lastCodePoint(tokens.back().text)))
                glue = true;
            tokens.push_back({si, c, measure(c), false, false, glue});
            midWord = false;
        } else {
            if (word.empty() && !midWord && !tokens.empty() && !tokens.back().space && !tokens.back().newline) {
                // A word right after a character that breaks anywhere: no break before
                // closing punctuation ("好," stays together) or after an opening bracket.
                uint32_t before = lastCodePoint(tokens.back().text);
                if (isClosingPunctuation(cp) || isOpeningPunctuation(before)) midWord = true;
            }
            word += ch;
        }
    }
    endWord();
}

// Tokens to lines no wider than `maxWidth` (0: only line breaks end a line); spaces at a
// wrap are dropped. A line never starts with a glued token: when one does not fit, the
// tokens it is glued to move down with it; a line that is one glued run throughout keeps
// the token (it hangs past the edge rather than breaking the rule).
std::vector<Line> breakLines(const std::vector<Token>& tokens, float maxWidth) {
    std::vector<Line> lines(1);
    auto dropTrailingSpaces = [&](Line& line) {
        while (!line.tokens.empty() && tokens[line.tokens.back()].space) {
            line.width -= tokens[line.tokens.back()].w;
            line.tokens.pop_back();
        }
    };
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& tk = tokens[k];
        if (tk.newline) {
            lines.emplace_back();
            continue;
        }
        Line& line = lines.back();
        if (tk.space && line.tokens.empty() && lines.size() > 1 && !tokens[k - 1].newline) continue;
        if (!tk.space && maxWidth > 0 && !line.tokens.empty() && line.width + tk.w > maxWidth + 0.5f) {
            // Where the new line starts: at k, or further back while that start is glued.
            size_t cut = line.tokens.size();  // the moved tokens are line.tokens[cut..]
            bool glued = tk.glue;
            while (glued && cut > 0) {
                --cut;
                const Token& t = tokens[line.tokens[cut]];
                if (t.space) {
                    ++cut;  // break after the space
                    glued = false;
                    break;
                }
                glued = t.glue;
            }
            if (glued || cut == 0) {
                // Nowhere to break: the token stays on this line.
                line.tokens.push_back(k);
                line.width += tk.w;
                continue;
            }
            std::vector<size_t> moved(line.tokens.begin() + static_cast<std::ptrdiff_t>(cut), line.tokens.end());
            line.tokens.resize(cut);
            line.width = 0;
            for (size_t t : line.tokens) line.width += tokens[t].w;
            dropTrailingSpaces(line);
            Line next;
            for (size_t t : moved) {
                next.tokens.push_back(t);
                next.width += tokens[t].w;
            }
            lines.push_back(std::move(next));
        }
        lines.back().tokens.push_back(k);
        lines.back().width += tk.w;
    }
    return lines;
}

// Places the lines top to bottom, aligned in the area, each on the baseline of its tallest
// font; neighbouring tokens of the same look join into one piece.
void placeLines(FontLibrary& fonts, const std::vector<TextSpan>& spans, const std::vector<Token>& tokens,
                const std::vector<Line>& lines, const TextLayoutDef& def, TextLayout& out) {
    float areaWidth = def.maxWidth;
    for (auto& l : lines) out.width = std::max(out.width, l.width);
    if (areaWidth <= 0) areaWidth = out.width;
    float y = 0;
    int fallbackPx = spans.empty() ? 1 : pixelSizeOf(spans[0], def.scale);
    for (auto& line : lines) {
        int ascent = 0, skip = 0;
        for (size_t k : line.tokens) {
            const TextSpan& sp = spans[tokens[k].span];
            TTF_Font* f = fonts.get(pixelSizeOf(sp, def.scale), sp.style);
            ascent = std::max(ascent, TTF_FontAscent(f));
            skip = std::max(skip, TTF_FontLineSkip(f));
        }
        if (line.tokens.empty()) {
            TTF_Font* f = fonts.get(fallbackPx, 0);
            ascent = TTF_FontAscent(f);
            skip = TTF_FontLineSkip(f);
        }
        float x = def.align == TextAlign::Left    ? 0
                  : def.align == TextAlign::Right ? areaWidth - line.width
                                                  : (areaWidth - line.width) * 0.5f;
        size_t firstPiece = out.pieces.size();
        for (size_t k : line.tokens) {
            const Token& tk = tokens[k];
            const TextSpan& sp = spans[tk.span];
            int px = pixelSizeOf(sp, def.scale);
            if (out.pieces.size() > firstPiece && out.pieces.back().style == sp.style &&
                out.pieces.back().color == sp.color && out.pieces.back().pixelSize == px) {
                out.pieces.back().text += tk.text;
                out.pieces.back().w += tk.w;
            } else {
                TTF_Font* f = fonts.get(px, sp.style);
                TextPiece p;
                p.text = tk.text;
                p.style = sp.style;
                p.color = sp.color;
                p.pixelSize = px;
                p.x = x;
                p.y = y + static_cast<float>(ascent - TTF_FontAscent(f));
                p.w = tk.w;
                p.h = static_cast<float>(TTF_FontHeight(f));
                out.pieces.push_back(std::move(p));
            }
            x += tk.w;
        }
        y += static_cast<float>(skip) * def.lineSpacing;
    }
    out.height = y;
    out.lines = static_cast<int>(lines.size());
}

}  // namespace

void TextRenderer::layout(const std::vector<TextSpan>& spans, const TextLayoutDef& def, TextLayout& out) {
    out = {};
    std::vector<Token> tokens;
    for (size_t si = 0; si < spans.size(); ++si) {
        TTF_Font* font = m_fonts.get(pixelSizeOf(spans[si], def.scale), spans[si].style);
        if (!font) return;  // no font at all: nothing can be measured or drawn
        tokenizeSpan(font, si, spans[si].text, def.maxWidth, tokens);
    }
    placeLines(m_fonts, spans, tokens, breakLines(tokens, def.maxWidth), def, out);
}

SDL_Texture* TextRenderer::texture(SDL_Renderer* renderer, const TextPiece& piece) {
    if (renderer != m_owner) {
        dropTextures();
        m_owner = renderer;
    }
    std::string key = piece.text;
    key += '\x1f';
    key += std::to_string(piece.pixelSize * 4 + piece.style);
    auto it = m_textures.find(key);
    if (it != m_textures.end()) {
        it->second.lastUsed = m_frame;
        return it->second.texture;
    }
    Entry e;
    e.lastUsed = m_frame;
    bool blank = piece.text.find_first_not_of(' ') == std::string::npos;
    if (TTF_Font* f = blank ? nullptr : m_fonts.get(piece.pixelSize, piece.style)) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, piece.text.c_str(), SDL_Color{255, 255, 255, 255})) {
            e.texture = SDL_CreateTextureFromSurface(renderer, s);
            if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            SDL_FreeSurface(s);
        }
    }
    m_textures.emplace(std::move(key), e);
    return e.texture;
}

}  // namespace engine
