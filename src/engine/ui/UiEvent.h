#pragma once
// UiEvent: the listener list of a control's event (a slider's value change, say). Listeners run in the
// order they were added; one may add or remove listeners, or clear the list, while the event is invoked.

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace skiff::engine {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns a token for RemoveListener.
    int AddListener(Listener listener) {
        int token = mNextToken++;
        mListeners.push_back({token, std::move(listener)});
        ++mLiveCount;
        return token;
    }
    void RemoveListener(int token) {
        for (Entry& entry : mListeners) {
            if (entry.token != token) continue;
            Retire(entry);
            break;
        }
        Compact();
    }
    void RemoveAllListeners() {
        for (Entry& entry : mListeners)
            if (entry.token != REMOVED) Retire(entry);
        Compact();
    }
    size_t ListenerCount() const { return mLiveCount; }

    // Calls the listeners present when the call starts; one removed by an earlier listener is skipped.
    // No copy is made: listeners removed during a call are only marked, and dropped when the outermost
    // call ends, so the one running is never destroyed under itself; a deque keeps every entry in place
    // while listeners are added.
    void Invoke(Args... args) {
        const size_t count = mListeners.size();
        InvokeDepth depth(*this);
        for (size_t i = 0; i < count; ++i) {
            Entry& entry = mListeners[i];
            if (entry.token != REMOVED && entry.listener) entry.listener(args...);
        }
    }

private:
    static constexpr int REMOVED = 0;
    struct Entry {
        int token;
        Listener listener;
    };
    // Counts nested calls; the last one out drops the entries removed meanwhile, also when a listener
    // throws.
    class InvokeDepth {
    public:
        explicit InvokeDepth(UiEvent& event) : mEvent(event) { ++mEvent.mInvoking; }
        ~InvokeDepth() {
            --mEvent.mInvoking;
            mEvent.Compact();
        }
        InvokeDepth(const InvokeDepth&) = delete;
        InvokeDepth& operator=(const InvokeDepth&) = delete;

    private:
        UiEvent& mEvent;
    };

    void Retire(Entry& entry) {
        entry.token = REMOVED;
        --mLiveCount;
        mHasRetired = true;
    }
    void Compact() {
        if (mInvoking > 0 || !mHasRetired) return;
        std::erase_if(mListeners, [](const Entry& entry) { return entry.token == REMOVED; });
        mHasRetired = false;
    }

    std::deque<Entry> mListeners;
    size_t mLiveCount = 0;
    int mInvoking = 0;
    bool mHasRetired = false;
    int mNextToken = 1;
};

} // namespace skiff::engine
