// The utility services.
#include "host/services/Util.h"

#include "engine/assets/AssetPool.h"
#include "engine/assets/Sprite.h"
#include "engine/crypto/Digest.h"
#include "engine/crypto/SecureRandom.h"
#include "engine/device/NetworkReachability.h"
#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/io/Paths.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/object/Template.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Utf8.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/HostLog.h"
#include "host/services/DepthGameMgr.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace skiff::host {

// ---- Logging ----

void Util::Log(std::string_view text) { LogInfo(text); }

bool Util::LogEnabled() { return GameConst::LogState; }

// Warnings and errors do not consult GameConst::LogState, so they go to the engine log even when
// information lines are off.
void Util::LogWarning(std::string_view text) { engine::Log::Warning(text); }
void Util::LogError(std::string_view text) { engine::Log::Error(text); }
void Util::LogUI(std::string_view text) {
    if (Links().logOverlay) Links().logOverlay(text);
}

UtilLinks& Util::Links() {
    // Class-wide, like the utilities themselves; the host context empties it when a run ends.
    static UtilLinks links;
    return links;
}

void Util::LogFile(std::string_view line) {
    std::string path = engine::Paths::PersistentDataPath() + "/log.txt";
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path, error);
    // A size that cannot be read, as on the first line ever written, counts as 0, which selects
    // append mode and lets the stream create the file.
    if (error) size = 0;
    // The size is tested before the write, so the file may pass the limit by one line: at
    // 2,097,151 bytes the line is still appended, at 2,097,152 the old content is dropped first.
    std::ofstream out(path,
                      size < LOG_FILE_LIMIT ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
    SKIFF_LOG_RETURN_IF(!out, engine::Log::Warning, "cannot write the log file " + path);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.put('\n');
}

// ---- Hashing and text ----

std::string Util::MD5(std::string_view text) { return engine::Md5Hex(text); }

std::string Util::MD5File(const std::string& path) {
    auto digest = engine::Md5HexOfFile(path);
    if (!digest.Ok()) throw std::runtime_error("md5file() fail, error:" + digest.ErrorText());
    return digest.Value();
}

std::string Util::HEX(const std::vector<uint8_t>& bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        // The high four bits come first, so the byte 0xAF becomes "af" and a value below 16 keeps
        // its leading zero.
        text.push_back(DIGITS[byte >> 4]);
        text.push_back(DIGITS[byte & 0x0f]);
    }
    return text;
}

std::array<uint8_t, 20> Util::SHA1(std::string_view a, std::string_view b) {
    std::string joined;
    joined.reserve(a.size() + b.size());
    // The parts are hashed as one run of bytes without a separator, so "ab" with "c" gives the
    // same digest as "a" with "bc".
    joined.append(a).append(b);
    auto digest = engine::Sha1(engine::AsBytes(joined));
    std::array<uint8_t, 20> out{};
    std::copy(digest.begin(), digest.end(), out.begin());
    return out;
}

std::string Util::StrInsert(int index, std::string_view text, std::string_view insertion) {
    if (index < 0) throw std::out_of_range("StrInsert: index " + std::to_string(index) + " is negative");
    // Walk code points, counting UTF-16 units (two for characters beyond the basic plane).
    size_t offset = 0;
    int units = 0;
    // The offset counts UTF-8 bytes while units counts UTF-16 units. For "a", an emoji and "b"
    // with index 3, the first step gives 1 unit and 1 byte, the second 3 units and 5 bytes, and
    // the insertion goes before "b". Index 2 falls inside the emoji's pair; the loop then also
    // ends at 3 units, so the character is not split. An index equal to the length appends.
    while (units < index) {
        if (offset >= text.size())
            throw std::out_of_range("StrInsert: index " + std::to_string(index) + " is past the end of the text");
        char32_t codepoint = engine::NextCodepoint(text, offset);
        units += codepoint > 0xFFFF ? 2 : 1;
    }
    std::string result;
    result.reserve(text.size() + insertion.size());
    result.append(text.substr(0, offset)).append(insertion).append(text.substr(offset));
    return result;
}

