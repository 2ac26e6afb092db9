// The bridge's cloud-account requests (register, two-step login, signed GETs) and the scripts' form
// posts. Each runs as a step sequence of the bridge and reports its outcome through OnMessage. Account
// answers and passwords are never logged.
#include "engine/crypto/Digest.h"
#include "engine/crypto/Hex.h"
#include "engine/crypto/SecureRandom.h"
#include "engine/loop/WebRequestAwait.h"
#include "engine/ui/Utf8.h"
#include "host/core/GameConst.h"
#include "host/sdk/AccountResponse.h"
#include "host/sdk/CloudSettings.h"
#include "host/sdk/KOLTAGAMESDK.h"
#include "host/sdk/Tea.h"
#include "host/services/Util.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace skiff::host {

namespace {

// The salt's alphabet: digits, lower- and upper-case letters, then the punctuation, taken together.
constexpr std::string_view SALT_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "!#$%&'()*+,-./:;<=>?@[]^_`{|}~";
// The salt's length in characters, not in random bytes drawn.
constexpr size_t SALT_LENGTH = 8;

// Gives the text as a JSON literal, quotes and escapes included. Characters outside ASCII stay as
// UTF-8, and the replace handler substitutes invalid UTF-8, where the default handler would throw.
std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// {"a":"1","b":"2"}: members in the given order, no spaces.
std::string Body(std::initializer_list<std::pair<const char*, std::string>> members) {
    std::string body = "{";
    for (const auto& [name, value] : members) {
        // The opening brace alone makes size 1, so the comma is skipped before the first member
        // only.
        if (body.size() > 1) body += ',';
        body += Quoted(name);
        body += ':';
        body += Quoted(value);
    }
    body += '}';
    return body;
}

// Each character outside ASCII becomes one "?", as the server's decoder expects.
std::string AsciiForm(std::string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        const size_t start = position;
        // NextCodepoint moves position past the character it read, which is what advances the
        // loop.
        const char32_t codepoint = engine::NextCodepoint(text, position);
        // A character is kept only if it is ASCII and took exactly one byte. "é", two bytes in
        // UTF-8, gives a single "?", so the result can be shorter than the input.
        ascii += codepoint < 0x80 && position == start + 1 ? text[start] : '?';
    }
    return ascii;
}

std::string Md5Hex(const std::string& text) { return engine::Md5Hex(std::string_view(text)); }

// The parameters are taken by value because the coroutine outlives the call that started it: a
// reference to the caller's string could dangle once co_await suspends.
engine::Routine GetSequence(std::string url, KOLTAGAMESDK::RequestCallback callback, bool logResponse) {
    engine::WebRequest request = engine::WebRequest::Get(url);
    co_await request;
    if (request.Failed()) {
        const std::string error = request.Error();
        Util::Log("Web Request Failed: " + error);
        // Either branch runs the callback once, with the error text here or the answer below.
        callback(false, error);
        co_return;
    }
    if (logResponse) Util::Log("Web Request Result: " + request.Text());
    callback(true, request.Text());
}

// Same course as GetSequence, with the fields sent as a form; these parameters too must be values
// to survive the suspension.
engine::Routine PostSequence(std::string url, engine::FormFields fields, KOLTAGAMESDK::RequestCallback callback,
                             bool logResponse) {
    engine::WebRequest request = engine::WebRequest::PostForm(url, fields);
    co_await request;
    if (request.Failed()) {
        const std::string error = request.Error();
        Util::Log("Web Request Failed: " + error);
        callback(false, error);
        co_return;
    }
    if (logResponse) Util::Log("Web Request Result: " + request.Text());
    callback(true, request.Text());
}

} // namespace

