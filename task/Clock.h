#pragma once
// The clocks of the paced task. Every time inside the task is a count of nanoseconds on one
// monotonic clock, which the caller injects: the program passes SteadyClock, a test a clock it
// moves by hand, so that a whole session runs in no time and every schedule is exact.

#include <chrono>
#include <cstdint>

namespace sequora::task {

using Nanoseconds = std::int64_t;

inline constexpr Nanoseconds kNanosecondsPerMillisecond = 1'000'000;

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds since an arbitrary origin; never goes back.
    virtual Nanoseconds now() const = 0;
};

// std::chrono::steady_clock: monotonic and unaffected by changes of the wall clock.
class SteadyClock final : public Clock {
public:
    Nanoseconds now() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// A clock that stands still until a test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Nanoseconds start = 0) : m_now(start) {}
    Nanoseconds now() const override { return m_now; }
    void set(Nanoseconds at) { m_now = at; }
    void advanceMs(double ms) {
        m_now += static_cast<Nanoseconds>(ms * kNanosecondsPerMillisecond);
    }

private:
    Nanoseconds m_now;
};

// Maps the timestamps that input events carry (milliseconds on the window system's own clock,
// whose origin is unknown: the X server's start, the toolkit's start) onto the task's clock.
//
// An event is delivered some time after its timestamp, never before. So for each event
// `deliveredAt - timestamp` is the origins' offset plus that event's delay, and the smallest
// value seen so far is the best estimate of the offset: the mapped time of an event is its
// timestamp plus that smallest value. One event delivered promptly fixes the offset for all the
// late ones. A timestamp of 0 (events made by a program that sets none) maps to the delivery
// time. A mapped time in the future, or more than `kRebase` before its delivery, means the
// window system's clock has a new origin (a wrap of its 32-bit milliseconds, another screen):
// the offset is then taken afresh from this event.
class EventClock {
public:
    static constexpr Nanoseconds kRebase = 2000 * kNanosecondsPerMillisecond;

    Nanoseconds map(std::uint64_t timestampMs, Nanoseconds deliveredAt) {
        if (timestampMs == 0) return deliveredAt;
        const Nanoseconds stamp =
            static_cast<Nanoseconds>(timestampMs) * kNanosecondsPerMillisecond;
        const Nanoseconds offset = deliveredAt - stamp;
        if (!m_known || offset < m_offset || offset - m_offset > kRebase) {
            m_offset = offset;
            m_known = true;
        }
        return stamp + m_offset;
    }

private:
    Nanoseconds m_offset = 0;
    bool m_known = false;
};

}  // namespace sequora::task
