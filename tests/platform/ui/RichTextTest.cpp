// Markup parsing: nesting, alpha colours, and everything malformed left as literal text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/RichText.h"

namespace hd {
namespace {

// Feeds a table of markup strings to ParseRichText and compares each returned list of runs with
// one built by hand. Plain, Bold and Coloured build the expected runs, so a row reads as the looks
// its markup should give. The rows share no state and can be added or moved freely.
constexpr Color Red{1, 0, 0, 1};
constexpr Color Blue{0, 0, 1, 1};
// The alpha digits 80 are hexadecimal for 128, so the expected alpha is 128 / 255, about 0.502,
// and not 0.5.
const Color HalfGreen{0, 1, 0, 128 / 255.0f};

// Text outside any colour tag carries no colour at all, which differs from carrying a default one.
TextRun Plain(std::string s) { return {std::move(s), false, std::nullopt}; }
TextRun Bold(std::string s, std::optional<Color> c = std::nullopt) { return {std::move(s), true, c}; }
TextRun Coloured(std::string s, Color c) { return {std::move(s), false, c}; }

TEST(RichTextTest, ParsesTagsAndLeavesEverythingElseLiteral) {
    struct Case {
        const char* markup;
        std::vector<TextRun> expected;
    };
    // A closing tag ends its own kind only: in the misnested row </b> drops bold while red stays
    // on for y.
    const Case cases[] = {
        {"", {}},
        {"plain\ntext", {Plain("plain\ntext")}},
        {"a<b>b</b>c", {Plain("a"), Bold("b"), Plain("c")}},
        {"<color=#FF0000>red</color> <color=#0000ff>blue</color>",
         {Coloured("red", Red), Plain(" "), Coloured("blue", Blue)}},
        {"<color=#00Ff0080>faint", {Coloured("faint", HalfGreen)}},  // alpha, mixed case, left open
        {"<b>x<color=#0000ff>y</color>z</b>", {Bold("x"), Bold("y", Blue), Bold("z")}},
        {"<color=#ff0000>r<color=#0000ff>b</color>r</color>",
         {Coloured("r", Red), Coloured("b", Blue), Coloured("r", Red)}},
        {"<b><color=#ff0000>x</b>y</color>", {Bold("x", Red), Coloured("y", Red)}},  // misnested
        {"<b></b><b>x</b><b>y", {Bold("xy")}},  // empty runs vanish, equal looks merge
        {"<i>x</i>", {Plain("<i>x</i>")}},
        {"<B>x", {Plain("<B>x")}},
        {"</b>x</color>", {Plain("</b>x</color>")}},
        {"<color=#12345>x<color=#gg0000>y<color=#ff0000ff00>",
         {Plain("<color=#12345>x<color=#gg0000>y<color=#ff0000ff00>")}},
        {"<color=ff0000>x<color=#ff0000 >y", {Plain("<color=ff0000>x<color=#ff0000 >y")}},
        {"1 < 2 <b", {Plain("1 < 2 <b")}},
        {"<<b>x>", {Plain("<"), Bold("x>")}},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the printed markup tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.markup), c.expected) << c.markup;
}

}  // namespace
}  // namespace hd