std::string KOLTAGAMESDK::DrawSalt() {
    // Rejection sampling keeps every character equally likely: bytes past the last whole multiple of the
    // alphabet's size are drawn again.
    const size_t limit = 256 / SALT_ALPHABET.size() * SALT_ALPHABET.size();
    std::string salt;
    // The alphabet has 92 characters, so limit is 184: byte 183 gives index 91, the last one, byte
    // 92 wraps to "0", and 184 to 255 are dropped. A batch of 16 can thus yield fewer than 8
    // characters, and the loop then draws another.
    while (salt.size() < SALT_LENGTH) {
        engine::Result<engine::Bytes> random = engine::SecureRandomBytes(16);
        if (!random) throw std::runtime_error("the random source failed: " + random.ErrorText());
        for (uint8_t byte : *random)
            if (byte < limit && salt.size() < SALT_LENGTH) salt += SALT_ALPHABET[byte % SALT_ALPHABET.size()];
    }
    return salt;
}

// The cipher text is made from the ASCII form, while the signature hashes the body's own bytes
// followed by the secret. The two inputs differ as soon as the body holds a character outside
// ASCII.
std::string KOLTAGAMESDK::SignedQuery(const std::string& data, std::string_view key, std::string_view secret) {
    Tea tea;
    // The key has to be set before Encode uses it.
    tea.SetKey(engine::AsBytes(key));
    const std::string ascii = AsciiForm(data);
    const engine::Bytes cipherText = tea.Encode(engine::AsBytes(ascii), 0, static_cast<int>(ascii.size()));
    engine::Hasher hasher(engine::DigestKind::Sha1);
    hasher.Update(engine::AsBytes(data));
    hasher.Update(engine::AsBytes(secret));
    // Hex digits need no escaping in a URL, so the query can be appended as it is.
    return "data=" + engine::ToHex(cipherText) + "&sign=" + engine::ToHex(hasher.Finish());
}

// The settings are loaded anew for each request. A missing value throws before anything is sent,
// and the callback is then not called, so callers must handle the exception as well as the
// callback.
void KOLTAGAMESDK::CloudRequest(const std::string& url, const std::string& data, RequestCallback callback) {
    const CloudSettings settings = CloudSettings::Load();
    if (settings.CLOUD_KEY.empty())
        throw std::invalid_argument(std::string("the account server's key is not configured (set ") +
                                    CloudSettings::KEY_ENVIRONMENT + " or <cloudaccount key=...> in the settings)");
    if (settings.CLOUD_SECRET.empty())
        throw std::invalid_argument(std::string("the account server's secret is not configured (set ") +
                                    CloudSettings::SECRET_ENVIRONMENT +
                                    " or <cloudaccount secret=...> in the settings)");
    const std::string query = SignedQuery(data, settings.CLOUD_KEY, settings.CLOUD_SECRET);
    // The answers of signed requests carry account data: never logged.
    WebRequest(url + "?" + query, std::move(callback), false);
}

// Returns once the sequence is started; the outcome comes only through the callback.
void KOLTAGAMESDK::WebRequest(const std::string& url, RequestCallback callback, bool logResponse) {
    StartRoutine(GetSequence(url, std::move(callback), logResponse));
}

void KOLTAGAMESDK::WebRequest(const std::string& url, FormTable dict, RequestCallback callback, bool logResponse) {
    StartRoutine(PostSequence(url, std::move(dict), std::move(callback), logResponse));
}

// The request body carries only the password's digest. The plain password is captured because the
// success message hands it to the scripts, and that message is delivered with logging off.
void KOLTAGAMESDK::CloudRegister(const std::string& url, const std::string& email, const std::string& password) {
    const std::string body =
        Body({{"device", GetDeviceId().value_or("")}, {"usrname", email}, {"passwd", Md5Hex(password)}});
    // The callback runs when the request has ended, and the bridge may be destroyed by then. The
    // weak reference reads as none in that case, where a captured this would dangle.
    engine::Ref<KOLTAGAMESDK> self(this);
    CloudRequest(url, body, [self, password](bool success, const std::string& text) {
        if (!self) return;
        if (success)
            self->Deliver("CLOUD_REG_SUCCEED|" + text + "#" + password, false);
        else
            self->Deliver("CLOUD_NET_FAILED", true);
    });
}

