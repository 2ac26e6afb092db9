// The network manager's forwarding, its per-frame delivery to the scripts and its device answers.
#include "host/net/NetGameMgr.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "host/net/Protocal.h"
#include "host/scripting/LuaByteBuffer.h"
#include "host/services/Util.h"

#include <stdexcept>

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
    for (queue.TakeAll(mBatch); !mBatch.empty(); queue.TakeAll(mBatch)) {
        while (!mBatch.empty()) {
            NetEvent event = std::move(mBatch.front());
            mBatch.pop_front();
            queue.Consumed(event);
            try {
                Dispatch(event);
            } catch (const std::exception& error) {
                engine::Log::Error("NetGameMgr: the script handler of event " + std::to_string(event.code) +
                                   " failed: " + error.what());
                queue.PutBack(mBatch);
                if (socket != nullptr) socket->ResumeReading();
                return;
            }
        }
    }
    if (socket != nullptr) socket->ResumeReading();
}

void NetGameMgr::Dispatch(NetEvent& event) {
    switch (event.code) {
    case Protocal::Message: {
        std::span<const uint8_t> payload;
        if (event.buffer != nullptr) payload = event.buffer->TakeUnread();
        Util::CallLuaFunction("network.onmessage", LuaByteBuffer(payload, static_cast<int32_t>(payload.size())));
        break;
    }
    case Protocal::Connect: Util::CallLuaFunction("network.onconnected"); break;
    case Protocal::ConnectFailed: Util::CallLuaFunction("network.onconnectfailed"); break;
    case Protocal::Disconnect: Util::CallLuaFunction("network.ondisconnected"); break;
    case Protocal::Exception: Util::CallLuaFunction("network.onexception"); break;
    default: break; // any other code is taken off the queue and dropped
    }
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
    if (!interfaces) {
        engine::Log::Warning("GetMacAddress: " + interfaces.ErrorText());
        return {};
    }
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
    mQueue->PutBack(mBatch);
    engine::Log::Info("NetGameMgr was destroy");
}

} // namespace skiff::host