std::optional<std::string> Util::RandomString(int length, bool useNum, bool useLow, bool useUpp, bool useSpe) {
    uint32_t seed = 0;
    std::array<uint8_t, 4> bytes{};
    if (engine::FillSecureRandom(bytes).Ok()) {
        // The first byte is the lowest: the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513. The casts
        // come before the shifts so that a high top byte is shifted as an unsigned value.
        seed = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    } else {
        seed = static_cast<uint32_t>(std::random_device{}());
    }
    std::string alphabet;
    if (useNum) alphabet += "0123456789";
    if (useLow) alphabet += "abcdefghijklmnopqrstuvwxyz";
    if (useUpp) alphabet += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (useSpe) alphabet += "!#$%&'()*+,-./:;<=>?@[]^_`{|}~";
    // The length is tested before the alphabet, so a length of 0 with no class selected returns
    // none instead of throwing.
    if (length <= 0) return std::nullopt;
    if (alphabet.empty()) throw std::invalid_argument("RandomString: no character class is selected");
    std::mt19937 generator(seed);
    // Both bounds of this distribution are inclusive, hence the minus one: digits alone give the
    // indices 0 to 9. An empty alphabet would wrap the upper bound around to the largest size_t,
    // which the throw above prevents.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    text.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) text.push_back(alphabet[pick(generator)]);
    return text;
}

std::string Util::NewGuid() {
    std::array<uint8_t, 16> bytes{};
    if (!engine::FillSecureRandom(bytes).Ok()) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<uint8_t>(device());
    }
    // The low four bits stay random and the high four become 4, so 0xAB turns into 0x4B and the
    // third group starts with "4".
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    // Only the top two bits are fixed, to binary 10: 0xFF turns into 0xBF, and the fourth group
    // starts with 8, 9, a or b.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80); // variant 1
    std::string hex = HEX(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // The 32 digits are cut into groups of 8, 4, 4, 4 and 12, which with the four hyphens makes 36
    // characters.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

// ---- Numbers and time ----

namespace {

double ParseNumber(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    // Text that is empty or only whitespace has no first character to find; this must be caught
    // before substr, which throws a different exception for such a start.
    if (start == std::string_view::npos) throw std::invalid_argument("not a number: empty text");
    std::string_view trimmed = text.substr(start, end - start + 1);
    // from_chars accepts a leading minus but not a plus, so the plus is removed here.
    if (!trimmed.empty() && trimmed.front() == '+') trimmed.remove_prefix(1);
    double value = 0;
    auto [rest, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // Parsing must also consume the whole text: "12abc" yields 12 but stops at "a", and is
    // refused. The message quotes the text as given, before trimming.
    if (error != std::errc() || rest != trimmed.data() + trimmed.size())
        throw std::invalid_argument("not a number: '" + std::string(text) + "'");
    return value;
}

template <typename T>
T RoundToInteger(double value) {
    // Thus 2.5 becomes 2 and 3.5 becomes 4.
    double rounded = std::nearbyint(value); // the default rounding mode sends halves to even
    // The range test is written as a negation so that NaN, which fails both comparisons, also
    // throws; testing for "below or above" would let it through to the cast.
    if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<T>::max())))
        throw std::overflow_error("number " + std::to_string(value) + " does not fit the integer type");
    return static_cast<T>(rounded);
}

} // namespace

int32_t Util::Int(double value) { return RoundToInteger<int32_t>(value); }
int32_t Util::Int(std::string_view text) { return RoundToInteger<int32_t>(ParseNumber(text)); }
int64_t Util::Long(double value) { return RoundToInteger<int64_t>(value); }
int64_t Util::Long(std::string_view text) { return RoundToInteger<int64_t>(ParseNumber(text)); }

float Util::Float(double value) {
    float converted = static_cast<float>(value);
    // The rounding is done in double on hundredths: 0.125 becomes 12.5, then 12 by the
    // halves-to-even rule, and returns as the float nearest to 0.12.
    return static_cast<float>(std::nearbyint(static_cast<double>(converted) * 100.0) / 100.0);
}

float Util::Float(std::string_view text) { return Float(ParseNumber(text)); }

namespace {
std::mt19937& Generator() {
    // One generator serves RandomInt and Random; it is seeded at the first draw and its state
    // moves on with each one. No lock guards it, so the draws must not run on several threads at
    // once.
    static std::mt19937 generator(std::random_device{}());
    return generator;
}
} // namespace

int32_t Util::RandomInt(int32_t min, int32_t max) {
    // Besides answering an empty range, this keeps max - 1 below from overflowing when max is the
    // smallest int32_t.
    if (max <= min) return min;
    // The distribution includes both ends, so max - 1 makes the upper bound exclusive: 1 and 4
    // give 1, 2 or 3.
    return std::uniform_int_distribution<int32_t>(min, max - 1)(Generator());
}