// Step one fetches url1 and reads the keepalive value from the answer; step two passes it to
// RawCloudLogin with url2. A failed request, a refused answer and an exception from step two all
// fall through to the single failure message at the end.
void KOLTAGAMESDK::CloudLogin(const std::string& url1, const std::string& url2, const std::string& email,
                              const std::string& password, const std::string& channel) {
    engine::Ref<KOLTAGAMESDK> self(this);
    WebRequest(
        url1,
        [self, url2, email, password, channel](bool success, const std::string& text) {
            if (!self) return;
            if (success) {
                engine::Result<std::string> keepalive = ReadLoginKeepalive(text);
                if (keepalive) {
                    // A refusal of the second step (settings missing) has no script caller to reach any
                    // more: it is logged and reported as a failed login.
                    try {
                        self->RawCloudLogin(url2, email, password, *keepalive, channel);
                        // From here RawCloudLogin's own callback reports the outcome. Without this
                        // return the scripts would also get a failure message for a login still
                        // under way.
                        return;
                    } catch (const std::exception& error) {
                        Util::LogError(std::string("Cloud login: ") + error.what());
                    }
                } else {
                    Util::Log("Cloud login refused: " + keepalive.ErrorText());
                }
            }
            self->Deliver("CLOUD_NET_FAILED", true);
        },
        false);
}

void KOLTAGAMESDK::RawCloudLogin(const std::string& url, const std::string& email, const std::string& password,
                                 const std::string& keepalive, const std::string& channel) {
    // Drawn once and kept, because the body carries the salt beside the digest made with it, and
    // the two must match.
    const std::string salt = DrawSalt();
    // The inner digest equals the "passwd" value CloudRegister sends, so a receiver holding that
    // value can repeat the outer step with the salt given here.
    const std::string body = Body({{"salt", salt},
                                   {"passwd", Md5Hex(Md5Hex(password) + salt)},
                                   {"keepalive", keepalive},
                                   {"usrname", email},
                                   {"device", GetDeviceId().value_or("")},
                                   {"appid", GameConst::APPGameID},
                                   {"channel", channel}});
    engine::Ref<KOLTAGAMESDK> self(this);
    // Email and password are captured for the success message, which joins them to the answer with
    // "#" and is not logged.
    CloudRequest(url, body, [self, email, password](bool success, const std::string& text) {
        if (!self) return;
        if (success)
            self->Deliver("CLOUD_LOGIN_SUCCEED|" + text + "#" + email + "#" + password, false);
        else
            self->Deliver("CLOUD_NET_FAILED", true);
    });
}

void KOLTAGAMESDK::UrlRequest(const std::string& url, const std::string& param, const std::string& msgname) {
    FormTable fields;
    // The false argument makes a syntax error yield a discarded value instead of an exception. The
    // ordered type keeps the members as written, where plain json would sort them by name.
    nlohmann::ordered_json members = nlohmann::ordered_json::parse(param, nullptr, false);
    if (members.is_discarded() || !members.is_object()) {
        // Nothing is sent for a parameter text that is not an object; the scripts hear of it as a failure.
        Deliver("WEBREQUEST|" + msgname + ",0,the parameters are not a JSON object", true);
        return;
    }
    // Strings are sent without quotes, other values as their JSON text: {"a":"x","b":5,"c":[1,2]}
    // gives the fields a=x, b=5 and c=[1,2].
    for (const auto& [name, value] : members.items())
        fields.emplace_back(name, value.is_string()
                                      ? value.get<std::string>()
                                      : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // Logs the address and message name only, not the field values.
    Util::Log("UrlRequest: " + url + " \nmsgname:" + msgname);
    engine::Ref<KOLTAGAMESDK> self(this);
    // With msgname "shop" and the answer "ok", Deliver gets "WEBREQUEST|shop,1,ok" and passes on
    // "WEBREQUEST" and "shop,1,ok". A failure has 0 in place of 1, followed by the error text.
    WebRequest(url, std::move(fields), [self, msgname](bool success, const std::string& text) {
        if (self) self->Deliver("WEBREQUEST|" + msgname + (success ? ",1," : ",0,") + text, true);
    });
}

} // namespace skiff::host
