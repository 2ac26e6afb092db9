// Script names of the game-server connection and the timer manager: NetGameMgr, ByteBuffer,
// TimerGameMgr (with TimerInfo as the type of its entries) and MgrUtil.GetNetGameMgr.
#include "host/core/MgrUtil.h"
#include "host/net/ByteBuffer.h"
#include "host/net/NetGameMgr.h"
#include "host/scripting/bindings/BindingGroups.h"
#include "host/services/TimerGameMgr.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skiff::host::bindings {

namespace {

// The shared owner of a buffer a script holds (scripts only ever hold shared ones); none for nil.
std::shared_ptr<ByteBuffer> Shared(ByteBuffer* buffer) {
    // shared_from_this joins the ownership that already exists and throws std::bad_weak_ptr for an
    // object no shared_ptr owns. The constructor below keeps to this by using make_shared; any new
    // way of handing a buffer to scripts must do so as well.
    return buffer != nullptr ? buffer->shared_from_this() : nullptr;
}

// The timer manager thus gets the very entry the script holds, not a copy, so an entry given to
// RemoveTimerEvent can be matched by identity with the one added.
std::shared_ptr<TimerInfo> Shared(TimerInfo* info) { return info != nullptr ? info->shared_from_this() : nullptr; }

void BindByteBuffer(engine::lua::Binder& binder) {
    // The long calls go through double, the type of a script number. Writing drops a fraction, so
    // 2.9 is written as 2. Whole numbers are exact up to 2^53; beyond that a value read is
    // rounded, 9007199254740993 arriving as 9007199254740992.
    binder
        .Class<ByteBuffer>("ByteBuffer")
        // No argument (or nil) makes a write buffer; a string of bytes a read buffer over them.
        .Constructor([](std::optional<std::vector<uint8_t>> bytes) {
            // The choice rests on whether an argument is present, not on its length: a string of
            // zero bytes still makes a read buffer. The bytes are moved, as the optional is not
            // used again.
            return bytes ? std::make_shared<ByteBuffer>(std::move(*bytes)) : std::make_shared<ByteBuffer>();
        })
        .Method("Close", &ByteBuffer::Close)
        .Method("WriteByte", &ByteBuffer::WriteByte)
        .Method("WriteInt", &ByteBuffer::WriteInt)
        .Method("WriteShort", &ByteBuffer::WriteShort)
        .Method("WriteLong", [](ByteBuffer& self, double value) { self.WriteLong(static_cast<int64_t>(value)); })
        .Method("WriteFloat", &ByteBuffer::WriteFloat)
        .Method("WriteDouble", &ByteBuffer::WriteDouble)
        .Method("WriteString", [](ByteBuffer& self, std::string_view text) { self.WriteString(text); })
        .Method("WriteBytes", [](ByteBuffer& self, std::span<const uint8_t> bytes) { self.WriteBytes(bytes); })
        .Method("WriteBuffer", [](ByteBuffer& self, std::span<const uint8_t> bytes) { self.WriteBuffer(bytes); })
        .Method("ReadByte", &ByteBuffer::ReadByte)
        .Method("ReadInt", &ByteBuffer::ReadInt)
        .Method("ReadShort", &ByteBuffer::ReadShort)
        .Method("ReadLong", [](ByteBuffer& self) { return static_cast<double>(self.ReadLong()); })
        .Method("ReadFloat", &ByteBuffer::ReadFloat)
        .Method("ReadDouble", &ByteBuffer::ReadDouble)
        .Method("ReadString", &ByteBuffer::ReadString)
        .Method("ReadBytes", &ByteBuffer::ReadBytes)
        .Method("ReadBuffer", &ByteBuffer::ReadBuffer)
        .Method("ToBytes", &ByteBuffer::ToBytes)
        .Method("Flush", &ByteBuffer::Flush)
        .ToString([](const ByteBuffer& self) {
            // The closed state is tested first, so kind and length are not asked of a closed
            // buffer. An open write buffer of length 12 shows as "write, 12 bytes".
            if (self.IsClosed()) return std::string("closed");
            return std::string(self.GetKind() == ByteBuffer::Kind::Write ? "write, " : "read, ") +
                   std::to_string(self.Length()) + " bytes";
        });
}

void BindNetGameMgr(engine::lua::Binder& binder) {
    // AddEvent is static, so scripts call it on the class without a manager, and it takes a
    // pointer: a nil buffer goes on as an empty owner. SendMessage takes a reference and so needs
    // an actual buffer; it too passes on a shared owner, which lets the manager hold the buffer
    // after the script has let go of it.
    binder.Class<NetGameMgr>("NetGameMgr")
        .Base<GameMgr>()
        .Method("Initialize", [](NetGameMgr& self) { self.Initialize(); })
        .Static("AddEvent", [](int32_t code, ByteBuffer* buffer) { NetGameMgr::AddEvent(code, Shared(buffer)); })
        .Method("Connect", &NetGameMgr::Connect)
        .Method("Disconnect", &NetGameMgr::Disconnect)
        .Method("SendMessage", [](NetGameMgr& self, ByteBuffer& buffer) { self.SendMessage(Shared(&buffer)); })
        .Method("IsConnected", &NetGameMgr::IsConnected)
        .Method("GetIP", &NetGameMgr::GetIP)
        .Method("NetworkState", &NetGameMgr::NetworkState)
        .Method("GetMacAddress", [](NetGameMgr& self) { return self.GetMacAddress(); });

    // Registered with a static function and no constructor, so it serves scripts as a plain name
    // to call through.
    binder.Class<MgrUtil>("MgrUtil").Static("GetNetGameMgr", &MgrUtil::GetNetGameMgr);
}

void BindTimerGameMgr(engine::lua::Binder& binder) {
    // Entries are made by host code; scripts only pass on the ones they are given.
    binder.Class<TimerInfo>("TimerInfo");
    // The four entry calls turn the script's pointer into a shared owner; nil goes on to the
    // manager as an empty one. Interval is written through SetInterval, not straight into a field,
    // so changes pass through the manager.
    binder.Class<TimerGameMgr>("TimerGameMgr")
        .Base<GameMgr>()
        .Method("StartTimer", &TimerGameMgr::StartTimer)
        .Method("StopTimer", &TimerGameMgr::StopTimer)
        .Method("AddTimerEvent", [](TimerGameMgr& self, TimerInfo* info) { self.AddTimerEvent(Shared(info)); })
        .Method("RemoveTimerEvent", [](TimerGameMgr& self, TimerInfo* info) { self.RemoveTimerEvent(Shared(info)); })
        .Method("StopTimerEvent", [](TimerGameMgr& self, TimerInfo* info) { self.StopTimerEvent(Shared(info)); })
        .Method("ResumeTimerEvent", [](TimerGameMgr& self, TimerInfo* info) { self.ResumeTimerEvent(Shared(info)); })
        .Property("Interval", &TimerGameMgr::Interval, &TimerGameMgr::SetInterval);
}

} // namespace

// GameMgr, the base of both managers here, has to be registered before this runs. ByteBuffer and
// TimerInfo have no base.
void BindNet(engine::lua::Binder& binder) {
    BindByteBuffer(binder);
    BindNetGameMgr(binder);
    BindTimerGameMgr(binder);
}

} // namespace skiff::host::bindings
