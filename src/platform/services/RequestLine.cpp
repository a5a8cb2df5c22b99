#include "platform/services/RequestLine.h"

#include <utility>

namespace hd {

void RequestLine::Run(Request request) {
    waiting_.push_back(std::move(request));
    StartWaiting();
}

// A loop, not a recursion, through requests that finish inside their start.
void RequestLine::StartWaiting() {
    if (starting_) return;
    starting_ = true;
    while (!busy_ && !waiting_.empty()) {
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        request([line = shared_from_this()] {
            line->busy_ = false;
            line->StartWaiting();
        });
    }
    starting_ = false;
}

}  // namespace hd
