// The game's fonts are cut to the glyphs it can draw (tools/cut_fonts.py): every character of its
// texts is there, and draws, measures and kerns as in the whole font it was cut from.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace hd {
namespace {

namespace fs = std::filesystem;

constexpr int PixelSize = 48;  // px, a large label's
// The same file name is looked up in both folders, so one test parameter names a cut font and the
// whole font it is compared with.
const fs::path Cut = fs::path(HD_ASSET_DIR) / "fonts";
const fs::path Whole = fs::path(HD_ASSET_DIR) / ".." / "tools" / "fonts";

// Printable ASCII, and any other character in the game's sources (decoded from UTF-8).
std::set<Uint32> DrawnCharacters() {
    std::set<Uint32> found;
    for (Uint32 c = ' '; c <= '~'; ++c) found.insert(c);
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(fs::path(HD_ASSET_DIR) / ".." / "src")) {
        std::string ext = file.path().extension().string();
        // Source files are read whole, comments included, so a character that stands only in a
        // comment must be in the cut fonts too.
        if (!file.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(file.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto lead = static_cast<unsigned char>(text[i]);
            // Skips ASCII, which is in the set already, and continuation bytes, which were decoded
            // along with their lead byte since `i` moves on by just one.
            if (lead < 0xC0) continue;
            int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
            // The mask strips the length bits from the lead byte, then each further byte adds six
            // bits. For C3 97, `extra` is 1, C3 & 1F gives 3, and 3 << 6 | 17 gives D7, the
            // multiplication sign.
            Uint32 code = lead & (0x3F >> extra);
            // The check against the text's size keeps a sequence cut off at the end of the file
            // from reading past it.
            for (int k = 1; k <= extra && i + k < text.size(); ++k) code = code << 6 | (text[i + k] & 0x3F);
            found.insert(code);
        }
    }
    return found;
}

struct Fonts {
    TTF_Font* CutFont = nullptr;
    TTF_Font* WholeFont = nullptr;
};

// The parameter is a font's file name. Both versions are opened at one pixel size, as metrics,
// kerning and pixels compare only at equal sizes.
class FontCutTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0);
        fonts.CutFont = TTF_OpenFont((Cut / GetParam()).string().c_str(), PixelSize);
        fonts.WholeFont = TTF_OpenFont((Whole / GetParam()).string().c_str(), PixelSize);
        ASSERT_NE(fonts.CutFont, nullptr) << TTF_GetError();
        ASSERT_NE(fonts.WholeFont, nullptr) << TTF_GetError();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so either font may be
        // null here. Fonts must be closed before TTF_Quit shuts the library down.
        if (fonts.CutFont) TTF_CloseFont(fonts.CutFont);
        if (fonts.WholeFont) TTF_CloseFont(fonts.WholeFont);
        TTF_Quit();
    }
    Fonts fonts;
};

TEST_P(FontCutTest, EveryDrawnCharacterIsThereWithItsMetricsAndKerning) {
    std::set<Uint32> drawn = DrawnCharacters();
    EXPECT_EQ(TTF_FontHeight(fonts.CutFont), TTF_FontHeight(fonts.WholeFont));
    EXPECT_EQ(TTF_FontLineSkip(fonts.CutFont), TTF_FontLineSkip(fonts.WholeFont));
    for (Uint32 c : drawn) {
        SCOPED_TRACE("U+" + std::to_string(c));
        ASSERT_TRUE(TTF_GlyphIsProvided32(fonts.CutFont, c));
        // Filled in SDL_ttf's order: min x, max x, min y, max y and advance.
        int cut[5], whole[5];
        ASSERT_EQ(TTF_GlyphMetrics32(fonts.CutFont, c, &cut[0], &cut[1], &cut[2], &cut[3], &cut[4]), 0);
        ASSERT_EQ(TTF_GlyphMetrics32(fonts.WholeFont, c, &whole[0], &whole[1], &whole[2], &whole[3], &whole[4]), 0);
        EXPECT_EQ(std::memcmp(cut, whole, sizeof cut), 0);
        // Kerning depends on the order of the pair, so every character is tried before every other
        // and itself: the 95 of ASCII alone make 9025 pairs.
        for (Uint32 next : drawn) {
            EXPECT_EQ(TTF_GetFontKerningSizeGlyphs32(fonts.CutFont, c, next),
                      TTF_GetFontKerningSizeGlyphs32(fonts.WholeFont, c, next));
        }
    }
}

TEST_P(FontCutTest, TextDrawsPixelForPixelAsInTheWholeFont) {
    std::string text;
    for (char c = ' '; c <= '~'; ++c) text += c;
    // The run above has each ASCII character beside its neighbours in code order only; this adds
    // other pairings of capitals, digits and punctuation.
    text += " 7KQM-4XHA-PZ3R (13.0) 22.2s";
    SDL_Surface* cut = TTF_RenderUTF8_Blended(fonts.CutFont, text.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* whole = TTF_RenderUTF8_Blended(fonts.WholeFont, text.c_str(), SDL_Color{255, 255, 255, 255});
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(whole, nullptr);
    // Size and pitch must agree before the pixels are compared, as memcmp reads pitch times height
    // bytes from both surfaces.
    ASSERT_EQ(cut->w, whole->w);
    ASSERT_EQ(cut->h, whole->h);
    ASSERT_EQ(cut->pitch, whole->pitch);
    EXPECT_EQ(std::memcmp(cut->pixels, whole->pixels, static_cast<std::size_t>(cut->pitch * cut->h)), 0);
    SDL_FreeSurface(cut);
    SDL_FreeSurface(whole);
}

INSTANTIATE_TEST_SUITE_P(Weights, FontCutTest, ::testing::Values("Lato-Black.ttf", "Lato-Bold.ttf"));

}  // namespace
}  // namespace hd
