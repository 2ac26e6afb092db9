#pragma once
// UiEvent: the listener list of a control's event (a slider's value change, say). Listeners run in the
// order they were added; one may add or remove listeners, or clear the list, while the event is invoked.

#include <functional>
#include <utility>
#include <vector>

namespace skiff::engine {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns a token for RemoveListener.
    int AddListener(Listener listener) {
        int token = mNextToken++;
        mListeners.emplace_back(token, std::move(listener));
        return token;
    }
    void RemoveListener(int token) {
        std::erase_if(mListeners, [token](const auto& entry) { return entry.first == token; });
    }
    void RemoveAllListeners() { mListeners.clear(); }
    size_t ListenerCount() const { return mListeners.size(); }

    // Calls the listeners present when the call starts; one removed by an earlier listener is skipped.
    void Invoke(Args... args) {
        auto snapshot = mListeners;
        for (auto& [token, listener] : snapshot) {
            bool stillThere = false;
            for (const auto& entry : mListeners)
                if (entry.first == token) stillThere = true;
            if (stillThere && listener) listener(args...);
        }
    }

private:
    std::vector<std::pair<int, Listener>> mListeners;
    int mNextToken = 1;
};

} // namespace skiff::engine
