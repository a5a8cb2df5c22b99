// Starts the menu music when the menu scene opens.
#pragma once

#include "platform/scene/Ref.h"

namespace hd {

class MusicStarter : public ComponentBase<MusicStarter> {
public:
    void BeforeFirstFrame() override;
};

}  // namespace hd
