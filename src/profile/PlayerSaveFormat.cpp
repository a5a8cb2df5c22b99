// Both stored forms of the profile walk one table of the record's members, in member order.
#include "profile/PlayerSaveFormat.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/storage/JsonFloat.h"
#include "platform/storage/Nrbf.h"

namespace hd {
namespace {

using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::PrimitiveValue;
// The writer keeps the members' order; the reader looks keys up in logarithmic time, where
// an ordered object scans all earlier keys for every new one.
using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

using FieldPointer =
    std::variant<int32_t PlayerSave::*, std::vector<bool> PlayerSave::*, float PlayerSave::*, bool PlayerSave::*>;

// One row of the table: the key used in both stored forms and a pointer to the member it stands
// for. The alternative held by the variant picks the conversion in std::visit, so a further member
// of these four types needs only a row. That row also becomes mandatory in the binary file, where
// a missing member fails the read, while JSON text without it still loads with the default.
struct Field {
    const char* Name;
    FieldPointer Pointer;
};

// The names are stored in players' data, so renaming one makes existing binary files unreadable
// and silently resets that member when JSON is read. The array size has to grow with the rows; too
// large a size would leave rows with a null name.
constexpr std::array<Field, 14> Fields = {{
    {"PlayerMoney", &PlayerSave::PlayerMoney},
    {"SkinsUnlocked", &PlayerSave::SkinsUnlocked},
    {"ActiveSkin", &PlayerSave::ActiveSkin},
    {"ZombieSkinsUnlocked", &PlayerSave::ZombieSkinsUnlocked},
    {"ActiveZombieSkins", &PlayerSave::ActiveZombieSkins},
    {"AbilitiesUnlocked", &PlayerSave::AbilitiesUnlocked},
    {"AbilityUpgrades", &PlayerSave::AbilityUpgrades},
    {"ActiveAbility", &PlayerSave::ActiveAbility},
    {"BestTime", &PlayerSave::BestTime},
    {"JoystickSize", &PlayerSave::JoystickSize},
    {"PlayTimeSeconds", &PlayerSave::PlayTimeSeconds},
    {"UsingJoystick", &PlayerSave::UsingJoystick},
    {"PlayMusic", &PlayerSave::PlayMusic},
    {"PlaySound", &PlayerSave::PlaySound},
}};

// Joins several lambdas into one callable with an overload for each. A variant alternative that no
// lambda accepts is a compile error, so no kind of member can be forgotten in a visit.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Deduces the base types from the listed lambdas, whose types cannot be written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Stores the reason if the caller asked for one and returns nullopt, which converts to whatever
// optional the calling reader returns.
std::nullopt_t Unreadable(std::string* error, const std::string& what) {
    if (error) *error = what;
    return std::nullopt;
}

// ---- the binary file

constexpr int32_t RootId = 1;
constexpr int32_t LibraryId = 2;
// Arrays are numbered upwards from here in table order. The five flag arrays get 3 to 7, clear of
// the root's 1 and the library's 2.
constexpr int32_t FirstArrayId = 3;
constexpr const char* LibraryName = "Harrowdusk.Profile, Version=1.0.0.0";
// Written as the root's class name and required again on reading, so changing it shuts out the
// files already stored.
constexpr const char* ClassName = "PlayerSave";

// For an array member, `primitive` is the type of the elements and the value is a reference to the
// array's id.
nrbf::Member FileMember(const char* name, BinaryType binary, PrimitiveType primitive, nrbf::MemberValue value) {
    return {name, {binary, primitive, {}, 0}, value};
}

}  // namespace

// Builds the whole class record first, collecting the flag arrays on the side, and then writes the
// records in order. The class record holds only the ids of its arrays; their contents follow it as
// records of their own.
std::vector<uint8_t> WritePlayerSaveFile(const PlayerSave& save) {
    nrbf::ClassRecord record{RootId, ClassName, LibraryId, {}};
    std::vector<nrbf::PrimitiveArray> arrays;
    for (const Field& f : Fields) {
        record.Members.push_back(std::visit(
            Overloaded{
                [&](int32_t PlayerSave::*p) {
                    return FileMember(f.Name, BinaryType::Primitive, PrimitiveType::Int32,
                                      PrimitiveValue::MakeInt32(save.*p));
                },
                [&](float PlayerSave::*p) {
                    return FileMember(f.Name, BinaryType::Primitive, PrimitiveType::Single,
                                      PrimitiveValue::MakeSingle(save.*p));
                },
                [&](bool PlayerSave::*p) {
                    return FileMember(f.Name, BinaryType::Primitive, PrimitiveType::Boolean,
                                      PrimitiveValue::MakeBoolean(save.*p));
                },
                [&](std::vector<bool> PlayerSave::*p) {
                    // Taken before the array is appended, so the size is the number of arrays
                    // already there: the second one gets 3 + 1 = 4.
                    auto id = static_cast<int32_t>(FirstArrayId + arrays.size());
                    // This reference holds only until the next array is appended, so it must not
                    // outlive this lambda.
                    nrbf::PrimitiveArray& array = arrays.emplace_back();
                    array.ObjectId = id;
                    for (bool b : save.*p) array.Elements.push_back(PrimitiveValue::MakeBoolean(b));
                    return FileMember(f.Name, BinaryType::PrimitiveArray, PrimitiveType::Boolean, nrbf::Reference{id});
                },
            },
            f.Pointer));
    }
    nrbf::Writer writer;
    writer.Header(RootId, -1, 1, 0);
    writer.Library(LibraryId, LibraryName);
    writer.Class(record);
    for (const nrbf::PrimitiveArray& array : arrays) writer.Array(array);
    writer.MessageEnd();
    return writer.Take();
}

namespace {

// Copies the value only if the member is declared primitive, holds a primitive and `as` yields a
// value. Otherwise it returns false and leaves `out` as it was.
template <class T>
bool AssignPrimitive(const nrbf::Member& m, std::optional<T> (PrimitiveValue::*as)() const, T& out) {
    const auto* v = std::get_if<PrimitiveValue>(&m.Value);
    std::optional<T> value = m.Type.Binary == BinaryType::Primitive && v ? (v->*as)() : std::nullopt;
    if (value) out = *value;
    return value.has_value();
}

// A null array keeps the default the record already holds.
bool AssignBoolArray(const nrbf::Stream& stream, const nrbf::Member& m, std::vector<bool>& out) {
    if (m.Type.Binary != BinaryType::PrimitiveArray || m.Type.Primitive != PrimitiveType::Boolean) return false;
    if (std::holds_alternative<nrbf::Null>(m.Value)) return true;
    const auto* ref = std::get_if<nrbf::Reference>(&m.Value);
    const nrbf::PrimitiveArray* array = ref ? stream.FindArray(ref->Id) : nullptr;
    if (!array || array->ElementType != PrimitiveType::Boolean) return false;
    out.clear();
    // Flags past MaxFlagCount are dropped without an error. A shorter array is not padded, so the
    // vector takes the stored length and may differ from the counts in PlayerSave.
    std::size_t kept = std::min(array->Elements.size(), MaxFlagCount);
    for (std::size_t i = 0; i < kept; ++i) out.push_back(array->Elements[i].Bits != 0);
    return true;
}

}  // namespace

// Strict: each table member must appear exactly once with the right type, or the whole read fails.
// Members the table does not know are ignored. The record is filled locally, so a caller never
// receives a half-read profile.
std::optional<PlayerSave> ReadPlayerSaveFile(std::span<const uint8_t> bytes, std::string* error) {
    std::optional<nrbf::Stream> stream = nrbf::ReadStream(bytes, error);
    if (!stream) return std::nullopt;
    const nrbf::ClassRecord* root = stream->FindClass(stream->RootId);
    if (!root || root->Name != ClassName) return Unreadable(error, "the root object is not a PlayerSave");
    PlayerSave save;
    for (const Field& f : Fields) {
        const std::string name = f.Name;
        auto count = std::count_if(root->Members.begin(), root->Members.end(),
                                   [&](const nrbf::Member& m) { return m.Name == name; });
        // Exactly one match also guarantees that the Find below has something to return.
        if (count != 1) return Unreadable(error, "member " + name + (count ? " appears twice" : " is missing"));
        const nrbf::Member& m = *root->Find(name);
        bool ok = std::visit(
            Overloaded{
                [&](int32_t PlayerSave::*p) { return AssignPrimitive(m, &PrimitiveValue::AsInt32, save.*p); },
                [&](float PlayerSave::*p) { return AssignPrimitive(m, &PrimitiveValue::AsSingle, save.*p); },
                [&](bool PlayerSave::*p) { return AssignPrimitive(m, &PrimitiveValue::AsBoolean, save.*p); },
                [&](std::vector<bool> PlayerSave::*p) { return AssignBoolArray(*stream, m, save.*p); },
            },
            f.Pointer);
        if (!ok) return Unreadable(error, "member " + name + " has the wrong type");
    }
    return save;
}

// ---- JSON

std::string WritePlayerSaveJson(const PlayerSave& save) {
    const PlayerSave defaults;
    OrderedJson json = OrderedJson::object();
    for (const Field& f : Fields) {
        // Indexing with a new key appends it to the ordered object, so the text lists the members
        // in table order.
        OrderedJson& slot = json[f.Name];
        std::visit(Overloaded{
                       [&](int32_t PlayerSave::*p) { slot = save.*p; },
                       [&](bool PlayerSave::*p) { slot = save.*p; },
                       [&](std::vector<bool> PlayerSave::*p) { slot = save.*p; },
                       [&](float PlayerSave::*p) {
                           // JSON has no NaN or infinity: such a value is written as the member's
                           // default instead (0 for the times, 1.5 for the joystick size).
                           float v = std::isfinite(save.*p) ? save.*p : defaults.*p;
                           slot = JsonFloat(v);
                       },
                   },
                   f.Pointer);
    }
    // An indent of -1 gives compact text on a single line.
    return json.dump(-1, ' ', /*ensure_ascii=*/true);
}

namespace {

// Any JSON number that rounds to a finite float.
std::optional<float> JsonToFloat(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    // From here on round-to-nearest gives infinity; between FLT_MAX and here it gives FLT_MAX.
    constexpr double Overflow = 0x1.ffffffp127;
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
    if (!(std::abs(d) < Overflow)) return std::nullopt;
    // Values just past FLT_MAX are brought back to it with their sign kept: -3.4028235e38 becomes
    // -FLT_MAX.
    return std::abs(d) <= FLT_MAX ? static_cast<float>(d) : std::copysign(FLT_MAX, static_cast<float>(d));
}

// A whole number in int32 range, whether the text spells it "7" or "7.0".
std::optional<int32_t> JsonToInt32(const Json& v) {
    // Must come before the signed test, which also accepts unsigned numbers. There
    // 18446744073709551615 would turn into -1 as an int64_t and pass the range check.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        return u <= INT32_MAX ? std::optional<int32_t>(static_cast<int32_t>(u)) : std::nullopt;
    }
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        return i >= INT32_MIN && i <= INT32_MAX ? std::optional<int32_t>(static_cast<int32_t>(i)) : std::nullopt;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The range is tested first because casting a double outside it to int32_t is undefined.
        // So 7.0 gives 7, while 7.5 and 3e9 are refused.
        bool whole = d >= INT32_MIN && d <= INT32_MAX && std::trunc(d) == d;
        return whole ? std::optional<int32_t>(static_cast<int32_t>(d)) : std::nullopt;
    }
    return std::nullopt;
}

