// Coins spawn ahead, mostly outside the view: each one a few units beyond it gets a small marker
// at the screen's edge, on the line from the character to the coin, its tip turned towards the
// coin. A marker fades as its coin comes into view (and as it nears the reach), and never sits on
// the controls or the top bar: it slides along the edge out of their way. Where two would lie on
// each other, the nearer coin's stands for both.
#pragma once

#include <optional>
#include <vector>

#include "platform/scene/Ref.h"

namespace hd {

class Coin;
class Image;
class PlayerMovementNew;
class RectTransform;

class CoinMarkers : public ComponentBase<CoinMarkers> {
public:
    // How far beyond the view's edge a coin is marked, in world units.
    static constexpr float Reach = 4;
    // Over this many world units at either end of the reach a marker fades in or out.
    static constexpr float FadeUnits = 1;
    // The markers' centres keep this far inside the screen's edge, and their own half size plus
    // this gap away from a control, in canvas units.
    static constexpr float EdgeInset = 60;
    static constexpr float ClearGap = 12;

    struct Marker {
        Ref<SceneObject> Object;
        Ref<Image> Badge;  // turned so that its tip points at the coin
        Ref<Image> Look;   // the coin's own look
    };

    Ref<PlayerMovementNew> Run;
    // The nearest coins get them; any more go unmarked.
    std::vector<Marker> Markers;
    // What a marker never covers: the controls, and the top bar's widgets (the band from the
    // screen's top down to the lowest of them is kept clear across the whole width).
    std::vector<Ref<RectTransform>> Controls;
    std::vector<Ref<RectTransform>> TopBar;

    void FrameUpdate() override;

    // How far a point lies outside a rectangle (0 inside it).
    static float Beyond(Rect view, Vec2 p);
    // The point of `track`'s edge nearest to `p` that lies in none of `keepOut` (p itself when it
    // lies in none); false when the whole edge is kept out.
    static bool ClearSpot(Rect track, const std::vector<Rect>& keepOut, Vec2& p);

private:
    struct Marked {
        const Coin* What;
        float Beyond;
    };
    void HideFrom(std::size_t first);
    // Where the coin's marker goes, if anywhere.
    std::optional<Vec2> Spot(const Marked& coin, Rect track, const std::vector<Rect>& keepOut) const;
    void Show(Marker& marker, const Marked& coin, Vec2 at);
    // Half the larger side of a marker, in canvas units.
    float HalfSize() const;
    Rect Track() const;
    std::vector<Rect> KeepOut() const;
};

}  // namespace hd
