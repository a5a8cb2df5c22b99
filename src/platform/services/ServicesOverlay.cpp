// While open the overlay takes all input: the back key closes it and reaches nothing behind it.
#include "platform/services/ServicesOverlay.h"

#include <algorithm>

#include "platform/trace/Trace.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"

namespace hd {
namespace {
// Draws each screen as a tree of scene objects under one root and replaces the whole tree instead
// of updating it. RouteInput decides once per call: a screen the provider was asked for comes
// first, then one a button left in next_, then the back key, and last a rebuild when sign-in or
// the count of readings differs from what Build noted. Build takes the input capture; Close only
// flags its release, which the next BeforeInput carries out.
constexpr int OverlaySortOrder = 1000;
constexpr int ShownScores = 10;
// Opaque, as a system screen is: the menu or the run behind it must not show through as ghost text.
constexpr Color BackdropColour{0.04f, 0.045f, 0.06f, 1};
constexpr Color PanelColour{0.07f, 0.08f, 0.1f, 1};
constexpr std::size_t LinkCodeDigits = 6;
constexpr int KeypadColumns = 3;
constexpr float KeyStepX = 180, KeyStepY = 125;
// Below the panel's last row, and under the keypad's.
constexpr float ButtonRowY = -420;

const char* TitleOf(Screen screen) {
    switch (screen) {
        case Screen::Achievements: return "<b>Achievements</b>";
        case Screen::Leaderboards: return "<b>Survival Times</b>";
        case Screen::Devices: return "<b>Your Devices</b>";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler that
    // checks switches can point out a new Screen that has no title yet.
    return "";
}

const char* LinkMessage(LinkResult result) {
    switch (result) {
        case LinkResult::None: return "";
        case LinkResult::Pending: return "Linking...";
        case LinkResult::Linked: return "Linked! Your progress joins at the next sign-in.";
        case LinkResult::Refused: return "That code was not accepted: ask for a new one.";
    }
    return "";
}
}  // namespace

void ServicesOverlay::BeforeInput() {
    if (releaseCapture_) {
        world_.GetInput().SetCaptured(false);
        releaseCapture_ = false;
    }
    // Close resets shown_ together with root_, so a set shown_ beside an empty root_ means the
    // tree went away without Close.
    if (!root_ && shown_) {
        // The scene under it was left; nothing of the overlay remains.
        shown_.reset();
        world_.GetInput().SetCaptured(false);
    }
}

void ServicesOverlay::RouteInput() {
    // Comes before the test of root_, since a request is what opens a closed overlay. It is
    // cleared before the build, so that it is answered once.
    if (std::optional<Screen> requested = services_.RequestedScreen()) {
        services_.ClearRequestedScreen();
        Build(*requested);
        return;
    }
    // Build destroys the tree that holds the pressed button, so the change of screen is made here
    // and not in the button's callback.
    if (next_) {
        Screen screen = *next_;
        next_.reset();
        Build(screen);
        return;
    }
    // Past this line shown_ holds a value, because Build sets it along with root_; the rebuild
    // below relies on that.
    if (!root_) return;
    if (world_.GetInput().RawKeyDown(Key::Back)) {
        Close();
        return;
    }
    // A sign-in started with the request may complete while the screen shows, and so may a reading.
    if (builtSignedIn_ != services_.IsSignedIn() || builtReadings_ != services_.ShownReadings()) Build(*shown_);
}

// Drops next_ as well, or a screen chosen just before closing would open the overlay again.
void ServicesOverlay::Close() {
    if (root_) world_.Destroy(*root_);
    root_ = nullptr;
    shown_.reset();
    next_.reset();
    releaseCapture_ = true;
}

// entered_ lives outside the tree, so digits already typed survive a rebuild brought on by a new
// reading or a sign-in.
void ServicesOverlay::Build(Screen screen) {
    if (root_) world_.Destroy(*root_);
    shown_ = screen;
    // Both are noted before any data is read for drawing. A reading that lands during the build
    // then differs at the next check and brings another build; noted afterwards, it would be
    // missed.
    builtSignedIn_ = services_.IsSignedIn();
    builtReadings_ = services_.ShownReadings();
    world_.GetInput().SetCaptured(true);
    // A build that follows Close before the next BeforeInput cancels the pending release, or the
    // new screen would lose its capture.
    releaseCapture_ = false;

    SceneObject& root = world_.Create("Services");
    root.Add<Canvas>().SortOrder = OverlaySortOrder;
    root_ = Ref<SceneObject>(root);
    AddImage(FullWidget(world_, root, "Backdrop"), "", false, BackdropColour);
    SceneObject& panel = Widget(world_, root, "Panel", {0.5f, 0.5f}, {0, 0}, {1180, 900});
    AddImage(panel, "", false, PanelColour);
    SceneObject& title = Widget(world_, panel, "Title", {0.5f, 1}, {0, -70}, {1000, 90});
    AddText(title, TitleOf(screen), 64, Palette::Cream);
    // Tested before the sign-in, because the keypad must also work on a device that is signed out.
    if (screen == Screen::Devices) {
        BuildDevices(panel);
    } else if (!builtSignedIn_) {
        SceneObject& note = Widget(world_, panel, "Signed Out", {0.5f, 0.5f}, {0, 20}, {1000, 200});
        AddText(note, "You are not signed in to the game services.", 46, Palette::Cream);
    } else if (screen == Screen::Achievements) {
        BuildAchievements(panel);
    } else {
        BuildLeaderboard(panel);
    }
    AddButton(world_, root, "Close", "Close", {0.5f, 0.5f}, {0, ButtonRowY}, {360, LeastTouchHeight},
              [this] { Close(); });
    // The two buttons stand 420 apart and are 360 wide, which leaves 60 between them.
    if (services_.CanLink() && screen != Screen::Devices) {
        AddButton(world_, root, "Devices", "Devices", {0.5f, 0.5f}, {-420, ButtonRowY}, {360, LeastTouchHeight},
                  [this] {
                      // Coming from another screen starts with an empty code. PressKey asks for
                      // the same screen without this, to keep what was typed.
                      entered_.clear();
                      next_ = Screen::Devices;
                  });
    }
    world_.FlushCreated();
}

void ServicesOverlay::BuildAchievements(SceneObject& panel) {
    float y = -170;
    for (const AchievementState& a : services_.Achievements()) {
        SceneObject& row = Widget(world_, panel, a.Id, {0.5f, 1}, {0, y}, {1080, 60});
        std::string mark = a.Unlocked ? "<color=#7ee06aff><b>Unlocked</b></color>" : "<color=#9a9a9aff>Locked</color>";
        std::string line = "<b>" + a.Title + "</b>  " + a.Description;
        AddText(row, line, 32, a.Unlocked ? Palette::Cream : Color{0.75f, 0.75f, 0.75f, 1}, TextAlign::Left);
        SceneObject& state = Widget(world_, row, "State", {1, 0.5f}, {0, 0}, {220, 60}, {1, 0.5f});
        AddText(state, mark, 32, Palette::Cream, TextAlign::Right);
        // Rows are 60 high and 62 apart: -170, -232, -294 and so on.
        y -= 62;
    }
}

// A code for another device when signed in, and a keypad for the code another device shows.
void ServicesOverlay::BuildDevices(SceneObject& panel) {
    // A code already held is shown; without one, a signed-in player gets the button for it, and a
    // signed-out one just the keypad.
    std::string code = services_.LinkCode();
    if (!code.empty()) {
        SceneObject& shown = Widget(world_, panel, "Code", {0.5f, 1}, {0, -160}, {1080, 90});
        AddText(shown, "On your other device, enter <b>" + code + "</b> within five minutes.", 40, Palette::Gold);
    } else if (builtSignedIn_) {
        // The press only asks for a code. A later Build reads LinkCode again and draws it.
        AddButton(world_, panel, "Show Code", "Show Code", {0.5f, 1}, {0, -160}, {480, LeastTouchHeight},
                  [this] { services_.RequestLinkCode(); });
    }
    // Pads to six places: "12" shows as "12____". PressKey keeps entered_ within LinkCodeDigits; a
    // longer one would wrap this unsigned subtraction around to a huge count.
    std::string digits = entered_ + std::string(LinkCodeDigits - entered_.size(), '_');
    SceneObject& entered = Widget(world_, panel, "Entered", {0.5f, 1}, {0, -265}, {1080, 70});
    AddText(entered, "Code from your other device:  <b>" + digits + "</b>", 40, Palette::Cream);

    // The labels are also what PressKey receives, so "Del" and "Link" must be spelled the same
    // there.
    const std::vector<std::string> keys = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "Del", "0", "Link"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        // Columns fall at -380, -200 and -20, rows at -370, -495, -620 and -745. "Link", at index
        // 11, is column 2 of row 3: (-20, -745).
        float x = (static_cast<float>(i % KeypadColumns) - 1) * KeyStepX - 200;
        float y = -370 - static_cast<float>(i / KeypadColumns) * KeyStepY;
        std::string name = key == "Link" ? key : "Key " + key;
        // The callback copies the label, since `keys` is gone when the button is pressed.
        AddButton(world_, panel, name, key, {0.5f, 1}, {x, y}, {160, LeastTouchHeight}, [this, key] { PressKey(key); });
    }
    SceneObject& result = Widget(world_, panel, "Link Result", {0.5f, 1}, {330, -500}, {460, 200});
    AddText(result, LinkMessage(services_.LastLink()), 36, Palette::Cream);
}

// A digit past the sixth is ignored. Whichever key it was, the screen is built anew at the next
// RouteInput, which shows the digits and the last link result.
void ServicesOverlay::PressKey(const std::string& key) {
    if (key == "Link") {
        services_.Link(entered_);
        entered_.clear();
    } else if (key == "Del") {
        if (!entered_.empty()) entered_.pop_back();
    } else if (entered_.size() < LinkCodeDigits) {
        entered_ += key;
    }
    next_ = Screen::Devices;
}

// Tests and tools read the board as shown without reading pixels.
void ServicesOverlay::EmitBoard(const BoardView& board) {
    TraceFields scores = TraceFields::array();
    for (const BoardPlace& place : board.Top) scores.push_back(place.Score);
    TraceFields rank = board.Mine ? TraceFields(board.Mine->Rank) : TraceFields();
    Trace::Emit("board", {{"scores", std::move(scores)}, {"rank", std::move(rank)}});
}

void ServicesOverlay::AddBoardRow(SceneObject& panel, const std::string& name, const BoardPlace& place, bool mine,
                                  float y) {
    SceneObject& row = Widget(world_, panel, name, {0.5f, 1}, {0, y}, {800, 56});
    std::string who = place.Player > 0 ? "Player " + std::to_string(place.Player) + "   " : "";
    // Score counts tenths of a second: 1234 is formatted from 123.4.
    std::string line = std::to_string(place.Rank) + ".   " + who +
                       FormatN1(static_cast<double>(place.Score) / 10.0) + " s";
    if (mine) line = "<b>" + line + "   (your best)</b>";
    AddText(row, line, 38, mine ? Palette::Gold : Palette::Cream, TextAlign::Left);
}

// A player below the rows shown takes the last row, with their own rank.
void ServicesOverlay::BuildLeaderboard(SceneObject& panel) {
    BoardView board = services_.Board(ShownScores);
    // Emitted before a row is dropped below, and for an empty board too.
    EmitBoard(board);
    if (board.Top.empty()) {
        SceneObject& none = Widget(world_, panel, "Empty", {0.5f, 0.5f}, {0, 20}, {1000, 100});
        AddText(none, "No times yet: play a run!", 46, Palette::Cream);
        return;
    }
    // Rows carry no mark of their own, so the player's is found by player and score together.
    auto isMine = [&](const BoardPlace& p) {
        return board.Mine && p.Player == board.Mine->Player && p.Score == board.Mine->Score;
    };
    bool mineShown = std::ranges::any_of(board.Top, isMine);
    // Keeps the total at ten. With ten rows and a player ranked 37th, nine stay and the player's
    // row follows at -692; a shorter board loses none.
    if (board.Mine && !mineShown && board.Top.size() >= static_cast<std::size_t>(ShownScores)) board.Top.pop_back();
    float y = -170;
    bool marked = false;
    for (std::size_t i = 0; i < board.Top.size(); ++i) {
        // On a board of one player, equal scores all match; only the uppermost is marked as the
        // best.
        bool mine = !marked && isMine(board.Top[i]);
        marked |= mine;
        AddBoardRow(panel, "Rank " + std::to_string(i + 1), board.Top[i], mine, y);
        y -= 58;
    }
    if (board.Mine && !marked) AddBoardRow(panel, "Your Rank", *board.Mine, true, y);
}

}  // namespace hd
