// Cloud-account requests and form posts against a real account server on loopback that decrypts the
// TEA body with its own reference cipher, checks the SHA-1 signature and answers as configured; and the
// TLS check against a server whose certificate nobody trusts.
#include "SdkHost.h"
#include "ThrowawayCertificate.h"

#include "engine/crypto/Digest.h"
#include "engine/device/DesktopNativeActivity.h"
#include "engine/input/NativeActivityHost.h"
#include "engine/io/WebRequest.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/net/NetGameMgr.h"
#include "host/sdk/KOLTAGAMESDK.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace skiff::host::testing {
namespace {

// The test gives these to the SDK through the environment, and the account server uses the same
// values to check what arrives. The key has the 16 bytes TEA needs; the secret is appended to the
// plain text before signing.
constexpr const char* KEY = "0123456789abcdef";
constexpr const char* SECRET = "00112233445566778899aabbccddeeff";
constexpr const char* PASSWORD = "hunter2-secret";

// The account server's own TEA decryption, written from the published reference code.
void ReferenceTeaDecrypt(uint32_t* v, const uint32_t* k) {
    // Decryption runs the 32 rounds backwards, so sum starts at its final value: 32 * 0x9E3779B9
    // modulo 2^32 is 0xC6EF3720. It is back at 0 after the loop.
    uint32_t v0 = v[0], v1 = v[1], sum = 0xC6EF3720;
    for (int i = 0; i < 32; i++) {
        // v1 is undone before v0, the reverse of encryption; swapping the two lines would mix in
        // the wrong half. The unsigned arithmetic wraps by design of the cipher.
        v1 -= ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
        v0 -= ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        sum -= 0x9E3779B9;
    }
    v[0] = v0;
    v[1] = v1;
}

// Gives two lower-case digits per byte, high half first (0x0A becomes "0a"). Signatures are
// compared as text, so the case of the digits matters.
std::string Sha1Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += DIGITS[digest[i] >> 4];
        hex += DIGITS[digest[i] & 15];
    }
    return hex;
}