float Util::Random(float min, float max) {
    if (max <= min) return min;
    // This distribution excludes its upper end. Moving that end to the next float above max makes
    // max itself reachable, and the min below trims a result that lands on the moved end.
    float value =
        std::uniform_real_distribution<float>(min, std::nextafter(max, std::numeric_limits<float>::max()))(Generator());
    return std::min(value, max);
}

int64_t Util::GetTime() {
    // Milliseconds since the Unix epoch by the wall clock, which can be set back, so a difference
    // of two calls may be negative.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double Util::GetTimestamp() { return static_cast<double>(GetTime()); }

// ---- Files and device ----

int64_t Util::GetFileSize(const std::string& path) { return static_cast<int64_t>(std::filesystem::file_size(path)); }

std::string Util::GetFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // compare clamps the range to the bytes there are, so a file shorter than the mark, even an
    // empty one, simply does not match.
    auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    // The mark is three bytes long and is not part of the text.
    if (starts("\xEF\xBB\xBF")) return bytes.substr(3);
    bool little = starts("\xFF\xFE");
    bool big = starts("\xFE\xFF");
    // Without a mark the bytes are returned as they are, with no check that they form valid UTF-8.
    if (!little && !big) return bytes;
    // UTF-16 to UTF-8, pairing surrogates; a lone surrogate becomes U+FFFD.
    std::string text;
    // Joins the two bytes at i, so the caller must make sure that i + 1 exists. The bytes 41 00
    // give 0x41 in little-endian order, and 00 41 gives the same in big-endian order.
    auto unit = [&](size_t i) -> uint32_t {
        uint8_t a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        return little ? (a | b << 8) : (a << 8 | b);
    };
    // Encodes one code point in one to four bytes: the first carries the length mark and the top
    // bits, each later one 0x80 and six more bits. U+20AC takes the three-byte branch and becomes
    // E2 82 AC.
    auto append = [&](uint32_t c) {
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            text.push_back(static_cast<char>(0xC0 | c >> 6));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | c >> 12));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | c >> 18));
            text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    // Starts behind the two-byte mark; an odd byte at the end has no partner and is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t c = unit(i);
        // A high surrogate is paired only when a whole second unit follows, which is what i + 3
        // checks.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                append(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                // Together with the loop's own step this moves past both units of the pair.
                i += 2;
                continue;
            }
        }
        // After an unpaired high surrogate only that unit is replaced; the next one is read on its
        // own in the following round.
        append(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
    return text;
}

void Util::CreateFolder(const std::string& path) { std::filesystem::create_directories(path); }

namespace {
// The running app's device answers; without an app (a tool) the interfaces are read directly.
engine::NetworkReachability Reachability() {
    engine::App* app = engine::App::Current();
    return app != nullptr ? app->GetDevice().InternetReachability() : engine::CurrentReachability();
}
} // namespace

bool Util::NetAvailable() { return Reachability() != engine::NetworkReachability::NotReachable; }

bool Util::IsWifi() { return Reachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork; }

// ---- Screen objects and components ----

engine::Transform* Util::Find(engine::Transform* transform, std::string_view path) {
    return transform != nullptr ? transform->Find(path) : nullptr;
}

engine::ScreenObject* Util::Child(engine::ScreenObject* object, std::string_view path) {
    return object != nullptr ? object->FindChild(path) : nullptr;
}

engine::ScreenObject* Util::Peer(engine::ScreenObject* object, std::string_view path) {
    if (object == nullptr) return nullptr;
    engine::ScreenObject* parent = object->Parent();
    // The search runs from the parent, so the path starts with a sibling's name and may go deeper;
    // it can also name the object itself.
    if (parent != nullptr) return parent->FindChild(path);
    // A root's siblings are the other roots.
    std::string_view first = path.substr(0, path.find('/'));
    for (engine::ScreenObject* root : object->GetWorld().Roots()) {
        // For "A/b/c" the root must be named "A" and "b/c" is then searched below it; for plain
        // "A" the root itself is the answer. Roots may share a name, so one without the rest of
        // the path does not end the search.
        if (root->Name() != first) continue;
        if (first.size() == path.size()) return root;
        if (engine::ScreenObject* found = root->FindChild(path.substr(first.size() + 1))) return found;
    }
    return nullptr;
}

