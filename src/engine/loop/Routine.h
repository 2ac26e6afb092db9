#pragma once
// Routine: a step sequence on C++20 coroutines, owned by a component and resumed by the frame loop.
// A routine waits with `co_await` on: NextFrame{}, EndOfFrame{}, Seconds{s} (game time),
// RealSeconds{s} (unscaled time), Until{predicate}, or another Routine (a nested sequence, waited for).
//
//     Routine Fade(Image& image) {
//         for (int i = 0; i < 10; ++i) { ...; co_await NextFrame{}; }
//         co_await Seconds{0.5f};
//     }
//
// An exception that leaves a nested routine propagates to the routine awaiting it; one that leaves the
// outermost routine is logged as an error and ends that routine only.

#include "engine/base/BlockPool.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace skiff::engine {

struct RoutineTask;

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        // Routine frames come from the block pool, like components.
        static void* operator new(std::size_t size) { return BlockPool::New(size); }
        static void operator delete(void* block, std::size_t size) noexcept { BlockPool::Delete(block, size); }

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            mHandle = std::exchange(other.mHandle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(mHandle); }
    bool Done() const { return !mHandle || mHandle.done(); }
    Handle GetHandle() const { return mHandle; }
    void Reset() {
        if (mHandle) mHandle.destroy();
        mHandle = {};
    }

    // Awaiting a routine runs it as a nested step sequence of the awaiting one.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(Handle outer) noexcept;
    void await_resume() const {
        if (mHandle && mHandle.promise().exception) std::rethrow_exception(mHandle.promise().exception);
    }

private:
    explicit Routine(Handle handle) : mHandle(handle) {}
    Handle mHandle;
};

// ---- Awaitables ----

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// Seconds of game time (scaled by the time scale).
struct Seconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// Seconds of real time (not scaled).
struct RealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first later frame in which the predicate holds (checked once per frame).
struct Until {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) noexcept;
    void await_resume() const noexcept {}
};

} // namespace skiff::engine
