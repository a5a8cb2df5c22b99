// The shop's cards keep their one-line descriptions inside them with a margin, at every screen
// shape: each line is drawn in a headless window of that shape and its drawn width measured.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/DrawRecord.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "run/AbilityKinds.h"
#include "support/TestWorld.h"

namespace hd {
namespace {

// Canvas units that every description leaves clear on each side of its card.
constexpr float LeastMargin = 16;

struct Shape {
    const char* Name;
    int Width, Height;
};

class ShopCaptionsTest : public ::testing::TestWithParam<Shape> {
protected:
    static const RenderOptions* Window(const Shape& shape) {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        static RenderOptions options;
        options = {.Headless = true, .Width = shape.Width, .Height = shape.Height};
        return &options;
    }

    // The width drawn for the description under `card`, in canvas units; -1 when none is drawn.
    float DrawnWidth(const std::vector<DrawRecord>& frame, const SceneObject& card) {
        const SceneObject* line = card.Child("Description");
        if (!line) return -1;
        Rect box = line->Get<RectTransform>()->WorldRect();
        float screenHeight = t.game->device.Shape().Size.y;
        Vec2 centre{box.x + box.w / 2, screenHeight - (box.y + box.h / 2)};  // y down, as drawn
        for (const DrawRecord& r : frame) {
            if (r.What != DrawRecord::Kind::Copy || !r.Texture) continue;
            if (std::abs(r.Dst.x + r.Dst.w / 2 - centre.x) < 2 && std::abs(r.Dst.y + r.Dst.h / 2 - centre.y) < 3)
                return r.Dst.w;
        }
        return -1;
    }

    void ExpectInside(const std::vector<DrawRecord>& frame, const std::string& path) {
        SceneObject* card = t.world.Find(path);
        ASSERT_NE(card, nullptr) << path;
        float cardWidth = card->Get<RectTransform>()->WorldRect().w;
        float drawn = DrawnWidth(frame, *card);
        const std::string& text = card->Child("Description")->Get<Text>()->Value();
        EXPECT_GT(drawn, 0) << path << " draws no description";
        EXPECT_LE(drawn, cardWidth - 2 * LeastMargin) << GetParam().Name << ": \"" << text << "\" on a card " << cardWidth
                                                      << " wide";
    }

    TestWorld t{1, TestWorld::Provider::Fake, Window(GetParam())};
};

TEST_P(ShopCaptionsTest, EveryDescriptionKeepsAMarginInsideItsCard) {
    ASSERT_FALSE(t.game->PixelsFailed()) << SDL_GetError();
    t.StartMenu();
    t.Press("Canvas/Main/Shop");
    t.Press("Canvas/Shop/ShopButtons/Abilities");
    t.Frames(1);
    const std::string abilities = "Canvas/Shop/ShopAbilities/Ability ";
    // Each ability's upgrades share one row, so they are shown one ability at a time.
    for (int a = 0; a < AbilityKind::Count; ++a) {
        for (int b = 0; b < AbilityKind::Count; ++b) {
            t.world.Find(abilities + std::to_string(b) + "/Upgrades")->SetActive(a == b);
        }
        std::vector<DrawRecord> frame;
        t.game->device.Capture(&frame);
        t.Frames(1);
        t.game->device.Capture(nullptr);
        ExpectInside(frame, abilities + std::to_string(a));
        for (int n = 0; n < UpgradeSlot::PerKind; ++n) {
            int slot = UpgradeSlot::First(a) + n;
            ExpectInside(frame, abilities + std::to_string(a) + "/Upgrades/Upgrade " + std::to_string(slot));
        }
    }
}

// 4:3 tablet, 16:9, a 19.5:9 phone and 21:9: the text is rasterised at each one's own scale.
INSTANTIATE_TEST_SUITE_P(Shapes, ShopCaptionsTest,
                         ::testing::Values(Shape{"4:3", 1024, 768}, Shape{"16:9", 1280, 720}, Shape{"19.5:9", 1280, 590},
                                           Shape{"21:9", 1260, 540}, Shape{"phone 19.5:9", 2340, 1080}),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             for (char& c : name) {
                                 if (c == ':' || c == '.' || c == ' ') c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace hd
