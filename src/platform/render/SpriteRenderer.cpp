// Registration keeps a vector in attach order; leaving leaves a hole that the next draw closes,
// so that destroying many objects in one frame costs one pass.
#include "platform/render/SpriteRenderer.h"

#include <algorithm>

namespace hd {
namespace {

struct Registry {
    std::vector<SpriteRenderer*> list;
    bool holes = false;
    uint64_t frame = 0;
};

Registry& Reg() {
    static Registry reg;
    return reg;
}

}  // namespace

SpriteRenderer::SpriteRenderer(const SpriteRenderer& other)
    : ComponentBase(other), Sprite(other.Sprite), TiledSize(other.TiledSize), Order(other.Order), Tint(other.Tint) {}

bool SpriteRenderer::IsVisible() const { return drawnFrame_ != 0 && drawnFrame_ == Reg().frame; }

void SpriteRenderer::Attached() {
    index_ = static_cast<int>(Reg().list.size());
    Reg().list.push_back(this);
}

void SpriteRenderer::Detached() {
    if (index_ < 0) return;
    Reg().list[index_] = nullptr;
    Reg().holes = true;
    index_ = -1;
}

const std::vector<SpriteRenderer*>& SpriteRenderer::Registered() {
    Registry& reg = Reg();
    if (reg.holes) {
        std::erase(reg.list, nullptr);
        for (std::size_t i = 0; i < reg.list.size(); ++i) reg.list[i]->index_ = static_cast<int>(i);
        reg.holes = false;
    }
    return reg.list;
}

void SpriteRenderer::BeginDrawnFrame() { ++Reg().frame; }

void SpriteRenderer::MarkDrawn() { drawnFrame_ = Reg().frame; }

}  // namespace hd