// A single element that is not a boolean refuses the whole array, even beyond MaxFlagCount, where
// valid elements are merely dropped.
std::optional<std::vector<bool>> JsonToBoolArray(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<bool> out;
    for (const Json& e : v) {
        if (!e.is_boolean()) return std::nullopt;
        if (out.size() < MaxFlagCount) out.push_back(e.get<bool>());
    }
    return out;
}

// Accepts only true and false; 0, 1 and quoted words are refused rather than converted.
std::optional<bool> JsonToBool(const Json& v) {
    return v.is_boolean() ? std::optional<bool>(v.get<bool>()) : std::nullopt;
}

// Bridges the converters to the visit in ReadPlayerSaveJson: an empty optional becomes false and
// leaves the default in place.
template <class T>
bool Assign(std::optional<T> value, T& out) {
    if (value) out = std::move(*value);
    return value.has_value();
}

// One linear pass over the text, skipping strings with their escapes: true when no array or
// object opens deeper than `limit`. It runs before the parser, so that nothing recursive in the
// JSON library (the teardown of an ordered object, a copy, a comparison) meets a hostile depth.
bool NestsWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is passed over whatever it is, so an escaped quote
            // does not end the string and an escaped backslash does not escape the quote after it.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, the third of three opening brackets raises the depth to 3 and
            // ends the scan.
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Surplus closing brackets do not take the depth below zero, where they would earn
            // room for extra levels later on.
            --depth;
        }
    }
    // Brackets may still be unbalanced or mismatched here; the parser decides that.
    return true;
}

}  // namespace