// The listening thread is started but may not be serving yet; bounded, far above what it needs.
void WaitUntilRunning(const httplib::Server& server) {
    for (int i = 0; i < 10000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// What one signed request carried, as the server read it.
struct SignedBody {
    std::string dataHex;
    std::string sign;
    std::string plain; // empty when it did not decrypt or the signature was wrong
};

// Listens on a thread of its own while the test runs the host. What the handlers share with the
// test (answers, recorded bodies, form body) is read and written under the mutex.
class AccountServer {
public:
    AccountServer() {
        server.Get("/register", [this](const httplib::Request& request, httplib::Response& response) {
            Answer(request, response, registerAnswer);
        });
        server.Get("/login", [this](const httplib::Request& request, httplib::Response& response) {
            Answer(request, response, loginAnswer);
        });
        server.Get("/keepalive", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            ++keepaliveHits;
            response.set_content(keepaliveAnswer, "application/json");
        });
        server.Post("/form", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            formBody = request.body;
            response.set_content("ok|cut here", "text/plain");
        });
        server.Get("/fail", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
        // One request per connection: an idle kept-alive connection would hold up the server's stop.
        server.set_keep_alive_max_count(1);
        // Binding comes before the thread starts, so the port is known to Url() by the time the
        // constructor ends. listen_after_bind blocks until the server is stopped, hence the
        // thread.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        WaitUntilRunning(server);
    }
    // Stopping makes listen_after_bind return, so the join can end. Without the join, destroying a
    // running std::thread would terminate the program.
    ~AccountServer() {
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Returns a copy, so a case can go through it while a handler appends.
    std::vector<SignedBody> Bodies() {
        std::lock_guard lock(mutex);
        return bodies;
    }

    // Public because cases lock it themselves to change keepaliveAnswer or to read formBody.
    std::mutex mutex;
    // The errno is a text here and a number in the login answer; the cases expect success from
    // both.
    std::string registerAnswer = R"({"errno":"200","uid":"77"})";
    std::string loginAnswer = R"({"errno":200,"token":"tok-9"})";
    std::string keepaliveAnswer = R"({"errno":200,"keepalive":"ka-1"})";
    int keepaliveHits = 0;
    std::string formBody;

private:
    // Undoes the client's steps in reverse: hex to bytes, TEA block by block, padding off, then
    // the signature. A request that fails is answered with 403.
    void Answer(const httplib::Request& request, httplib::Response& response, const std::string& answer) {
        SignedBody body{request.get_param_value("data"), request.get_param_value("sign"), {}};
        std::string cipher;
        // Takes two digits at a time; a single digit left at the end is ignored. Written as i + 1
        // < size so that an empty text does not wrap around.
        for (size_t i = 0; i + 1 < body.dataHex.size(); i += 2)
            cipher += static_cast<char>(std::stoi(body.dataHex.substr(i, 2), nullptr, 16));
        uint32_t key[4];
        // Key and blocks are copied in the machine's own byte order, so "0123" becomes 0x33323130
        // on a little-endian machine. The client has to load its words the same way.
        std::memcpy(key, KEY, 16);
        // TEA works on 8-byte blocks. Any other length leaves plain empty and ends in the 403
        // below.
        if (!cipher.empty() && cipher.size() % 8 == 0) {
            for (size_t at = 0; at < cipher.size(); at += 8) {
                uint32_t block[2];
                std::memcpy(block, cipher.data() + at, 8);
                ReferenceTeaDecrypt(block, key);
                std::memcpy(cipher.data() + at, block, 8);
            }
            // The last byte says how many bytes of padding to drop. If it exceeds the length, the
            // subtraction wraps and substr keeps the whole text, leaving the signature check to
            // decide.
            const size_t padding = static_cast<uint8_t>(cipher.back());
            std::string plain = cipher.substr(0, cipher.size() - padding);
            // The signature covers the plain text followed by the secret, not the cipher text, so
            // it can only be checked after decryption.
            if (Sha1Hex(plain + SECRET) == body.sign) body.plain = plain;
        }
        std::lock_guard lock(mutex);
        // Recorded before the verdict, refused requests included. An empty Bodies() in a case
        // therefore means that no signed request arrived at all.
        bodies.push_back(body);
        if (body.plain.empty()) {
            response.status = 403;
            return;
        }
        response.set_content(answer, "application/json");
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::vector<SignedBody> bodies;
};

class CloudAccountTest : public SdkHostTest {
protected:
    // The settings are in place before the launch. The Lua global "sdk" is what the cases below
    // call.
    void SetUp() override {
        setenv("SKIFF_CLOUD_KEY", KEY, 1);
        setenv("SKIFF_CLOUD_SECRET", SECRET, 1);
        Launch();
        Run("sdk = KOLTAGAMESDK.GetInstance()");
    }
    // Clears the process-wide variables even when an assertion ended the case early, so that later
    // cases do not inherit them.
    void TearDown() override {
        unsetenv("SKIFF_CLOUD_KEY");
        unsetenv("SKIFF_CLOUD_SECRET");
    }
    bool WaitForMessages(size_t count) {
        // The count is a total, not a number of new messages; a case that already has some must
        // add them, as the loop over the answers below does.
        return RunUntilReal([&] { return Messages().size() >= count; });
    }
    // Looks in the captured log for the password, the token and keepalive value of the server's
    // default answers, the signing secret and the key.
    void ExpectNothingSecretLogged() {
        for (const auto& line : log.Lines()) {
            EXPECT_EQ(line.message.find(PASSWORD), std::string::npos) << line.message;
            EXPECT_EQ(line.message.find("tok-9"), std::string::npos) << line.message;
            EXPECT_EQ(line.message.find("ka-1"), std::string::npos) << line.message;
            EXPECT_EQ(line.message.find(SECRET), std::string::npos) << line.message;
            EXPECT_EQ(line.message.find(KEY), std::string::npos) << line.message;
        }
    }
    AccountServer server;
};

TEST_F(CloudAccountTest, RegistrationSendsASignedEncryptedBody) {
    Run("sdk:CloudRegister('" + server.Url("/register") + "', 'ann@example.com', '" + PASSWORD + "')");
    ASSERT_TRUE(WaitForMessages(1));
    // The message is its name, a tab, the server's answer unchanged, then "#" and the password as
    // typed. The scripts get the password this way, but the log must not.
    EXPECT_EQ(Messages()[0], std::string("CLOUD_REG_SUCCEED\t{\"errno\":\"200\",\"uid\":\"77\"}#") + PASSWORD);
    const auto bodies = server.Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    // Compared as text, so the order of the members counts too. The password travels as its MD5 in
    // hex.
    const std::string expected = "{\"device\":\"" + AppFacade::Instance().GetManager<NetGameMgr>()->GetMacAddress() +
                                 "\",\"usrname\":\"ann@example.com\",\"passwd\":\"" +
                                 engine::Md5Hex(std::string_view(PASSWORD)) + "\"}";
    EXPECT_EQ(bodies[0].plain, expected);
    // Padding always adds 1 to 8 bytes, and each byte takes two digits: 20 bytes of text become
    // 24, so 48 digits; 16 bytes also become 24, as a full block is added.
    EXPECT_EQ(bodies[0].dataHex.size(), 2 * (expected.size() / 8 + 1) * 8);
    EXPECT_EQ(bodies[0].sign.size(), 40u);
    ExpectNothingSecretLogged();
}

TEST_F(CloudAccountTest, LoginRunsBothStepsWithAFreshSaltEachTime) {
    // Both logins are started before either is waited for. Their messages are identical, so the
    // order in which they finish does not matter.
    for (int i = 0; i < 2; ++i)
        Run("sdk:CloudLogin('" + server.Url("/keepalive") + "', '" + server.Url("/login") + "', 'ann@example.com', '" +
            PASSWORD + "', 'chan-3')");
    ASSERT_TRUE(WaitForMessages(2));
    const std::string success =
        std::string("CLOUD_LOGIN_SUCCEED\t{\"errno\":200,\"token\":\"tok-9\"}#ann@example.com#") + PASSWORD;
    EXPECT_EQ(Messages(), (std::vector<std::string>{success, success}));
    const auto bodies = server.Bodies();
    ASSERT_EQ(bodies.size(), 2u);
    std::vector<std::string> salts;
    for (const SignedBody& body : bodies) {
        ASSERT_FALSE(body.plain.empty());
        // ordered_json keeps the members as they were sent; the plain json type would sort them by
        // name and hide a change of order.
        const auto members = nlohmann::ordered_json::parse(body.plain);
        std::vector<std::string> names;
        for (const auto& [name, value] : members.items()) names.push_back(name);
        EXPECT_EQ(names,
                  (std::vector<std::string>{"salt", "passwd", "keepalive", "usrname", "device", "appid", "channel"}));
        const std::string salt = members["salt"];
        EXPECT_EQ(salt.size(), 8u);
        // Hashed twice: MD5 of the password in hex, then MD5 of that text followed by the salt.
        // The salt has to be sent along for the server to repeat the second step.
        EXPECT_EQ(members["passwd"], engine::Md5Hex(engine::Md5Hex(std::string_view(PASSWORD)) + salt));
        // This value came from the first step's answer, which shows that the second request was
        // built from it.
        EXPECT_EQ(members["keepalive"], "ka-1");
        EXPECT_EQ(members["appid"], GameConst::APPGameID);
        EXPECT_EQ(members["channel"], "chan-3");
        salts.push_back(salt);
    }
    // With 92 possible characters in 8 places, two equal salts by chance are practically
    // impossible.
    EXPECT_NE(salts[0], salts[1]);
    ExpectNothingSecretLogged();
}

// A native side without a device id: the registration's "device" is empty.
class CloudWithoutDeviceIdTest : public SdkHostTest {
protected:
    void SetUp() override {
        setenv("SKIFF_CLOUD_KEY", KEY, 1);
        setenv("SKIFF_CLOUD_SECRET", SECRET, 1);
        // Swaps the native activity through the callback given to Launch; the server, key and
        // secret are as in the other cases.
        Launch([](engine::App& app) {
            app.Extension<engine::NativeActivityHost>().SetActivity(std::make_shared<engine::DesktopNativeActivity>());
        });
    }
    void TearDown() override {
        unsetenv("SKIFF_CLOUD_KEY");
        unsetenv("SKIFF_CLOUD_SECRET");
    }
    AccountServer server;
};

TEST_F(CloudWithoutDeviceIdTest, TheRegistrationBodyHasAnEmptyDevice) {
    KOLTAGAMESDK::GetInstance().CloudRegister(server.Url("/register"), "a@b", "pw");
    ASSERT_TRUE(RunUntilReal([&] { return !Messages().empty(); }));
    ASSERT_EQ(server.Bodies().size(), 1u);
    // Only the beginning is compared, as the password hash follows. A non-empty plain text also
    // means that the signature was right.
    EXPECT_TRUE(server.Bodies()[0].plain.starts_with(R"({"device":"","usrname":"a@b",)")) << server.Bodies()[0].plain;
}

TEST(CloudSalt, SaltsUseTheWholeAlphabet) {
    // 62 letters and digits plus 30 signs. The double quote and the backslash are left out, the
    // two printable ASCII characters that JSON has to escape.
    const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                 "!#$%&'()*+,-./:;<=>?@[]^_`{|}~";
    std::set<char> seen;
    for (int i = 0; i < 300; ++i) {
        const std::string salt = KOLTAGAMESDK::DrawSalt();
        ASSERT_EQ(salt.size(), 8u);
        for (char c : salt) {
            ASSERT_NE(alphabet.find(c), std::string::npos) << salt;
            seen.insert(c);
        }
    }
    // 2,400 draws from 92 characters: a source stuck on a part of the alphabet shows here.
    EXPECT_GT(seen.size(), 85u);
}

TEST_F(CloudAccountTest, AFirstStepThatDoesNotAllowLoginReportsFailureAndStops) {
    // In order: another errno, no JSON, an errno without the keepalive value, a keepalive value
    // without errno, and an array instead of an object.
    for (const char* answer : {R"({"errno":500,"keepalive":"ka-1"})", "not json at all", R"({"errno":"200"})",
                               R"({"keepalive":"ka-1"})", R"([200])"}) {
        {
            // The handler reads this answer on a server thread. The inner block releases the lock
            // before the request starts; held longer, it would block the handler and the wait
            // below would fail.
            std::lock_guard lock(server.mutex);
            server.keepaliveAnswer = answer;
        }
        const size_t before = Messages().size();
        Run("sdk:CloudLogin('" + server.Url("/keepalive") + "', '" + server.Url("/login") + "', 'a@b', 'pw', 'c')");
        ASSERT_TRUE(WaitForMessages(before + 1)) << answer;
        EXPECT_EQ(Messages().back(), "CLOUD_NET_FAILED\t") << answer;
    }
    // The first step is unsigned and not recorded, so an empty list shows that the login request
    // was never sent.
    EXPECT_TRUE(server.Bodies().empty());
}

TEST_F(CloudAccountTest, FailedRequestsReportNetFailed) {
    Run("sdk:CloudRegister('" + server.Url("/fail") + "', 'a@b', 'pw')");
    // Only the first step's address fails here; the login address would have worked.
    Run("sdk:CloudLogin('" + server.Url("/fail") + "', '" + server.Url("/login") + "', 'a@b', 'pw', 'c')");
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"CLOUD_NET_FAILED\t", "CLOUD_NET_FAILED\t"}));
    EXPECT_TRUE(log.Contains("Web Request Failed: "));
}

