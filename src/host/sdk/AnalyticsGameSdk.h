#pragma once
// AnalyticsGameSdk: the scripts' and the start-up's reports to the analytics SDK. It keeps the current
// player's account and decodes the scripts' compact texts for charge requests ("order|item|money|
// currency|coins|payment") and custom events ("key,value|key,value"). The SDK is the application's
// (NOTE: on the desktop, JsonLineAnalytics writing "analytics.jsonl" in the data directory).

#include "engine/device/Analytics.h"

#include <memory>
#include <string>

namespace skiff::host {

class AnalyticsGameSdk {
public:
    // The application id and channel the start-up reports when the settings name none.
    static constexpr const char* DEFAULT_APP_ID = "7E19A05D6F2B48C3A9D07E15B62F4C88";
    static constexpr const char* DEFAULT_CHANNEL = "szf_div"; // sic: a fixed name
    static constexpr const char* APP_ID_ENVIRONMENT = "SKIFF_ANALYTICS_APPID";
    // The configured application id: SKIFF_ANALYTICS_APPID, else the default.
    static std::string ConfiguredAppId();

    static void Init(const std::string& id, const std::string& channel);
    static void SetAccount(const std::string& playerid);
    static void SetGameServer(const std::string& servername);
    static void SetAccountName(const std::string& playername);
    static void SetAge(int32_t age);
    static void SetGender(int32_t gender);
    static void SetLevel(int32_t level);
    // Throws std::invalid_argument, sending nothing, for fewer than six fields or fields 3 and 5 that are
    // not decimal numbers.
    static void ChargeRequest(const std::string& param);
    static void ChargeSuccess(const std::string& orderid);
    static void GetReward(double num, const std::string& reason);
    static void ItemPurchase(const std::string& name, int32_t number, double diamond);
    static void ItemUse(const std::string& name, int32_t number);
    static void MissionBegin(const std::string& missionId);
    static void MissionCompleted(const std::string& missionId);
    static void MissionFailed(const std::string& missionId, const std::string& failedCause);
    // Throws std::invalid_argument, sending nothing, when a key is named twice.
    static void CustomEvent(const std::string& eventid, const std::string& content);
    static void CustomEvent(const std::string& eventid);

    // The custom-event table of a content text (integers where a value parses as a 32-bit integer).
    static engine::AnalyticsParameters DecodeCustomEvent(const std::string& content);
    static engine::AnalyticsCharge DecodeCharge(const std::string& param);

    // The SDK in use: the one set here, else the desktop's file in the current data directory (made on
    // first use). Setting one (or none) forgets the kept account.
    static engine::Analytics& Sdk();
    static void UseSdk(std::shared_ptr<engine::Analytics> sdk);

    // The kept account, none until SetAccount.
    static std::shared_ptr<engine::AnalyticsAccount> account;
};

} // namespace skiff::host
