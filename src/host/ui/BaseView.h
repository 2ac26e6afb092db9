#pragma once
// The data-view protocol of screens: a component holding one data value whose every change becomes one
// commit once the component has started, so data set before start is applied exactly once, at start.
// BaseView is the base of the host's own views; UIBaseBehaviour (the base of list item renderers) behaves
// the same.

#include "engine/object/ScreenObject.h"

#include <any>
#include <string>
#include <string_view>

namespace skiff::host {

template <typename Self>
class DataViewProtocol : public engine::Component {
public:
    const std::any& Data() const { return mData; }
    void SetData(std::any data) {
        mData = std::move(data);
        Invalidate();
    }
    // Marks a commit as pending; after start the commit runs at once.
    void Invalidate() {
        mInvalidate = true;
        if (mIsStart) OnValidate();
    }
    void OnValidate() {
        if (!mInvalidate) return;
        mInvalidate = false;
        CommitData();
    }
    bool IsStarted() const { return mIsStart; }

protected:
    virtual void CommitData() {}
    void Start() override {
        mIsStart = true;
        OnValidate();
    }

    std::any mData;
    bool mIsStart = false;
    bool mInvalidate = false;
};

class BaseView : public DataViewProtocol<BaseView> {
public:
    // The component of the given registered type on the descendant at `path` (slash-separated, relative
    // to this view's object); nullptr when either is missing.
    engine::Component* FindChild(std::string_view path, std::string_view typeName) const;
    template <typename T>
    T* FindChild(std::string_view path) const {
        engine::ScreenObject* child = GetScreenObject().FindChild(path);
        return child != nullptr ? child->GetComponent<T>() : nullptr;
    }
};

class UIBaseBehaviour : public DataViewProtocol<UIBaseBehaviour> {};

} // namespace skiff::host
