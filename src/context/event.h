// A multicast event: subscribers are called in the order they were added.
//
// Contract: a raise with no subscriber does nothing. A subscriber added during a raise is not
// called by that raise (it is called from the next one on); a subscriber removed during a raise
// is not called afterwards, not even by the raise under way. A raise from inside a handler runs
// at once, nested (events are calls, not a queue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qd {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    Token Add(Handler h) {
        const Token t = next_++;
        handlers_.push_back({t, std::move(h)});
        return t;
    }
    void Remove(Token t) {
        for (auto& e : handlers_)
            if (e.token == t) e.handler = nullptr;
        if (depth_ == 0) Compact();
    }
    Event& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }

    void Raise(Args... args) {
        if (handlers_.empty()) return;
        ++depth_;
        const size_t n = handlers_.size();
        for (size_t i = 0; i < n; ++i) {
            // Copy: the handler may remove itself (nulling the stored one) while it runs.
            if (auto h = handlers_[i].handler) h(args...);
        }
        if (--depth_ == 0) Compact();
    }
    void operator()(Args... args) { Raise(std::forward<Args>(args)...); }

    size_t SubscriberCount() const {
        size_t n = 0;
        for (auto& e : handlers_)
            if (e.handler) ++n;
        return n;
    }
    bool HasSubscribers() const { return SubscriberCount() > 0; }
    void Clear() {
        for (auto& e : handlers_) e.handler = nullptr;
        if (depth_ == 0) Compact();
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    void Compact() {
        std::erase_if(handlers_, [](const Entry& e) { return !e.handler; });
    }
    std::vector<Entry> handlers_;
    Token next_ = 1;
    int depth_ = 0;
};

}  // namespace qd
