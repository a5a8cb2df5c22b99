// What the services screens read from a provider: the catalogue, the board and what the player
// holds of them, as the provider last fetched it, so that drawing a frame never waits for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hd {

struct AchievementInfo {
    std::string Id, Title, Description;
};

struct BoardInfo {
    std::string Id, Title;
};

struct AchievementState {
    std::string Id, Title, Description;
    bool Unlocked = false;
};

enum class Screen { Achievements, Leaderboards, Devices };

// What came of the last code entered on this device.
enum class LinkResult { None, Pending, Linked, Refused };

// Player 0: a board of one player, whose rows name nobody.
struct BoardPlace {
    int64_t Player = 0;
    int64_t Score = 0;
    int64_t Rank = 0;
};

struct BoardView {
    std::vector<BoardPlace> Top;  // best first
    std::optional<BoardPlace> Mine;
};

class ServicesScreens {
public:
    virtual ~ServicesScreens() = default;
    virtual bool IsSignedIn() const = 0;
    virtual std::vector<AchievementState> Achievements() const = 0;
    // The first board of the catalogue, at most `limit` rows.
    virtual BoardView Board(int limit) const = 0;
    // Counts the readings of the screens' data, so that a screen can tell it changed.
    virtual uint64_t ShownReadings() const = 0;
    virtual std::optional<Screen> RequestedScreen() const = 0;
    virtual void ClearRequestedScreen() = 0;

    // Linking another device to this player: false where the provider's account needs none.
    virtual bool CanLink() const = 0;
    // Asks for a code to enter on the other device; the screen shows it once it came.
    virtual void RequestLinkCode() = 0;
    virtual std::string LinkCode() const = 0;
    // This device becomes the player of `code`, from its next sign-in, which reconciles the two.
    virtual void Link(const std::string& code) = 0;
    virtual LinkResult LastLink() const = 0;
};

}  // namespace hd
