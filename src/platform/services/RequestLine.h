// The provider's requests one after another in call order, each started when the one before has
// finished: a sign-in goes before what needs its token, and a commit never overtakes another.
#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace hd {

class RequestLine : public std::enable_shared_from_this<RequestLine> {
public:
    // Calls `finished` once, inside the call or later.
    using Request = std::function<void(std::function<void()> finished)>;

    void Run(Request request);

private:
    void StartWaiting();

    std::deque<Request> waiting_;
    bool busy_ = false;
    bool starting_ = false;
};

}  // namespace hd
