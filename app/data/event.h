#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace wexa {

namespace detail {
struct EventSlot {
    virtual ~EventSlot() = default;
    bool live = true;
};
} // namespace detail

// Keeps one handler on an event: the handler goes when the subscription is reset or destroyed
// (also after the event itself has gone). Movable, not copyable.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<detail::EventSlot> slot) : slot_(std::move(slot)) {}
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    Subscription(Subscription &&other) noexcept : slot_(std::move(other.slot_)) {}
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            reset();
            slot_ = std::move(other.slot_);
        }
        return *this;
    }
    ~Subscription() { reset(); }

    void reset()
    {
        if (const auto s = slot_.lock())
            s->live = false;
        slot_.reset();
    }
    bool isActive() const
    {
        const auto s = slot_.lock();
        return s && s->live;
    }

private:
    std::weak_ptr<detail::EventSlot> slot_;
};

// The one way the data layer tells others what happens: a list of handlers called in the order
// they were added, on the caller's thread. Every listener adds its own handler, so none replaces
// another's. A handler of a "before" event may throw (wexa::Abort, wexa::Error) to stop the
// operation: the handlers after it do not run and the exception reaches whoever acted.
// Handlers added while the event runs wait for its next time; removed ones no longer run.
template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    // A handler for as long as the event lives (a screen's own, on the dataset it owns).
    void add(Handler handler) { (void)insert(std::move(handler)); }
    // A handler for as long as the returned subscription lives.
    [[nodiscard]] Subscription subscribe(Handler handler) { return Subscription(insert(std::move(handler))); }

    bool isEmpty() const
    {
        for (const auto &s : slots_)
            if (s->live)
                return false;
        return true;
    }
    explicit operator bool() const { return !isEmpty(); }

    void operator()(Args... args) const
    {
        if (slots_.empty())
            return;
        struct Running {
            const Event *e;
            explicit Running(const Event *ev) : e(ev) { ++e->running_; }
            ~Running()
            {
                if (--e->running_ == 0)
                    e->purge();
            }
        } running(this);
        // By index: a handler may add another one meanwhile.
        const size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i) {
            const std::shared_ptr<Slot> s = slots_[i];
            if (s->live)
                s->handler(args...);
        }
    }

    // The live handlers, to run the same ones on another dataset (a stream of the same query).
    std::vector<Handler> handlers() const
    {
        std::vector<Handler> out;
        for (const auto &s : slots_)
            if (s->live)
                out.push_back(s->handler);
        return out;
    }

private:
    struct Slot : detail::EventSlot {
        Handler handler;
    };

    std::weak_ptr<detail::EventSlot> insert(Handler handler)
    {
        purge();
        if (!handler)
            return {};
        auto s = std::make_shared<Slot>();
        s->handler = std::move(handler);
        slots_.push_back(s);
        return s;
    }

    void purge() const
    {
        if (running_ > 0)
            return;
        std::erase_if(slots_, [](const std::shared_ptr<Slot> &s) { return !s->live; });
    }

    mutable std::vector<std::shared_ptr<Slot>> slots_;
    mutable int running_ = 0;
};

} // namespace wexa
