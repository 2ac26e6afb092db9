#pragma once
// The desktop's analytics: one JSON object per event, one line each, appended to a file and flushed at
// once, so the events before a crash are all on disk. Every line has "event" and "time" (milliseconds
// since the epoch), then the event's own members ("account" on the account's events).

#include "engine/device/Analytics.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace skiff::engine {

class JsonLineAnalytics final : public Analytics, public std::enable_shared_from_this<JsonLineAnalytics> {
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";

    // Appends to `path`, creating its folder. A file that cannot be opened is logged once; events then
    // go nowhere (analytics never stops the game).
    explicit JsonLineAnalytics(std::string path);
    ~JsonLineAnalytics() override;
    JsonLineAnalytics(const JsonLineAnalytics&) = delete;
    JsonLineAnalytics& operator=(const JsonLineAnalytics&) = delete;

    const std::string& Path() const { return mPath; }

    void Start(const std::string& appId, const std::string& channelId) override;
    std::shared_ptr<AnalyticsAccount> SetAccount(const std::string& accountId) override;
    void ChargeRequest(const AnalyticsCharge& charge) override;
    void ChargeSuccess(const std::string& orderId) override;
    void Reward(double amount, const std::string& reason) override;
    void ItemPurchase(const std::string& item, int32_t number, double price) override;
    void ItemUse(const std::string& item, int32_t number) override;
    void MissionBegin(const std::string& missionId) override;
    void MissionCompleted(const std::string& missionId) override;
    void MissionFailed(const std::string& missionId, const std::string& cause) override;
    void CustomEvent(const std::string& eventId, const AnalyticsParameters& parameters) override;

    // Writes one event line; `members` (a JSON object) follow "event" and "time".
    void WriteEvent(const std::string& event, const nlohmann::ordered_json& members);

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::string mPath;
    std::mutex mMutex;
    std::unique_ptr<std::FILE, FileCloser> mFile;
};

} // namespace skiff::engine
