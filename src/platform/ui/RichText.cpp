// A single left-to-right scan with a stack of open tags; a closing tag closes the innermost
// open tag of its kind, so slightly misnested markup still reads sensibly.
#include "platform/ui/RichText.h"

#include <optional>
#include <string>

namespace hd {
namespace {

struct OpenTag {
    bool Bold = false;  // otherwise a colour
    Color Colour;
};

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// "rrggbb" or "rrggbbaa".
std::optional<Color> ParseHexColour(std::string_view hex) {
    // Both accepted lengths are even, so reading `hex[i + 1]` below stays in range.
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha keeps this 1 when only six digits are given.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (!hi || !lo) return std::nullopt;
        channels[i / 2] = static_cast<float>(*hi * 16 + *lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

class Parser {
public:
    std::vector<TextRun> Parse(std::string_view s) {
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t close = s[i] == '<' ? s.find('>', i) : std::string_view::npos;
            // When the tag is refused, only the `<` is output and scanning resumes right after it.
            // In `a < <b>x` the first `<` pairs with the only `>` and fails as a tag, yet `<b>` is
            // still found afterwards.
            if (close != std::string_view::npos && ApplyTag(s.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
            Append(s[i]);
            ++i;
        }
        // Empties the member, so a parser serves one call; tags still open simply apply to the end
        // of the text.
        return std::move(runs_);
    }

private:
    bool ApplyTag(std::string_view tag) {
        if (tag == "b") {
            open_.push_back({true, {}});
            return true;
        }
        if (tag == "/b") return Close(true);
        if (tag == "/color") return Close(false);
        constexpr std::string_view prefix = "color=#";
        if (!tag.starts_with(prefix)) return false;
        std::optional<Color> colour = ParseHexColour(tag.substr(prefix.size()));
        if (colour) open_.push_back({false, *colour});
        // A malformed colour opens nothing and returns false, so the tag shows up as ordinary
        // text.
        return colour.has_value();
    }

    bool Close(bool bold) {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            if (it->Bold == bold) {
                // A reverse iterator's `base()` points one element past it, so stepping on once
                // first gives the forward iterator of this very tag.
                open_.erase(std::next(it).base());
                return true;
            }
        }
        // A closing tag with nothing to close is left in the text.
        return false;
    }

    TextRun Look() const {
        TextRun look;
        // Runs from outermost to innermost, so the last colour wins and closing it brings back the
        // one around it.
        for (const OpenTag& t : open_) {
            if (t.Bold) {
                look.Bold = true;
            } else {
                look.Colour = t.Colour;
            }
        }
        return look;
    }

    void Append(char c) {
        TextRun look = Look();
        // A run starts only when a character arrives with a different look, so empty tag pairs
        // leave no empty run and `a<b></b>c` stays a single run.
        if (runs_.empty() || runs_.back().Bold != look.Bold || runs_.back().Colour != look.Colour) {
            runs_.push_back(std::move(look));
        }
        runs_.back().Text += c;
    }

    std::vector<OpenTag> open_;
    std::vector<TextRun> runs_;
};

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view markup) { return Parser{}.Parse(markup); }

}  // namespace hd
