#pragma once
// Analytics: the game-analytics SDK as the host uses it (start, the player's account and its attributes,
// virtual-currency charges and rewards, items, missions, custom events). A phone port puts the vendor's
// SDK behind it; the desktop writes the events to a file (JsonLineAnalytics).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace skiff::engine {

// A custom event's parameters in the order they were given; values are integers or texts.
using AnalyticsValue = std::variant<int32_t, std::string>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

class AnalyticsAccount {
public:
    virtual ~AnalyticsAccount() = default;
    virtual const std::string& AccountId() const = 0;
    virtual void SetGameServer(const std::string& server) = 0;
    virtual void SetAccountName(const std::string& name) = 0;
    virtual void SetAge(int32_t age) = 0;
    virtual void SetGender(int32_t gender) = 0;
    virtual void SetLevel(int32_t level) = 0;
};

struct AnalyticsCharge {
    std::string orderId;
    std::string iapId;
    double currencyAmount = 0;
    std::string currencyType;
    double virtualCurrencyAmount = 0;
    std::string paymentType;
};

class Analytics {
public:
    virtual ~Analytics() = default;

    virtual void Start(const std::string& appId, const std::string& channelId) = 0;
    virtual std::shared_ptr<AnalyticsAccount> SetAccount(const std::string& accountId) = 0;
    virtual void ChargeRequest(const AnalyticsCharge& charge) = 0;
    virtual void ChargeSuccess(const std::string& orderId) = 0;
    virtual void Reward(double amount, const std::string& reason) = 0;
    virtual void ItemPurchase(const std::string& item, int32_t number, double price) = 0;
    virtual void ItemUse(const std::string& item, int32_t number) = 0;
    virtual void MissionBegin(const std::string& missionId) = 0;
    virtual void MissionCompleted(const std::string& missionId) = 0;
    virtual void MissionFailed(const std::string& missionId, const std::string& cause) = 0;
    virtual void CustomEvent(const std::string& eventId, const AnalyticsParameters& parameters) = 0;
};

} // namespace skiff::engine