engine::ScreenObject* Util::AddChild(engine::Transform* parent, const engine::ScreenObject* prefab) {
    if (parent == nullptr || prefab == nullptr) return nullptr;
    engine::ScreenObject* clone = engine::Instantiate(parent->GetWorld(), *prefab, &parent->GetScreenObject());
    if (clone == nullptr) return nullptr;
    // The clone keeps the template's own local placement, not its world one.
    engine::Transform& transform = clone->GetTransform();
    const engine::Transform& source = prefab->GetTransform();
    transform.SetLocalPosition(source.LocalPosition());
    transform.SetLocalRotation(source.LocalRotation());
    transform.SetLocalScale(source.LocalScale());
    return clone;
}

void Util::ClearChild(engine::Transform* transform) {
    if (transform == nullptr) return;
    engine::ScreenObject& object = transform->GetScreenObject();
    // Going from last to first keeps the remaining indices valid even if a child leaves the list
    // at once. The index is i - 1 because an unsigned counter tested for i >= 0 would never stop.
    for (size_t i = object.ChildCount(); i > 0; --i) object.GetWorld().Destroy(*object.Child(i - 1));
}

std::shared_ptr<engine::Sprite> Util::createTexture(std::shared_ptr<engine::Texture> texture) {
    if (texture == nullptr) return nullptr;
    return engine::Sprite::CreateWhole(std::move(texture));
}

namespace {
engine::Camera* MainCamera(engine::World& world) { return engine::Camera::Main(world); }

// The camera a rectangle is seen through: that of the canvas it lives under (none for an overlay), or
// the main camera for an object under no canvas.
engine::Camera* ViewingCamera(const engine::ScreenObject& object) {
    engine::Canvas* canvas = engine::Canvas::FindEnclosing(object);
    return canvas != nullptr ? canvas->ViewingCamera() : engine::Camera::Main(object.GetWorld());
}
} // namespace

engine::Vector2 Util::ScreenPointToLocalPoint(engine::RectTransform* rect, engine::Vector2 screenPoint) {
    engine::Vector2 local;
    if (rect != nullptr)
        engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screenPoint,
                                                                         ViewingCamera(rect->GetScreenObject()), local);
    return local;
}

engine::Vector2 Util::ScreenPointToWorld(engine::RectTransform* rect, engine::Vector2 screenPoint) {
    engine::Vector3 world;
    if (rect != nullptr)
        engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, screenPoint,
                                                                         ViewingCamera(rect->GetScreenObject()), world);
    return world.XY();
}

engine::Vector2 Util::WorldToScreenPoint(engine::Vector3 worldPoint) {
    engine::App* app = engine::App::Current();
    // Without a running app there is no camera to ask, so x and y pass through unchanged.
    if (app == nullptr) return worldPoint.XY();
    // The points scripts convert are those of the UI, so they are seen as the UI root's canvas is drawn.
    engine::Camera* camera = MainCamera(app->GetWorld());
    // The main camera is only the fallback for a missing manager or UI root. With a root, its
    // canvas decides, and an overlay canvas replaces the main camera with nullptr.
    if (DepthGameMgr* depth = AppFacade::Instance().GetManager<DepthGameMgr>(); depth != nullptr && depth->UIRoot())
        camera = ViewingCamera(depth->UIRoot()->GetScreenObject());
    return engine::RectTransformUtility::WorldToScreenPoint(camera, worldPoint);
}

void Util::ClearMemory() {
    // Scripts first: the userdata they drop may be what still holds an asset.
    if (engine::lua::LuaState* state = ScriptState()) state->CollectGarbage();
    engine::AssetPool::UnloadUnusedAssets();
}

void Util::RotateTo(engine::Transform* transform, engine::Vector3 angles, float seconds, bool loop) {
    if (transform == nullptr) return;
    // The tween calls both lambdas on later frames, when the transform may already be destroyed,
    // so they hold this reference instead of the raw pointer and test it on each call.
    engine::Ref<engine::Transform> target(transform);
    // The getter supplies the starting angles, while the given angles are the end value and not an
    // amount to add. A loop count of -1 repeats without end, 1 plays once.
    transform->GetApp()
        .Tweens()
        .To<engine::Vector3>([target] { return target ? target->LocalEulerAngles() : engine::Vector3{}; },
                             [target](engine::Vector3 value) {
                                 if (target) target->SetLocalEulerAngles(value);
                             },
                             angles, seconds)
        .SetEase(engine::Ease::Linear)
        .SetLoops(loop ? -1 : 1)
        .SetTarget(engine::Ref<engine::Object>(transform));
}

} // namespace skiff::host
