#pragma once
// A notification of the notification framework: a name, an optional body of any type and a type text,
// handed by reference to the command bound to the name and to every interested mediator.

#include <any>
#include <string>
#include <utility>

namespace skiff::engine {

class Notification {
public:
    explicit Notification(std::string name, std::any body = {}, std::string type = {})
        : mName(std::move(name)), mBody(std::move(body)), mType(std::move(type)) {}

    const std::string& Name() const { return mName; }
    const std::any& Body() const { return mBody; }
    bool HasBody() const { return mBody.has_value(); }
    const std::string& Type() const { return mType; }

    // The body when it holds exactly a T, otherwise null. A sender that wants receivers to share one
    // object (and see its later changes) sends a pointer or shared_ptr to it as the body.
    template <typename T>
    const T* BodyAs() const {
        return std::any_cast<T>(&mBody);
    }

private:
    std::string mName;
    std::any mBody;
    std::string mType;
};

} // namespace skiff::engine
