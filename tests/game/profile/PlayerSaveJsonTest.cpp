// The profile as JSON: exact text of the writer, exact floats, and what the lenient reader takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/storage/Nrbf.h"
#include "profile/PlayerSaveFormat.h"

namespace hd {
namespace {

// Two fields show how floats are spelled. 0.1f widened to double is about 0.10000000149, yet the
// text must say 0.1, so the writer picks short digits that still name the same float. A whole
// value keeps its fraction, 0.0 rather than 0. PlayMusic is left unset, so its true in the text is
// the default.
TEST(PlayerSaveJsonTest, WriterIsCompactAsciiWithKeysInMemberOrder) {
    PlayerSave s;
    s.PlayerMoney = -12;
    s.SkinsUnlocked = {true, false};
    s.ActiveSkin = 3;
    s.ZombieSkinsUnlocked = {};
    s.ActiveZombieSkins = {false};
    s.AbilitiesUnlocked = {true};
    s.AbilityUpgrades = {false, true, false};
    s.ActiveAbility = 2147483647;
    s.BestTime = 61.25f;
    s.JoystickSize = 0.1f;
    s.PlayTimeSeconds = 0;
    s.UsingJoystick = false;
    s.PlaySound = false;
    EXPECT_EQ(WritePlayerSaveJson(s),
              "{\"PlayerMoney\":-12,\"SkinsUnlocked\":[true,false],\"ActiveSkin\":3,\"ZombieSkinsUnlocked\":[],"
              "\"ActiveZombieSkins\":[false],\"AbilitiesUnlocked\":[true],\"AbilityUpgrades\":[false,true,false],"
              "\"ActiveAbility\":2147483647,\"BestTime\":61.25,\"JoystickSize\":0.1,\"PlayTimeSeconds\":0.0,"
              "\"UsingJoystick\":false,\"PlayMusic\":true,\"PlaySound\":false}");
}

// Each value goes through writer and reader in three fields at once: as it is, negated, and
// divided by three. ASSERT_TRUE guards the dereferences of back below it.
TEST(PlayerSaveJsonTest, AwkwardFloatsComeBackBitForBit) {
    const float cases[] = {
        0.1f,
        1e-45f,  // smallest subnormal
        3.4028235e38f,
        -3.4028235e38f,
        1.17549435e-38f,  // smallest normal
        16777216.0f,
        16777215.0f,
        16777218.0f,
        33554430.0f,
        1.00000012f,  // 1 + one ulp
        0.3f,
        123456.789f,
        -0.0f,
        std::bit_cast<float>(0x3EAAAAABu),  // 1/3 rounded up
        std::bit_cast<float>(0x7F7FFFFEu),  // one below the largest
    };
    for (float f : cases) {
        SCOPED_TRACE(testing::Message() << "float bits 0x" << std::hex << std::bit_cast<uint32_t>(f));
        PlayerSave s;
        s.BestTime = f;
        // Negation gives every case its opposite sign, so both zeros are covered by the -0.0 row.
        s.JoystickSize = -f;
        // Division by three yields values with long binary fractions. The smallest normal becomes
        // a subnormal here, and 1e-45f / 3 rounds to zero.
        s.PlayTimeSeconds = f / 3;
        std::string error;
        std::string text = WritePlayerSaveJson(s);
        auto back = ReadPlayerSaveJson(text, &error);
        ASSERT_TRUE(back) << error << "\n" << text;
        // The bits are compared because == on floats treats -0.0 and 0.0 as equal, so a lost sign
        // would pass unnoticed.
        EXPECT_EQ(std::bit_cast<uint32_t>(back->BestTime), std::bit_cast<uint32_t>(s.BestTime)) << text;
        EXPECT_EQ(std::bit_cast<uint32_t>(back->JoystickSize), std::bit_cast<uint32_t>(s.JoystickSize)) << text;
        EXPECT_EQ(std::bit_cast<uint32_t>(back->PlayTimeSeconds), std::bit_cast<uint32_t>(s.PlayTimeSeconds)) << text;
    }
}

// JSON has no spelling for NaN or infinity, and a text holding one could not be read back. The
// writer puts the field's default in its place: 0.0, 1.5 and 0.0.
TEST(PlayerSaveJsonTest, NonFiniteFloatsAreWrittenAsTheirDefaults) {
    PlayerSave s;
    s.BestTime = std::numeric_limits<float>::quiet_NaN();
    s.JoystickSize = std::numeric_limits<float>::infinity();
    s.PlayTimeSeconds = -std::numeric_limits<float>::infinity();
    std::string text = WritePlayerSaveJson(s);
    EXPECT_NE(text.find("\"BestTime\":0.0,\"JoystickSize\":1.5,\"PlayTimeSeconds\":0.0,"), std::string::npos) << text;
    auto back = ReadPlayerSaveJson(text);
    ASSERT_TRUE(back);
    // The comparison is with a fresh record, not with s, because a NaN never equals itself. It
    // also ties the three numbers written above to the defaults of the struct.
    EXPECT_EQ(*back, PlayerSave{});
}

TEST(PlayerSaveJsonTest, RoundTripOfAWholeRecord) {
    PlayerSave s;
    s.PlayerMoney = INT32_MIN;
    // Equality at the end needs all 100 flags back, so this count has to stay within MaxFlagCount,
    // past which the reader cuts an array.
    s.SkinsUnlocked.assign(100, true);
    s.ZombieSkinsUnlocked = {false, true, true, false, true};
    s.AbilitiesUnlocked = {};
    s.ActiveAbility = 4;
    s.BestTime = 987.654f;
    s.UsingJoystick = false;
    auto back = ReadPlayerSaveJson(WritePlayerSaveJson(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
}

// One text for the reader with its expected outcome. An empty lambda and a null Change differ: the
// first says the text is accepted and alters nothing, the second that it is refused.
struct Lenient {
    const char* Text;
    // Null when the text is unreadable; otherwise the change from the defaults it makes.
    std::function<void(PlayerSave&)> Change;
};

// An accepted text is checked against the whole record, so a key it leaves out must keep its
// default and an unknown key must have no effect. Integers may be spelled 7.0 or 2e3, as long as
// the value is whole and fits 32 bits. One bad field refuses the entire record.
TEST(PlayerSaveJsonTest, ReaderIsLenientAboutFormButNotAboutTypes) {
    const Lenient cases[] = {
        {"{}", [](PlayerSave&) {}},
        {" {\"PlaySound\":false, \"Extra\":[1,{\"x\":2}], \"PlayerMoney\":12}\n",
         [](PlayerSave& s) {
             s.PlaySound = false;
             s.PlayerMoney = 12;
         }},
        {"{\"PlayerMoney\":7.0,\"ActiveSkin\":-2147483648,\"ActiveAbility\":2e3}",
         [](PlayerSave& s) {
             s.PlayerMoney = 7;
             s.ActiveSkin = INT32_MIN;
             s.ActiveAbility = 2000;
         }},
        {"{\"PlayerMoney\":2147483648}", nullptr},
        {"{\"PlayerMoney\":-2147483649}", nullptr},
        {"{\"PlayerMoney\":18446744073709551616}", nullptr},
        {"{\"PlayerMoney\":1.5}", nullptr},
        {"{\"PlayerMoney\":\"5\"}", nullptr},
        {"{\"PlayerMoney\":true}", nullptr},
        {"{\"BestTime\":3,\"JoystickSize\":0.1,\"PlayTimeSeconds\":1e-50}",
         [](PlayerSave& s) {
             s.BestTime = 3;
             s.JoystickSize = 0.1f;
             // 1e-50 lies far below half the smallest subnormal, so it rounds to zero. Underflow
             // is accepted this way, while a value that rounds to infinity is refused.
             s.PlayTimeSeconds = 0;
         }},
        {"{\"BestTime\":3.4028234663852886e38}", [](PlayerSave& s) { s.BestTime = FLT_MAX; }},
        {"{\"BestTime\":3.4028235677973362e38}", [](PlayerSave& s) { s.BestTime = FLT_MAX; }},
        {"{\"BestTime\":3.4028235677973366e38}", nullptr},  // halfway to 2^128 rounds to infinity
        {"{\"BestTime\":-3.4028235e38}", [](PlayerSave& s) { s.BestTime = -FLT_MAX; }},
        {"{\"BestTime\":3.4028237e38}", nullptr},
        {"{\"BestTime\":1e39}", nullptr},
        {"{\"BestTime\":1e400}", nullptr},
        {"{\"BestTime\":null}", nullptr},
        {"{\"BestTime\":\"1\"}", nullptr},
        {"{\"SkinsUnlocked\":[true,false,true],\"AbilityUpgrades\":[]}",
         [](PlayerSave& s) {
             s.SkinsUnlocked = {true, false, true};
             s.AbilityUpgrades = {};
         }},
        {"{\"SkinsUnlocked\":[1,0]}", nullptr},
        {"{\"SkinsUnlocked\":[true,null]}", nullptr},
        {"{\"SkinsUnlocked\":true}", nullptr},
        {"{\"PlayMusic\":0}", nullptr},
        {"[]", nullptr},
        {"5", nullptr},
        {"null", nullptr},
        {"", nullptr},
        {"{\"PlayerMoney\":}", nullptr},
        {"{\"PlayerMoney\":1,}", nullptr},
        {"{\"PlayerMoney\":1} trailing", nullptr},
        {"/* note */ {}", nullptr},
        {"{\"PlayerMoney\":1", nullptr},
        {"{\"Name\":\"\xff\"}", nullptr},
    };
    for (const Lenient& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string error;
        auto save = ReadPlayerSaveJson(c.Text, &error);
        // A std::function built from nullptr tests as false. The loop must move on before c.Change
        // is called, since calling an empty one throws std::bad_function_call.
        if (!c.Change) {
            EXPECT_FALSE(save);
            EXPECT_FALSE(error.empty());
            continue;
        }
        // The change is applied to a new record for each case, so nothing carries over from one
        // text to the next.
        PlayerSave expected;
        c.Change(expected);
        ASSERT_TRUE(save) << error;
        EXPECT_EQ(*save, expected);
    }
}

// ---- Hostile records: refused before parsing, parsed in linear time, arrays cut to what saves.

std::string Nested(int depth, char open = '[', char close = ']') {
    // Depth 2 gives [[]], two arrays with the inner one empty. The characters can be swapped to
    // build runs such as {{[[, which only make sense inside a string.
    return std::string(depth, open) + std::string(depth, close);
}

// A record of `bytes` bytes that holds PlayerMoney 1 and pads with spaces.
std::string Padded(std::size_t bytes) {
    std::string record = "{\"PlayerMoney\":1}";
    // The spaces follow the closing brace, where JSON allows whitespace, so they add size and
    // nothing else. The record itself takes 17 bytes; a smaller request would wrap the unsigned
    // subtraction to a huge count.
    return record + std::string(bytes - record.size(), ' ');
}

// Name labels the case in a failure trace, because Text may be hundreds of thousands of characters
// long.
struct Hostile {
    const char* Name;
    std::string Text;
    bool Readable;  // then it holds PlayerMoney 1
};

// The outer object counts as a level too. Nested(MaxJsonDepth) inside it makes MaxJsonDepth + 1
// levels and is refused; one array fewer lands exactly on the limit and is read. Brackets within a
// string must not count, even after an escaped quote, which does not end the string.
TEST(PlayerSaveJsonTest, OversizedOrDeeplyNestedRecordsAreRefusedWithoutACrash) {
    const std::string deepObjects = [] {
        std::string text;
        // Every pass opens an object as the value of the previous one's x. With the 0 and the
        // matching closing braces the text is well-formed JSON, so syntax alone gives no reason to
        // refuse it.
        for (int i = 0; i < 100000; ++i) text += "{\"x\":";
        return text + "0" + std::string(100000, '}');
    }();
    const Hostile cases[] = {
        {"arrays 100000 deep", "{\"x\":" + Nested(100000) + ",\"PlayerMoney\":1}", false},
        {"objects 100000 deep", deepObjects, false},
        {"arrays just past the depth", "{\"x\":" + Nested(MaxJsonDepth) + ",\"PlayerMoney\":1}", false},
        {"arrays at the depth", "{\"x\":" + Nested(MaxJsonDepth - 1) + ",\"PlayerMoney\":1}", true},
        {"brackets in a string", "{\"x\":\"" + Nested(1000) + "\",\"PlayerMoney\":1}", true},
        {"brackets after an escaped quote", "{\"x\":\"\\\"" + Nested(1000, '{', '[') + "\",\"PlayerMoney\":1}", true},
        {"at the size limit", Padded(MaxJsonBytes), true},
        {"one byte over the size limit", Padded(MaxJsonBytes + 1), false},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        auto save = ReadPlayerSaveJson(c.Text, &error);
        ASSERT_EQ(save.has_value(), c.Readable) << error;
        if (save) {
            EXPECT_EQ(save->PlayerMoney, 1);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// The fastest of a few reads, to keep a busy machine out of the figure.
double FastestReadSeconds(const std::string& text) {
    double fastest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        // A refused text could return early and give a meaninglessly short time, so each timed
        // read must also succeed.
        EXPECT_TRUE(ReadPlayerSaveJson(text));
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

// Filled up to nearly the size limit with values that `item(i)` spells, as many as fit.
std::string NearlyFull(const std::function<std::string(int)>& item, const char* open, const char* close) {
    std::string text = open;
    // Every item leaves a comma behind it, so close has to begin with one more item. The 64 spare
    // bytes hold the last item and close, which keeps the finished text under MaxJsonBytes.
    for (int i = 0; text.size() + 64 < MaxJsonBytes; ++i) text += item(i) + ",";
    return text + close;
}

TEST(PlayerSaveJsonTest, ManyKeysParseInTimeLinearInTheirNumber) {
    // As many distinct keys as fit under the size limit, against the same strings and values in
    // one array ("7":0 against "7",0): the same length and tokens, so only the key lookup shows.
    auto quoted = [](int i, const char* after) { return std::string("\"").append(std::to_string(i)).append(after); };
    auto key = [&](int i) { return quoted(i, "\":0"); };
    auto element = [&](int i) { return quoted(i, "\",0"); };
    std::string keys = NearlyFull(key, "{", "\"PlayerMoney\":1}");
    std::string values = NearlyFull(element, "{\"x\":[", "0],\"PlayerMoney\":1}");
    double keySeconds = FastestReadSeconds(keys);
    double valueSeconds = FastestReadSeconds(values);
    // A lookup that scans every earlier key makes the keys twenty to thirty times slower; a tree
    // lookup, less than twice.
    constexpr double Bound = 8;
    // Both times come from the same machine and build, so their ratio stays meaningful where a
    // fixed limit in seconds would depend on the hardware.
    EXPECT_LT(keySeconds, Bound * valueSeconds) << keySeconds << " s for keys, " << valueSeconds << " s for values";
}

TEST(PlayerSaveJsonTest, LongFlagArraysAreCutToTheCap) {
    std::string flags;
    // The remainder is zero at 0, 3, 6 and so on, so the flags run true, false, false. A pattern
    // shows whether the front of the array is kept, which equal flags could not.
    for (std::size_t i = 0; i < 2 * MaxFlagCount; ++i) flags += i % 3 ? "false," : "true,";
    // The last comma has to go, because the reader refuses a trailing one.
    flags.pop_back();
    auto save = ReadPlayerSaveJson("{\"SkinsUnlocked\":[" + flags + "],\"AbilityUpgrades\":[" + flags + ",1]}");
    EXPECT_FALSE(save) << "a wrong type past the cap still makes the record unreadable";
    save = ReadPlayerSaveJson("{\"SkinsUnlocked\":[" + flags + "],\"PlayerMoney\":5000}");
    ASSERT_TRUE(save);
    // The size is asserted before the loop indexes the vector, since reading past the end of a
    // shorter one is undefined.
    ASSERT_EQ(save->SkinsUnlocked.size(), MaxFlagCount);
    for (std::size_t i = 0; i < MaxFlagCount; ++i) EXPECT_EQ(save->SkinsUnlocked[i], i % 3 == 0) << i;
    // This key comes after the overlong array, so finding it proves that the surplus flags are
    // skipped and reading goes on behind them.
    EXPECT_EQ(save->PlayerMoney, 5000);
}

// Whatever the cloud reader takes, the game must be able to keep in the local file and read
// back, and to send to the cloud again.
TEST(PlayerSaveJsonTest, ARecordWithEveryArrayAtTheCapFitsBothFormsAndReadsBack) {
    PlayerSave s;
    for (std::vector<bool>* flags :
         {&s.SkinsUnlocked, &s.ZombieSkinsUnlocked, &s.ActiveZombieSkins, &s.AbilitiesUnlocked, &s.AbilityUpgrades}) {
        flags->assign(MaxFlagCount, false);  // "false" is the longest JSON flag
    }
    // -2147483648 is the longest text a 32-bit integer can have, 11 characters. The floats below
    // add a sign and an exponent to make their text long as well.
    s.PlayerMoney = INT32_MIN;
    s.BestTime = -FLT_MAX;
    s.JoystickSize = -FLT_MIN;
    s.PlayTimeSeconds = -FLT_MAX;

    std::string text = WritePlayerSaveJson(s);
    EXPECT_LE(text.size(), MaxJsonBytes);
    std::string error;
    auto fromJson = ReadPlayerSaveJson(text, &error);
    ASSERT_TRUE(fromJson) << error;
    EXPECT_EQ(*fromJson, s);

    // The file is written from the record that came out of the JSON, not from s, so the check
    // follows the route from cloud to local storage.
    std::vector<uint8_t> file = WritePlayerSaveFile(*fromJson);
    EXPECT_LE(file.size(), nrbf::MaxStreamBytes);
    auto fromFile = ReadPlayerSaveFile(file, &error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(*fromFile, s);
}

}  // namespace
}  // namespace hd
