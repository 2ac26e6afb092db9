// The analytics wrapper over the desktop's event file: the kept account, the decoding of charge and
// custom-event texts, their refusals (nothing written), and one flushed line per event.
#include "host/sdk/AnalyticsGameSdk.h"

#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include "engine/device/JsonLineAnalytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace skiff::host {
namespace {

using Json = nlohmann::json;

// Drives the SDK through its static functions with a sink writing to the case's own scratch
// folder, then judges the calls by the lines found in that file.
class AnalyticsGameSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSink = std::make_shared<engine::JsonLineAnalytics>((mFolder / "data" / "analytics.jsonl").string());
        AnalyticsGameSdk::UseSdk(mSink);
    }

    // Every line of the file, read while the sink is still open: each is on disk once its call returns.
    std::vector<Json> Lines() const {
        // getline adds no extra entry for the file's last newline, and an empty file gives an
        // empty list, which the refusal cases rely on. Json::parse throws on a half-written line,
        // so a truncated event fails the case.
        std::vector<Json> lines;
        std::istringstream text(mFolder.Read("data/analytics.jsonl"));
        for (std::string line; std::getline(text, line);) lines.push_back(Json::parse(line));
        return lines;
    }

    skiff::test::ScratchFolder mFolder;
    std::shared_ptr<engine::JsonLineAnalytics> mSink;
    // Last, so that it goes first: the SDK in use lets the sink go before its folder is removed.
    skiff::test::RunContext mContext;
};

TEST_F(AnalyticsGameSdkTest, CustomEventsDecodeIntegersTextsAndSkipBrokenEntries) {
    // Entries are split at "|" and fields at ",". "broken" has no value and is dropped,
    // "extra,1,ignored" keeps only its second field, and "neg,-5" shows that signs are parsed.
    AnalyticsGameSdk::CustomEvent("levelup", "level,12|name,abc|broken|extra,1,ignored|neg,-5");
    AnalyticsGameSdk::CustomEvent("empty", "");
    AnalyticsGameSdk::CustomEvent("bare");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "custom");
    EXPECT_EQ(lines[0]["eventId"], "levelup");
    EXPECT_EQ(lines[0]["parameters"], Json::parse(R"({"level":12,"name":"abc","extra":1,"neg":-5})"));
    // Checked apart from the comparison above, because the JSON library treats 12 and 12.0 as
    // equal.
    EXPECT_TRUE(lines[0]["parameters"]["level"].is_number_integer());
    // An empty text and a left-out argument both give an empty object, not a missing member.
    EXPECT_EQ(lines[1]["parameters"], Json::object());
    EXPECT_EQ(lines[2]["parameters"], Json::object());
}

TEST_F(AnalyticsGameSdkTest, ValuesOutsideThirtyTwoBitsStayTexts) {
    // 2147483647 is the largest int32_t; one more stays a text, as do a fraction and a number with
    // a leading space, which keeps that space. std::get throws on the wrong alternative, so these
    // lines check the type as well as the value, and the indexes check that the order is kept.
    const auto parameters = AnalyticsGameSdk::DecodeCustomEvent("big,2147483648|ok,2147483647|f,1.5|sp, 3");
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(std::get<std::string>(parameters[0].second), "2147483648");
    EXPECT_EQ(std::get<int32_t>(parameters[1].second), 2147483647);
    EXPECT_EQ(std::get<std::string>(parameters[2].second), "1.5");
    EXPECT_EQ(std::get<std::string>(parameters[3].second), " 3");
}

TEST_F(AnalyticsGameSdkTest, ChargeTextsReachTheFileWithNumbersParsed) {
    AnalyticsGameSdk::ChargeRequest("order-7|gem_pack|4.99|USD|500|card");
    AnalyticsGameSdk::ChargeSuccess("order-7");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "charge.request");
    EXPECT_EQ(lines[0]["orderId"], "order-7");
    EXPECT_EQ(lines[0]["iapId"], "gem_pack");
    // get<double> throws on a JSON string, so this also shows that the amount was written as a
    // number.
    EXPECT_DOUBLE_EQ(lines[0]["currencyAmount"].get<double>(), 4.99);
    EXPECT_EQ(lines[0]["currencyType"], "USD");
    EXPECT_DOUBLE_EQ(lines[0]["virtualCurrencyAmount"].get<double>(), 500);
    EXPECT_EQ(lines[0]["paymentType"], "card");
    EXPECT_EQ(lines[1]["event"], "charge.success");
}

