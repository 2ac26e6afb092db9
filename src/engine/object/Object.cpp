// Identity and lifetime token shared by every object of the scene and the bundles.
#include "engine/object/Object.h"

namespace skiff::engine {

namespace {
// Instance ids only ever grow; the main thread creates objects, but an atomic keeps the worker thread's
// asset decoding safe too.
std::atomic<uint64_t> gNextInstanceId{1};
} // namespace

Object::Object() : Object(std::string{}) {}

Object::Object(std::string name)
    : mName(std::move(name)), mInstanceId(gNextInstanceId.fetch_add(1)), mLifeToken(std::make_shared<char>(0)) {}

Object::~Object() = default;

} // namespace skiff::engine
