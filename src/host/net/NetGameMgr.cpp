// The network manager's forwarding, its per-frame delivery to the scripts and its device answers.
#include "host/net/NetGameMgr.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ScriptCall.h"
#include "host/core/AppFacade.h"
#include "host/core/MgrUtil.h"
#include "host/net/MessageFraming.h"
#include "host/net/Protocal.h"
#include "host/services/Util.h"

#include <iterator>
#include <span>
#include <stdexcept>
#include <string_view>

namespace skiff::host {

NetGameMgr::~NetGameMgr() = default;

NetEventQueue& NetGameMgr::Events() {
    engine::App* app = engine::App::Current();
    if (app == nullptr) throw std::runtime_error("NetGameMgr.AddEvent: no application is running");
    return app->Extension<NetEventQueue>();
}

void NetGameMgr::Awake() { mQueue = &GetApp().Extension<NetEventQueue>(); }

SocketClient& NetGameMgr::GetSocketClient() {
    if (socket == nullptr) socket = std::make_unique<SocketClient>(*mQueue);
    return *socket;
}

void NetGameMgr::Initialize() { GetSocketClient().OnRegister(); }

void NetGameMgr::AddEvent(int32_t code, std::shared_ptr<ByteBuffer> buffer) { Events().Add(code, std::move(buffer)); }

// ---- Delivery ----

void NetGameMgr::Update() { DispatchEvents(); }

void NetGameMgr::DispatchEvents() {
    NetEventQueue& queue = *mQueue;
    // Taking everything queued at once is the same order as taking one event at a time, with the lock
    // taken once per batch instead of once per event; events added meanwhile join the next batch.
    for (;;) {
        mBatch.clear();
        mNext = 0;
        queue.TakeAll(mBatch, mSpentRuns);
        if (mBatch.empty()) break;
        // A handler that disposes of the state ends its run early; the rest goes to the state there is
        // then (none: consumed without calls).
        while (mNext < mBatch.size()) {
            std::optional<std::string> failure = DeliverBatch(Util::ScriptState());
            if (!failure) continue;
            CountOffDelivered();
            engine::Log::Error("NetGameMgr: the script handler of event " + std::to_string(mCurrentCode) +
                               " failed: " + *failure);
            PutBackUndelivered();
            return;
        }
    }
    CountOffDelivered();
}

void NetGameMgr::CountOffDelivered() {
    mQueue->Consumed(mDeliveredCost);
    mDeliveredCost = 0;
    mDeliveredCount = 0;
    if (socket != nullptr) socket->ResumeReading();
}

void NetGameMgr::SettleRun() {
    NetEvent* event = mCursorEvent;
    if (event == nullptr) return;
    mCursorEvent = nullptr;
    // What the Lua loop delivered: whole frames, each costing its payload and the fixed part.
    auto frames = static_cast<size_t>(static_cast<int32_t>(event->runLeft) - mCursor.left);
    auto bytes = static_cast<size_t>(mCursor.at - static_cast<int32_t>(event->runAt));
    mDeliveredCost += bytes - frames * FRAME_HEADER + frames * NetEventQueue::EVENT_COST;
    mDeliveredCount += frames;
    event->runAt = static_cast<size_t>(mCursor.at);
    event->runLeft = static_cast<size_t>(mCursor.left);
    if (event->IsRun()) return;
    ++mNext;
    mSpentRuns.push_back(std::move(event->run));
}

NetGameMgr::Step NetGameMgr::StepToNext() {
    NetEvent& event = mBatch[mNext];
    Step step{event, event.code, event.IsRun(), {}};
    if (step.fromRun) {
        step.payload = event.TakeRunFrame();
        mDeliveredCost += NetEventQueue::EVENT_COST + step.payload.size();
        if (!event.IsRun()) ++mNext;
    } else {
        mDeliveredCost += event.cost;
        ++mNext;
    }
    mCurrentCode = step.code;
    return step;
}

void NetGameMgr::PutBackUndelivered() {
    mBatch.erase(mBatch.begin(), mBatch.begin() + static_cast<std::ptrdiff_t>(mNext));
    mNext = 0;
    mQueue->PutBack(mBatch);
}

// ---- The protected run ----

namespace {

// The handlers by event code, from Protocal::Connect on: fields of the scripts' global table `network`.
constexpr std::string_view HANDLER_FIELDS[] = {"onconnected", "onexception", "ondisconnected", "onmessage",
                                               "onconnectfailed"};
constexpr std::string_view HANDLER_PATHS[] = {"network.onconnected", "network.onexception", "network.ondisconnected",
                                              "network.onmessage", "network.onconnectfailed"};
static_assert(Protocal::Connect + 4 == Protocal::ConnectFailed && Protocal::Message == Protocal::Connect + 3);

// Logs, in the words of the state's own function look-up, why a handler was not called; the value found
// (if any) is on top of the stack.
void LogMissingHandler(lua_State* L, std::string_view path, bool found) {
    if (found && !lua_isnil(L, -1))
        engine::Log::Warning("Lua value '" + std::string(path) + "' is not a function (it is a " +
                             luaL_typename(L, -1) + ")");
    else
        engine::Log::Warning("Lua function '" + std::string(path) + "' not found");
}

} // namespace

std::optional<std::string> NetGameMgr::DeliverBatch(engine::lua::LuaState* state) {
    namespace lua = engine::lua;
    if (state == nullptr || !state->IsOpen()) {
        // No scripts to call: the events are consumed, as calls of missing functions would be.
        while (mNext < mBatch.size()) StepToNext();
        return std::nullopt;
    }
    lua::StateCore& core = state->Core();
    lua::CallScope scope(core);
    if (!lua::detail::CanEnter(core, 8)) {
        StepToNext();
        return std::string("stack overflow");
    }
    lua::detail::StackTop top(core.L);
    int handler = lua::detail::PushMessageHandler(core, top.Saved());
    DeliveryRun run{*this, core};
    lua_pushcfunction(core.L, &NetGameMgr::DeliverInScript);
    lua_pushlightuserdata(core.L, &run);
    lua::CallStatus status = lua::detail::RunProtected(core, handler, 1, 0);
    // A run the Lua loop was delivering when a handler raised: the frames up to that one are done.
    SettleRun();
    if (status.Failed()) return status.Message();
    return std::nullopt;
}

int NetGameMgr::DeliverInScript(lua_State* L) {
    auto* run = static_cast<DeliveryRun*>(lua_touserdata(L, 1));
    return run->manager.DeliverInScript(L, run->core);
}

// Lua errors raised by a handler leave this function by unwinding through it, so it keeps nothing that
// needs destroying across a call; host exceptions are caught here and raised as Lua errors, never
// passed through Lua's frames.
int NetGameMgr::DeliverInScript(lua_State* L, engine::lua::StateCore& core) {
    // Slot 2: the key "network"; slots 3 to 7: the handler fields, pushed when first needed.
    lua_settop(L, 1);
    lua_pushlstring(L, "network", 7);
    constexpr int NETWORK_KEY = 2;
    constexpr int FIELD_KEYS = 3;
    for (size_t slot = 0; slot < std::size(HANDLER_FIELDS); ++slot) lua_pushnil(L);
    // Slot 8, when the state has the FFI library: the Lua loop that delivers a whole run of frames.
    const bool hasRunLoop = mRunDeliverer.Push(core);
    const int runLoop = lua_gettop(L);
    const int base = lua_gettop(L);
    bool hostFailed = false;
    while (mNext < mBatch.size()) {
        if (NetEvent& head = mBatch[mNext]; hasRunLoop && head.IsRun()) {
            mCurrentCode = Protocal::Message;
            mCursor = RunCursor{head.run.data(), static_cast<int32_t>(head.runAt), static_cast<int32_t>(head.runLeft),
                                &core.open};
            mCursorEvent = &head;
            lua_pushvalue(L, runLoop);
            lua_pushlightuserdata(L, &mCursor);
            lua_call(L, 1, 0);
            lua_settop(L, base);
            try {
                SettleRun();
                if (mDeliveredCount >= 1024) CountOffDelivered();
            } catch (const std::exception& error) {
                lua_pushstring(L, error.what());
                hostFailed = true;
                break;
            }
            if (!core.open) return 0;
            continue;
        }
        Step step = StepToNext();
        size_t index = static_cast<size_t>(step.code - Protocal::Connect);
        if (step.code < Protocal::Connect || index >= std::size(HANDLER_FIELDS)) continue; // dropped
        int fieldKey = FIELD_KEYS + static_cast<int>(index);
        if (lua_isnil(L, fieldKey)) {
            lua_pushlstring(L, HANDLER_FIELDS[index].data(), HANDLER_FIELDS[index].size());
            lua_replace(L, fieldKey);
        }
        // Looked up again for every event, as a call by name does: a handler may replace itself or
        // another one, and the next event sees the new one.
        lua_pushvalue(L, NETWORK_KEY);
        lua_rawget(L, LUA_GLOBALSINDEX);
        bool found = lua_istable(L, -1);
        if (found) {
            lua_pushvalue(L, fieldKey);
            lua_rawget(L, -2);
        }
        bool callable = found && lua_isfunction(L, -1);
        bool isMessage = step.code == Protocal::Message;
        try {
            if (isMessage && !step.fromRun) step.payload = step.event.Payload();
            if (!callable) LogMissingHandler(L, HANDLER_PATHS[index], found);
        } catch (const std::exception& error) {
            lua_settop(L, base);
            lua_pushstring(L, error.what());
            hostFailed = true;
            break;
        }
        if (callable) {
            if (isMessage) lua_pushlstring(L, reinterpret_cast<const char*>(step.payload.data()), step.payload.size());
            lua_call(L, isMessage ? 1 : 0, 0);
        }
        lua_settop(L, base);
        // A handler that disposed of the state (a restart) ends the delivery; the rest waits.
        if (!core.open) return 0;
        try {
            // The storage of a run delivered whole goes back to the queue for later reads.
            if (step.fromRun && !step.event.IsRun()) mSpentRuns.push_back(std::move(step.event.run));
            // While a long batch is delivered, the socket may read on once enough has been taken.
            if (++mDeliveredCount >= 1024) CountOffDelivered();
        } catch (const std::exception& error) {
            lua_pushstring(L, error.what());
            hostFailed = true;
            break;
        }
    }
    if (hostFailed) return lua_error(L);
    return 0;
}

// ---- Device answers ----

int32_t NetGameMgr::NetworkState() {
    switch (GetApp().GetDevice().InternetReachability()) {
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return 2;
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return 1;
    default: return 0;
    }
}

std::string NetGameMgr::GetMacAddress() {
    auto interfaces = engine::ListNetworkInterfaces();
    SKIFF_LOG_RETURN_IF(!interfaces, engine::Log::Warning, "GetMacAddress: " + interfaces.ErrorText(), {});
    return GetMacAddress(*interfaces);
}

std::string NetGameMgr::GetMacAddress(const std::vector<engine::NetworkInterface>& interfaces) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string result;
    for (const auto& networkInterface : interfaces) {
        engine::Log::Info(networkInterface.name);
        bool isEn0 = networkInterface.name == "en0";
        result.clear();
        for (uint8_t byte : networkInterface.hardwareAddress) {
            result.push_back(DIGITS[byte >> 4]);
            result.push_back(DIGITS[byte & 0x0F]);
        }
        if (isEn0 || !result.empty()) break;
    }
    return result;
}

// ---- End ----

void NetGameMgr::OnDestroy() {
    GetSocketClient().OnRemove();
    // The queue is the application's: what this manager took and did not deliver goes back to it.
    PutBackUndelivered();
    engine::Log::Info("NetGameMgr was destroy");
}

// MgrUtil's accessor of this manager, kept beside it so that MgrUtil needs no subsystem.
NetGameMgr* MgrUtil::GetNetGameMgr() { return AppFacade::Instance().GetManager<NetGameMgr>(); }

} // namespace skiff::host