TEST_F(AnalyticsGameSdkTest, BadTextsAreRefusedAndNothingIsSent) {
    // In order: five fields instead of six, a price that is no number, a virtual amount that is no
    // number, an empty price, a space after the price, and no text at all.
    for (const char* charge : {"a|b|4.99|USD|500", "a|b|cheap|USD|500|card", "a|b|4.99|USD|lots|card",
                               "a|b||USD|500|card", "a|b|4.99 |USD|500|card", ""})
        EXPECT_THROW(AnalyticsGameSdk::ChargeRequest(charge), std::invalid_argument) << charge;
    // A repeated name is refused even with another entry in between, while an entry without a
    // value is merely skipped.
    EXPECT_THROW(AnalyticsGameSdk::CustomEvent("twice", "k,1|other,2|k,3"), std::invalid_argument);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(AnalyticsGameSdkTest, AccountSettersWaitForAnAccount) {
    // The case must begin with no account set. Until there is one, the setters neither throw nor
    // write.
    AnalyticsGameSdk::SetLevel(3);
    AnalyticsGameSdk::SetAccountName("nobody");
    EXPECT_TRUE(Lines().empty());
    AnalyticsGameSdk::SetAccount("player-1");
    AnalyticsGameSdk::SetLevel(4);
    AnalyticsGameSdk::SetGameServer("s1");
    const auto lines = Lines();
    // Three lines, not five: the level and name given before the account are not sent later.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "account");
    EXPECT_EQ(lines[1]["event"], "account.level");
    EXPECT_EQ(lines[1]["account"], "player-1");
    EXPECT_EQ(lines[1]["level"], 4);
    EXPECT_EQ(lines[2]["server"], "s1");
}

TEST_F(AnalyticsGameSdkTest, EveryOtherOperationWritesItsEvent) {
    AnalyticsGameSdk::Init("app", "chan");
    AnalyticsGameSdk::GetReward(25.5, "daily");
    AnalyticsGameSdk::ItemPurchase("sword", 2, 30);
    AnalyticsGameSdk::ItemUse("potion", 1);
    AnalyticsGameSdk::MissionBegin("m1");
    AnalyticsGameSdk::MissionCompleted("m1");
    AnalyticsGameSdk::MissionFailed("m2", "timeout");
    // The whole list is compared, so an operation that writes two events, none, or one out of turn
    // fails here. Init's event is "start".
    std::vector<std::string> events;
    for (const Json& line : Lines()) events.push_back(line["event"]);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "reward", "item.purchase", "item.use", "mission.begin",
                                                "mission.completed", "mission.failed"}));
    EXPECT_EQ(Lines()[0]["appId"], "app");
    EXPECT_EQ(Lines()[6]["cause"], "timeout");
}

TEST(AnalyticsConfiguration, TheApplicationIdIsASettingWithTheDefault) {
    // The environment belongs to the whole process, so a value inherited from outside would hide
    // the default. The unset at the end keeps "OTHER" from reaching later cases.
    unsetenv(AnalyticsGameSdk::APP_ID_ENVIRONMENT);
    EXPECT_EQ(AnalyticsGameSdk::ConfiguredAppId(), "7E19A05D6F2B48C3A9D07E15B62F4C88");
    setenv(AnalyticsGameSdk::APP_ID_ENVIRONMENT, "OTHER", 1);
    EXPECT_EQ(AnalyticsGameSdk::ConfiguredAppId(), "OTHER");
    unsetenv(AnalyticsGameSdk::APP_ID_ENVIRONMENT);
}

} // namespace
} // namespace skiff::host
