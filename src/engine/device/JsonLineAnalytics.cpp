// Analytics events as flushed JSON lines in a file.
#include "engine/device/JsonLineAnalytics.h"

#include "engine/io/Log.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>

namespace skiff::engine {

namespace {

using Json = nlohmann::ordered_json;

// Each call becomes one JSON object with "event" and "time" first, and all lines go out through
// WriteEvent, which is the only code that touches the file after construction. SetAccount hands
// out a JsonLineAccount that shares ownership of the sink, so the account can keep writing after
// the caller has let go of its own pointer. Account setters add the account id to their members
// and then take the same path as the game's other events. When the file could not be opened, the
// calls still run and build their line, but WriteEvent returns before writing.
class JsonLineAccount final : public AnalyticsAccount {
public:
    JsonLineAccount(std::shared_ptr<JsonLineAnalytics> sink, std::string id)
        : mSink(std::move(sink)), mId(std::move(id)) {}

    const std::string& AccountId() const override { return mId; }
    void SetGameServer(const std::string& server) override { Write("account.gameServer", "server", server); }
    void SetAccountName(const std::string& name) override { Write("account.name", "name", name); }
    void SetAge(int32_t age) override { Write("account.age", "age", age); }
    void SetGender(int32_t gender) override { Write("account.gender", "gender", gender); }
    void SetLevel(int32_t level) override { Write("account.level", "level", level); }

private:
    // A template, so that V keeps its JSON type: a text is written in quotes and a number is not.
    // SetAge(30) on account "u1" adds "account":"u1","age":30 after "event" and "time".
    template <typename V>
    void Write(const std::string& event, const char* key, const V& value) {
        Json members;
        members["account"] = mId;
        members[key] = value;
        mSink->WriteEvent(event, members);
    }

    std::shared_ptr<JsonLineAnalytics> mSink;
    std::string mId;
};

} // namespace

JsonLineAnalytics::JsonLineAnalytics(std::string path) : mPath(std::move(path)) {
    std::error_code error;
    // The error is deliberately left unread. If the folder is really missing, the fopen below
    // fails and is logged, and a bare file name, which has no parent folder, can still open.
    std::filesystem::create_directories(std::filesystem::path(mPath).parent_path(), error);
    mFile.reset(std::fopen(mPath.c_str(), "ab"));
    if (mFile == nullptr) Log::Warning("Analytics: cannot open " + mPath + " for appending; events are dropped");
}

JsonLineAnalytics::~JsonLineAnalytics() = default;

void JsonLineAnalytics::WriteEvent(const std::string& event, const Json& members) {
    Json line;
    line["event"] = event;
    line["time"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The object keeps insertion order, so members follow "event" and "time". A member with either
    // of those names would replace the value already set, so callers must avoid them.
    for (const auto& [key, value] : members.items()) line[key] = value;
    // Invalid UTF-8 from a script is replaced, not allowed to throw out of an analytics call.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The dump has no indentation and escapes line breaks inside strings, so this is the only
    // newline in the text and one event stays one line.
    text += '\n';
    // Taken only once the text is complete, so threads wait for the write and flush but not for
    // the JSON work. Without it, the lines of two threads could change places between one's write
    // and its flush.
    std::lock_guard lock(mMutex);
    if (mFile == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), mFile.get());
    std::fflush(mFile.get());
}

void JsonLineAnalytics::Start(const std::string& appId, const std::string& channelId) {
    // Each inner pair starts with a string, which makes nlohmann build an object here, not an
    // array. The other events rely on the same rule.
    WriteEvent("start", Json{{"appId", appId}, {"channel", channelId}});
}

std::shared_ptr<AnalyticsAccount> JsonLineAnalytics::SetAccount(const std::string& accountId) {
    WriteEvent("account", Json{{"account", accountId}});
    // shared_from_this needs this object to be owned by a shared_ptr already; on a stack or
    // unique_ptr instance it throws std::bad_weak_ptr.
    return std::make_shared<JsonLineAccount>(shared_from_this(), accountId);
}

void JsonLineAnalytics::ChargeRequest(const AnalyticsCharge& charge) {
    WriteEvent("charge.request", Json{{"orderId", charge.orderId},
                                      {"iapId", charge.iapId},
                                      {"currencyAmount", charge.currencyAmount},
                                      {"currencyType", charge.currencyType},
                                      {"virtualCurrencyAmount", charge.virtualCurrencyAmount},
                                      {"paymentType", charge.paymentType}});
}

void JsonLineAnalytics::ChargeSuccess(const std::string& orderId) {
    // Carries only the order id, so the amount and currency of a paid order are found on the
    // "charge.request" line with the same "orderId".
    WriteEvent("charge.success", Json{{"orderId", orderId}});
}

void JsonLineAnalytics::Reward(double amount, const std::string& reason) {
    WriteEvent("reward", Json{{"amount", amount}, {"reason", reason}});
}

void JsonLineAnalytics::ItemPurchase(const std::string& item, int32_t number, double price) {
    WriteEvent("item.purchase", Json{{"item", item}, {"number", number}, {"price", price}});
}

void JsonLineAnalytics::ItemUse(const std::string& item, int32_t number) {
    WriteEvent("item.use", Json{{"item", item}, {"number", number}});
}

void JsonLineAnalytics::MissionBegin(const std::string& missionId) {
    WriteEvent("mission.begin", Json{{"mission", missionId}});
}

void JsonLineAnalytics::MissionCompleted(const std::string& missionId) {
    WriteEvent("mission.completed", Json{{"mission", missionId}});
}

void JsonLineAnalytics::MissionFailed(const std::string& missionId, const std::string& cause) {
    WriteEvent("mission.failed", Json{{"mission", missionId}, {"cause", cause}});
}

void JsonLineAnalytics::CustomEvent(const std::string& eventId, const AnalyticsParameters& parameters) {
    // Made an object explicitly, so that an event without parameters writes {} and not null.
    Json values = Json::object();
    for (const auto& [key, value] : parameters) {
        if (const auto* number = std::get_if<int32_t>(&value))
            values[key] = *number;
        else
            values[key] = std::get<std::string>(value);
    }
    // The parameters stay nested under their own member, so a key such as "time" or "event" chosen
    // by the caller cannot replace the line's own.
    WriteEvent("custom", Json{{"eventId", eventId}, {"parameters", values}});
}

} // namespace skiff::engine
