#pragma once
// Object: the base of everything the scene and the bundles hand out (screen objects, components, assets),
// and Ref<T>, the weak handle that reads empty once its target is gone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace skiff::engine {

class Object {
public:
    Object();
    explicit Object(std::string name);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    // Unique for the process lifetime; never reused.
    uint64_t InstanceId() const { return mInstanceId; }

    // The token Ref<T> watches: it is released when the object is destroyed (or marked destroyed).
    std::weak_ptr<void> LifeToken() const { return mLifeToken; }
    bool IsAlive() const { return mLifeToken != nullptr; }

protected:
    // Ends every Ref to this object now, before the object itself goes away (used by deferred
    // destruction, so that handles read empty from the moment Destroy has run its callbacks).
    void ReleaseLifeToken() { mLifeToken.reset(); }

private:
    std::string mName;
    uint64_t mInstanceId;
    std::shared_ptr<void> mLifeToken;
};

// A weak handle to an Object (or a subclass). Reading it after the target is destroyed gives nullptr.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target != nullptr && target->IsAlive()) {
            mToken = target->LifeToken();
            mTarget = target;
        }
    }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return mToken.expired() ? nullptr : mTarget; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() {
        mToken.reset();
        mTarget = nullptr;
    }

private:
    std::weak_ptr<void> mToken;
    T* mTarget = nullptr;
};

} // namespace skiff::engine
