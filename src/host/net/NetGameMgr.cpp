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
    // What was delivered is counted off the queue's held bytes every 1024 events, not at each one: the
    // count is shared with the I/O thread, and touching it per event costs more than the event's call.
    size_t delivered = 0;
    size_t consumedCost = 0;
    auto countOff = [&] {
        queue.Consumed(consumedCost);
        consumedCost = 0;
    };
    for (;;) {
        mBatch.clear();
        mNext = 0;
        queue.TakeAll(mBatch, mSpent);
        if (mBatch.empty()) break;
        while (mNext < mBatch.size()) {
            NetEvent& event = mBatch[mNext++];
            consumedCost += event.cost;
            try {
                Dispatch(event);
            } catch (const std::exception& error) {
                countOff();
                engine::Log::Error("NetGameMgr: the script handler of event " + std::to_string(event.code) +
                                   " failed: " + error.what());
                PutBackUndelivered();
                if (socket != nullptr) socket->ResumeReading();
                return;
            }
            if (event.code == Protocal::Message && event.buffer != nullptr) mSpent.push_back(std::move(event.buffer));
            // While a long batch is delivered, the socket may read on once enough has been taken.
            if (++delivered % 1024 == 0) {
                countOff();
                if (socket != nullptr) socket->ResumeReading();
            }
        }
        countOff();
    }
    if (socket != nullptr) socket->ResumeReading();
}

void NetGameMgr::PutBackUndelivered() {
    mBatch.erase(mBatch.begin(), mBatch.begin() + static_cast<std::ptrdiff_t>(mNext));
    mNext = 0;
    mQueue->PutBack(mBatch);
}

void NetGameMgr::Dispatch(NetEvent& event) {
    switch (event.code) {
    case Protocal::Message: {
        std::span<const uint8_t> payload = event.Payload();
        Util::CallLuaFunction(mOnMessage, LuaByteBuffer(payload, static_cast<int32_t>(payload.size())));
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
    PutBackUndelivered();
    engine::Log::Info("NetGameMgr was destroy");
}

} // namespace skiff::host