// Checks run from cheap to costly: the size, one scan for depth, then the parse. Unlike the binary
// reader it accepts missing members, which keep their defaults, so an empty object gives a default
// profile. A member that is present but wrong fails the whole read, and that includes null.
std::optional<PlayerSave> ReadPlayerSaveJson(std::string_view text, std::string* error) {
    if (text.size() > MaxJsonBytes) {
        return Unreadable(error, "text of " + std::to_string(text.size()) + " bytes, over the limit of " +
                                     std::to_string(MaxJsonBytes));
    }
    if (!NestsWithin(text, MaxJsonDepth)) {
        return Unreadable(error, "nested deeper than " + std::to_string(MaxJsonDepth) + " levels");
    }
    // With exceptions off, a syntax error yields a discarded value, which the next line tests for.
    Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return Unreadable(error, "not valid JSON");
    if (!json.is_object()) return Unreadable(error, "not a JSON object");
    PlayerSave save;
    for (const Field& f : Fields) {
        auto it = json.find(f.Name);
        if (it == json.end()) continue;
        const Json& v = *it;
        bool ok = std::visit(Overloaded{
                                 [&](int32_t PlayerSave::*p) { return Assign(JsonToInt32(v), save.*p); },
                                 [&](float PlayerSave::*p) { return Assign(JsonToFloat(v), save.*p); },
                                 [&](bool PlayerSave::*p) { return Assign(JsonToBool(v), save.*p); },
                                 [&](std::vector<bool> PlayerSave::*p) { return Assign(JsonToBoolArray(v), save.*p); },
                             },
                             f.Pointer);
        if (!ok) return Unreadable(error, std::string("member ") + f.Name + " has a wrong or out-of-range value");
    }
    return save;
}

}  // namespace hd