TEST_F(CloudAccountTest, FormPostsSendTheFieldsAndReportTheOutcome) {
    Run("sdk:UrlRequest('" + server.Url("/form") + "', '{\"b\":\"x y\",\"a\":5,\"c\":true}', 'shop')");
    ASSERT_TRUE(WaitForMessages(1));
    // The response "ok|cut here" is cut at its "|" on the way to the scripts.
    EXPECT_EQ(Messages()[0], "WEBREQUEST\tshop,1,ok");
    {
        std::lock_guard lock(server.mutex);
        // The fields keep the order of the JSON text (b, a, c), the space becomes "+", and the
        // number and the boolean are written as plain text.
        EXPECT_EQ(server.formBody, "b=x+y&a=5&c=true");
    }
    // The server has no such path and answers 404. The second request has unusable parameters, and
    // its refusal is expected first although it was started last.
    Run("sdk:UrlRequest('" + server.Url("/absent") + "', '{}', 'gone')");
    Run("sdk:UrlRequest('" + server.Url("/form") + "', 'not an object', 'bad')");
    ASSERT_TRUE(WaitForMessages(3));
    const auto messages = Messages();
    EXPECT_EQ(messages[1], "WEBREQUEST\tbad,0,the parameters are not a JSON object");
    EXPECT_TRUE(messages[2].starts_with("WEBREQUEST\tgone,0,")) << messages[2];
    EXPECT_NE(messages[2].find("404"), std::string::npos) << messages[2];
    EXPECT_TRUE(log.Contains("UrlRequest: " + server.Url("/form") + " \nmsgname:shop"));
}

