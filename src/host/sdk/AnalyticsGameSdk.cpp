// The analytics wrapper: the kept account, the decoding of the scripts' texts, the SDK in use.
#include "host/sdk/AnalyticsGameSdk.h"

#include "engine/device/JsonLineAnalytics.h"
#include "engine/io/Paths.h"

#include <charconv>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <vector>

namespace skiff::host {

// Reports arrive as static calls, are decoded where they carry packed text, and go to the object
// Sdk() returns, which is made on first use. SetAccount keeps the account that object hands back;
// the profile setters work on it and silently do nothing while there is none, so SetAccount has to
// come first. Changing the SDK, through UseSdk or a new data directory, drops the account because
// it came from the former SDK. This state has no lock, so calls must not overlap across threads.
std::shared_ptr<engine::AnalyticsAccount> AnalyticsGameSdk::account;

namespace {

// The two fields change together: an empty path marks an SDK given through UseSdk, which Sdk()
// then never treats as stale.
struct SdkInUse {
    std::shared_ptr<engine::Analytics> sdk;
    // Set when the sdk is the desktop file made here: the file of another data directory is not reused.
    std::string defaultFilePath;
};

SdkInUse& CurrentSdk() {
    // Built at the first call, so it is ready even if another static initializer gets here early.
    static SdkInUse inUse;
    return inUse;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        // Empty parts are kept, so the result has one more part than there are separators: "a||b"
        // gives "a", "" and "b", and an empty text gives one empty part. DecodeCharge relies on
        // this to keep field positions fixed.
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A whole decimal number with optional sign, fraction and exponent; nothing else (no spaces, no "inf").
bool ParseDecimal(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars does not accept a leading plus, so it is stepped over first.
    if (begin != end && *begin == '+') ++begin;
    auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // stop == end refuses trailing characters: "12.5x" parses up to the x and is rejected.
    return error == std::errc() && stop == end && begin != end;
}

bool ParseInt32(const std::string& text, int32_t& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [stop, error] = std::from_chars(begin, end, value);
    // Out-of-range values fail too: 2147483647 is accepted, 2147483648 is not.
    return error == std::errc() && stop == end && begin != end;
}

std::string DefaultFilePath() {
    return engine::Paths::PersistentDataPath() + "/" + engine::JsonLineAnalytics::FILE_NAME;
}

} // namespace

std::string AnalyticsGameSdk::ConfiguredAppId() {
    const char* configured = std::getenv(APP_ID_ENVIRONMENT);
    return configured != nullptr && *configured != '\0' ? configured : DEFAULT_APP_ID;
}

engine::Analytics& AnalyticsGameSdk::Sdk() {
    SdkInUse& inUse = CurrentSdk();
    // The path is worked out again at each call, so a changed data directory is noticed at the
    // next report. While it stays the same, the existing object is reused.
    const bool stale =
        inUse.sdk != nullptr && !inUse.defaultFilePath.empty() && inUse.defaultFilePath != DefaultFilePath();
    if (inUse.sdk == nullptr || stale) {
        inUse.defaultFilePath = DefaultFilePath();
        inUse.sdk = std::make_shared<engine::JsonLineAnalytics>(inUse.defaultFilePath);
        account.reset();
    }
    return *inUse.sdk;
}

void AnalyticsGameSdk::UseSdk(std::shared_ptr<engine::Analytics> sdk) {
    // A null sdk is allowed: the next Sdk() call then makes the desktop file again.
    CurrentSdk() = SdkInUse{std::move(sdk), {}};
    account.reset();
}

void AnalyticsGameSdk::Init(const std::string& id, const std::string& channel) { Sdk().Start(id, channel); }

// Sdk() may clear account while replacing a stale SDK; the assignment happens after that, so the
// new account stays.
void AnalyticsGameSdk::SetAccount(const std::string& playerid) { account = Sdk().SetAccount(playerid); }

void AnalyticsGameSdk::SetGameServer(const std::string& servername) {
    // This uses the kept account directly, so a setter called early does not create an SDK.
    if (account) account->SetGameServer(servername);
}
void AnalyticsGameSdk::SetAccountName(const std::string& playername) {
    if (account) account->SetAccountName(playername);
}
void AnalyticsGameSdk::SetAge(int32_t age) {
    if (account) account->SetAge(age);
}
void AnalyticsGameSdk::SetGender(int32_t gender) {
    if (account) account->SetGender(gender);
}
void AnalyticsGameSdk::SetLevel(int32_t level) {
    if (account) account->SetLevel(level);
}

engine::AnalyticsCharge AnalyticsGameSdk::DecodeCharge(const std::string& param) {
    const std::vector<std::string> fields = Split(param, '|');
    // Fields past the sixth are ignored, not refused.
    if (fields.size() < 6)
        throw std::invalid_argument("AnalyticsGameSdk.ChargeRequest: expected 6 fields separated by \"|\", got " +
                                    std::to_string(fields.size()));
    // Both amounts start at 0 and are filled by the parses below. "o1|gem|9.99|USD|100|card"
    // yields 9.99 and 100. The error messages count fields from 1, so fields[2] is field 3.
    engine::AnalyticsCharge charge{fields[0], fields[1], 0, fields[3], 0, fields[5]};
    if (!ParseDecimal(fields[2], charge.currencyAmount))
        throw std::invalid_argument("AnalyticsGameSdk.ChargeRequest: field 3 (amount of money) is not a number");
    if (!ParseDecimal(fields[4], charge.virtualCurrencyAmount))
        throw std::invalid_argument("AnalyticsGameSdk.ChargeRequest: field 5 (amount of currency) is not a number");
    return charge;
}

// Decoding happens while the argument is built, so a malformed text throws before the SDK's
// ChargeRequest is entered.
void AnalyticsGameSdk::ChargeRequest(const std::string& param) { Sdk().ChargeRequest(DecodeCharge(param)); }

void AnalyticsGameSdk::ChargeSuccess(const std::string& orderid) { Sdk().ChargeSuccess(orderid); }
void AnalyticsGameSdk::GetReward(double num, const std::string& reason) { Sdk().Reward(num, reason); }
void AnalyticsGameSdk::ItemPurchase(const std::string& name, int32_t number, double diamond) {
    Sdk().ItemPurchase(name, number, diamond);
}
void AnalyticsGameSdk::ItemUse(const std::string& name, int32_t number) { Sdk().ItemUse(name, number); }
void AnalyticsGameSdk::MissionBegin(const std::string& missionId) { Sdk().MissionBegin(missionId); }
void AnalyticsGameSdk::MissionCompleted(const std::string& missionId) { Sdk().MissionCompleted(missionId); }
void AnalyticsGameSdk::MissionFailed(const std::string& missionId, const std::string& failedCause) {
    Sdk().MissionFailed(missionId, failedCause);
}

engine::AnalyticsParameters AnalyticsGameSdk::DecodeCustomEvent(const std::string& content) {
    engine::AnalyticsParameters parameters;
    if (content.empty()) return parameters;
    std::set<std::string> seen;
    for (const std::string& entry : Split(content, '|')) {
        const std::vector<std::string> parts = Split(entry, ',');
        // An entry without a comma is skipped before its key is recorded, so a trailing "|" does
        // no harm and "a|a,1" is no duplicate. Parts after the second are ignored.
        if (parts.size() < 2) continue;
        if (!seen.insert(parts[0]).second)
            throw std::invalid_argument("AnalyticsGameSdk.CustomEvent: the key '" + parts[0] + "' is given twice");
        int32_t number = 0;
        // "level,12|map,forest|big,3000000000" gives the integer 12 and the texts "forest" and
        // "3000000000", the last being too large for 32 bits.
        if (ParseInt32(parts[1], number))
            parameters.emplace_back(parts[0], number);
        else
            parameters.emplace_back(parts[0], parts[1]);
    }
    return parameters;
}

void AnalyticsGameSdk::CustomEvent(const std::string& eventid, const std::string& content) {
    Sdk().CustomEvent(eventid, DecodeCustomEvent(content));
}

void AnalyticsGameSdk::CustomEvent(const std::string& eventid) { Sdk().CustomEvent(eventid, {}); }

} // namespace skiff::host
