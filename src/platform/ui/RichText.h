// Markup of interface texts: <b>...</b> and <color=#rrggbb[aa]>...</color>, nestable.
#pragma once

#include <string_view>
#include <vector>

#include "platform/render/Painter.h"

namespace hd {

// Anything that is not a well-formed known tag stays literal text, and so does a closing
// tag with nothing open to close; tags left open run to the end. Adjacent runs of the same
// look are merged and empty runs dropped.
std::vector<TextRun> ParseRichText(std::string_view markup);

}  // namespace hd