TEST_F(CloudAccountTest, MissingSettingsAreRefusedWithoutNamingTheSecret) {
    unsetenv("SKIFF_CLOUD_KEY");
    // Unset after the launch and still noticed, so the setting is looked up when the call is made.
    // The error is raised straight into the calling script.
    EXPECT_NE(ErrorOf("sdk:CloudRegister('" + server.Url("/register") + "', 'a@b', 'pw')").find("SKIFF_CLOUD_KEY"),
              std::string::npos);
    setenv("SKIFF_CLOUD_KEY", "short", 1);
    // The number at the end of the message is the length of the key given: "short" has 5
    // characters.
    EXPECT_EQ(ErrorOf("sdk:CloudRegister('" + server.Url("/register") + "', 'a@b', 'pw')"),
              "TEA key must be 16 bytes.5");
    EXPECT_TRUE(server.Bodies().empty());
}

TEST_F(CloudAccountTest, ALoginWhoseSecondStepCannotBeSignedReportsFailure) {
    unsetenv("SKIFF_CLOUD_SECRET");
    // The signature is needed only after the first step's answer, when the script's call has
    // already returned. The failure therefore comes as a message, with the missing setting named
    // in the log, and not as a raised error.
    Run("sdk:CloudLogin('" + server.Url("/keepalive") + "', '" + server.Url("/login") + "', 'a@b', 'pw', 'c')");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(Messages()[0], "CLOUD_NET_FAILED\t");
    EXPECT_TRUE(log.Contains("SKIFF_CLOUD_SECRET"));
    EXPECT_TRUE(server.Bodies().empty());
}

TEST_F(CloudAccountTest, SettingsComeFromThePackagedSettingsFile) {
    unsetenv("SKIFF_CLOUD_KEY");
    unsetenv("SKIFF_CLOUD_SECRET");
    // With the variables gone, key and secret are taken from this file, written after the launch
    // but before the first request.
    mRoot.Write("package/Setup/GameSetting.xml",
                std::string("<root><cloudaccount key=\"") + KEY + "\" secret=\"" + SECRET + "\"/></root>");
    Run("sdk:CloudRegister('" + server.Url("/register") + "', 'a@b', 'pw')");
    ASSERT_TRUE(WaitForMessages(1));
    // The server accepts a body only if it decrypts with the key and its signature fits the
    // secret, so success proves that both values were read from the file.
    EXPECT_TRUE(Messages()[0].starts_with("CLOUD_REG_SUCCEED\t")) << Messages()[0];
}

TEST_F(CloudAccountTest, ServersWithUntrustedCertificatesAreRefused) {
    skiff::test::ScratchFolder folder;
    const ThrowawayCertificate certificate = MakeThrowawayCertificate(folder.Path());
    httplib::SSLServer tls(certificate.certificate.c_str(), certificate.key.c_str());
    ASSERT_TRUE(tls.is_valid());
    // Needs no lock: the handler writes it on a server thread, and the case reads it only after
    // that thread has been joined.
    int hits = 0;
    tls.Get("/keepalive", [&](const httplib::Request&, httplib::Response& response) {
        ++hits;
        response.set_content(R"({"errno":200,"keepalive":"k"})", "application/json");
    });
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { tls.listen_after_bind(); });
    WaitUntilRunning(tls);
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/keepalive";
    Run("sdk:CloudLogin('" + url + "', '" + url + "', 'a@b', 'pw', 'c')");
    // Kept for later instead of asserted here: a failing ASSERT returns at once, and leaving with
    // the thread still unjoined would terminate the whole test program.
    const bool reported = WaitForMessages(1);
    tls.stop();
    serving.join();
    ASSERT_TRUE(reported);
    EXPECT_EQ(Messages()[0], "CLOUD_NET_FAILED\t");
    // No hit means that the client gave up during the TLS handshake, before sending any request.
    EXPECT_EQ(hits, 0);
    EXPECT_TRUE(log.Contains("certificate"));
}

} // namespace
} // namespace skiff::host::testing
