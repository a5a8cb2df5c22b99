// The profile file: exact bytes of the writer, other arrangements a reader must take, and
// the streams it must refuse.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "../../platform/storage/RecordBytes.h"
#include "platform/storage/Nrbf.h"
#include "profile/PlayerSaveFormat.h"

namespace hd {
namespace {

using test::RecordBytes;

// True where the index leaves `offset` when divided by `every`: Pattern(18, 5, 4) sets 4, 9 and
// 14. The offset has to be smaller than `every`, otherwise no flag is set.
std::vector<bool> Pattern(int length, int every, int offset = 0) {
    std::vector<bool> v;
    for (int i = 0; i < length; ++i) v.push_back(i % every == offset);
    return v;
}

// Every member away from its default.
PlayerSave KnownSave() {
    PlayerSave s;
    // 0x075BCD15 in hexadecimal: four different bytes, so a wrong byte order cannot go unnoticed.
    s.PlayerMoney = 123456789;
    s.SkinsUnlocked = Pattern(18, 3);
    s.ActiveSkin = 7;
    s.ZombieSkinsUnlocked = Pattern(18, 2, 1);
    s.ActiveZombieSkins = Pattern(18, 5, 4);
    s.AbilitiesUnlocked = {true, false, true, true, false};
    s.AbilityUpgrades = Pattern(15, 4, 1);
    s.ActiveAbility = -2;
    s.BestTime = 123.25f;
    s.JoystickSize = 0.75f;
    s.PlayTimeSeconds = 3600.5f;
    s.UsingJoystick = false;
    s.PlayMusic = false;
    s.PlaySound = false;
    return s;
}

// Codes of the .NET binary format: first how a member is stored, then the type of its value or of
// its array's elements.
constexpr uint8_t Primitive = 0, PrimitiveArray = 7;
constexpr uint8_t Boolean = 1, Int32 = 8, Single = 11;

// One member as the file declares it, with how to write its value from a record.
struct FileMember {
    // Exactly one of Value and Array is set. ClassRecord writes a member in place if Value is set
    // and otherwise hands it to its caller, so a member with neither would leave PlainFile calling
    // a null Array.
    const char* Name;
    uint8_t Binary;
    uint8_t Type;
    void (*Value)(RecordBytes&, const PlayerSave&);        // primitive members
    const std::vector<bool>& (*Array)(const PlayerSave&);  // array members
};

// The member is a template argument, so each instance is a plain function that fits the pointer in
// FileMember.
template <int32_t PlayerSave::*M>
void IntValue(RecordBytes& b, const PlayerSave& s) {
    b.I32(s.*M);
}
// Writes the bits rather than a converted number.
template <float PlayerSave::*M>
void FloatValue(RecordBytes& b, const PlayerSave& s) {
    b.U32(std::bit_cast<uint32_t>(s.*M));
}
template <bool PlayerSave::*M>
void BoolValue(RecordBytes& b, const PlayerSave& s) {
    b.U8(s.*M ? 1 : 0);
}
// Refers into `s`, which must outlive the result.
template <std::vector<bool> PlayerSave::*M>
const std::vector<bool>& ArrayOf(const PlayerSave& s) {
    return s.*M;
}

// The order is that of the file, and the tests below rely on the positions: 0 is PlayerMoney, 1
// and 3 to 6 are the arrays, 8 is BestTime, 11 is UsingJoystick and PlaySound is last. Moving an
// entry means changing those numbers and the codes spelled out in the byte-for-byte test.
const std::vector<FileMember> Layout = {
    {"PlayerMoney", Primitive, Int32, IntValue<&PlayerSave::PlayerMoney>, nullptr},
    {"SkinsUnlocked", PrimitiveArray, Boolean, nullptr, ArrayOf<&PlayerSave::SkinsUnlocked>},
    {"ActiveSkin", Primitive, Int32, IntValue<&PlayerSave::ActiveSkin>, nullptr},
    {"ZombieSkinsUnlocked", PrimitiveArray, Boolean, nullptr, ArrayOf<&PlayerSave::ZombieSkinsUnlocked>},
    {"ActiveZombieSkins", PrimitiveArray, Boolean, nullptr, ArrayOf<&PlayerSave::ActiveZombieSkins>},
    {"AbilitiesUnlocked", PrimitiveArray, Boolean, nullptr, ArrayOf<&PlayerSave::AbilitiesUnlocked>},
    {"AbilityUpgrades", PrimitiveArray, Boolean, nullptr, ArrayOf<&PlayerSave::AbilityUpgrades>},
    {"ActiveAbility", Primitive, Int32, IntValue<&PlayerSave::ActiveAbility>, nullptr},
    {"BestTime", Primitive, Single, FloatValue<&PlayerSave::BestTime>, nullptr},
    {"JoystickSize", Primitive, Single, FloatValue<&PlayerSave::JoystickSize>, nullptr},
    {"PlayTimeSeconds", Primitive, Single, FloatValue<&PlayerSave::PlayTimeSeconds>, nullptr},
    {"UsingJoystick", Primitive, Boolean, BoolValue<&PlayerSave::UsingJoystick>, nullptr},
    {"PlayMusic", Primitive, Boolean, BoolValue<&PlayerSave::PlayMusic>, nullptr},
    {"PlaySound", Primitive, Boolean, BoolValue<&PlayerSave::PlaySound>, nullptr},
};

// `root` is the id of the object that the stream stands for, normally the class record; PlainFile
// can point it elsewhere.
void Header(RecordBytes& b, int32_t root) { b.U8(0).I32(root).I32(-1).I32(1).I32(0); }
void Library(RecordBytes& b, int32_t id, std::string_view name) { b.U8(12).I32(id).Str(name); }
void Reference(RecordBytes& b, int32_t id) { b.U8(9).I32(id); }
// The length comes before the element type, then one byte for each flag.
void BoolArray(RecordBytes& b, int32_t id, const std::vector<bool>& v) {
    b.U8(15).I32(id).I32(static_cast<int32_t>(v.size())).U8(Boolean);
    for (bool x : v) b.U8(x ? 1 : 0);
}

// The class record of `s` with `members` in that order; `arrayValue` writes the value of
// the array member members[i].
void ClassRecord(RecordBytes& b, const PlayerSave& s, int32_t id, std::string_view name, int32_t library,
                 const std::vector<FileMember>& members,
                 const std::function<void(RecordBytes&, std::size_t)>& arrayValue) {
    // Names, storage codes and type codes are three separate runs, each in member order, so a
    // reader must match them by position. The values come after the library id, in the same order.
    b.U8(5).I32(id).Str(name).I32(static_cast<int32_t>(members.size()));
    for (const FileMember& m : members) b.Str(m.Name);
    for (const FileMember& m : members) b.U8(m.Binary);
    for (const FileMember& m : members) b.U8(m.Type);
    b.I32(library);
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].Value) {
            members[i].Value(b, s);
        } else {
            // The callback may write a reference, a whole array or a null. It may also write
            // nothing, but only where an earlier multiple null already covers this member.
            arrayValue(b, i);
        }
    }
}

// The plain arrangement: arrays referenced as 3, 4, ... in member order and written after the class.
RecordBytes PlainFile(const PlayerSave& s, const std::vector<FileMember>& members = Layout,
                      std::string_view className = "PlayerSave", int32_t root = 1) {
    RecordBytes b;
    Header(b, root);
    Library(b, 2, "Harrowdusk.Profile, Version=1.0.0.0");
    // Positions of the array members in the order their ids were given out. The ids start at 3
    // because the class is 1 and the library 2; with the full Layout, SkinsUnlocked gets 3 and
    // AbilityUpgrades 7.
    std::vector<std::size_t> arrays;
    ClassRecord(b, s, 1, className, 2, members, [&](RecordBytes& out, std::size_t i) {
        Reference(out, static_cast<int32_t>(3 + arrays.size()));
        arrays.push_back(i);
    });
    // Must go through the arrays in the order of the references above, or an id would name another
    // member's flags.
    for (std::size_t k = 0; k < arrays.size(); ++k) {
        BoolArray(b, static_cast<int32_t>(3 + k), members[arrays[k]].Array(s));
    }
    b.U8(11);
    return b;
}

void ExpectSameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    // If one stream is only the beginning of the other, the loop stops at the shorter end and one
    // of the two comparisons fails, so a difference in length is caught too.
    EXPECT_TRUE(i == actual.size() && i == expected.size())
        << "first difference at byte " << i << " of " << actual.size() << " (expected " << expected.size() << ")";
}

TEST(PlayerSaveFileTest, WriterProducesTheLayoutByteForByte) {
    PlayerSave s = KnownSave();
    // Built largely by hand instead of through PlainFile, so that a mistake in that helper cannot
    // agree with the same mistake in the writer.
    RecordBytes b;
    b.U8(0).I32(1).I32(-1).I32(1).I32(0);
    b.U8(12).I32(2).Str("Harrowdusk.Profile, Version=1.0.0.0");
    b.U8(5).I32(1).Str("PlayerSave").I32(14);
    for (const FileMember& m : Layout) b.Str(m.Name);
    // One code for each of the 14 members, in Layout's order: 7 marks the five arrays.
    for (uint8_t t : {0, 7, 0, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0}) b.U8(t);
    for (uint8_t t : {8, 1, 8, 1, 1, 1, 1, 8, 11, 11, 11, 1, 1, 1}) b.U8(t);
    b.I32(2);
    b.I32(123456789);
    b.U8(9).I32(3);
    b.I32(7);
    b.U8(9).I32(4).U8(9).I32(5).U8(9).I32(6).U8(9).I32(7);
    b.I32(-2);
    b.U32(0x42F68000);  // 123.25f
    b.U32(0x3F400000);  // 0.75f
    b.U32(0x45610800);  // 3600.5f
    b.U8(0).U8(0).U8(0);
    b.U8(15).I32(3).I32(18).U8(1);
    // Pattern(18, 3) written out, so that at least one long array does not depend on Pattern or
    // BoolArray.
    for (uint8_t x : {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}) b.U8(x);
    BoolArray(b, 4, s.ZombieSkinsUnlocked);
    BoolArray(b, 5, s.ActiveZombieSkins);
    b.U8(15).I32(6).I32(5).U8(1).U8(1).U8(0).U8(1).U8(1).U8(0);
    BoolArray(b, 7, s.AbilityUpgrades);
    b.U8(11);

    ExpectSameBytes(WritePlayerSaveFile(s), b.Data);
    std::string error;
    // Reads the expected bytes, not the writer's output, so the reader is held to the same layout
    // on its own.
    auto back = ReadPlayerSaveFile(b.Data, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, s);
}

// Conforming streams in other arrangements than the writer's, each holding KnownSave()
// except where `expected` says otherwise.
struct Arrangement {
    const char* What;
    std::function<RecordBytes(const PlayerSave&)> Build;
    // Does nothing unless given, for arrangements that lose no information.
    std::function<void(PlayerSave&)> Expected = [](PlayerSave&) {};
};

std::vector<FileMember> Reversed(std::vector<FileMember> v) { return {v.rbegin(), v.rend()}; }

const std::vector<Arrangement> Arrangements = {
    {"arrays first, in reverse order, other library and ids, members reversed",
     [](const PlayerSave& s) {
         RecordBytes b;
         Header(b, 50);
         Library(b, 77, "Some.Other.Library, Version=9.9.9.9, Culture=neutral");
         std::vector<FileMember> members = Reversed(Layout);
         // Counts down to 0 inclusive without letting the unsigned index wrap. The ids come from
         // the position in the reversed list: SkinsUnlocked, second in Layout, is at 12 there and
         // gets 112, the id that the class record below refers to.
         for (std::size_t i = members.size(); i-- > 0;) {
             if (members[i].Array) BoolArray(b, static_cast<int32_t>(100 + i), members[i].Array(s));
         }
         ClassRecord(b, s, 50, "PlayerSave", 77, members,
                     [](RecordBytes& out, std::size_t i) { Reference(out, static_cast<int32_t>(100 + i)); });
         b.U8(11);
         return b;
     }},
    {"arrays written in place, one after a library record met inside the class",
     [](const PlayerSave& s) {
         RecordBytes b;
         Header(b, 1);
         Library(b, 2, "Harrowdusk.Profile, Version=1.0.0.0");
         // The array record itself stands where a reference would. For member 3 a library record
         // comes first, which the reader has to take in without counting it as the member's value.
         ClassRecord(b, s, 1, "PlayerSave", 2, Layout, [&](RecordBytes& out, std::size_t i) {
             if (i == 3) Library(out, 8, "Unused.Library");
             BoolArray(out, static_cast<int32_t>(10 + i), Layout[i].Array(s));
         });
         b.U8(11);
         return b;
     }},
    {"two arrays sharing one object, libraries after their use",
     [](const PlayerSave& s) {
         RecordBytes b;
         Header(b, 1);
         // Members 3 and 4 both name object 40, while 1, 5 and 6 get 31, 35 and 36. None of these
         // objects, nor library 2, has been written at this point, so the reader must resolve ids
         // only after reading on.
         ClassRecord(b, s, 1, "PlayerSave", 2, Layout, [](RecordBytes& out, std::size_t i) {
             Reference(out, i == 3 || i == 4 ? 40 : 30 + static_cast<int32_t>(i));
         });
         for (std::size_t i : {1, 5, 6}) BoolArray(b, 30 + static_cast<int32_t>(i), Layout[i].Array(s));
         BoolArray(b, 40, s.ZombieSkinsUnlocked);
         Library(b, 2, "Harrowdusk.Profile");
         b.U8(11);
         return b;
     },
     [](PlayerSave& s) { s.ActiveZombieSkins = s.ZombieSkinsUnlocked; }},
    {"absent arrays as ObjectNull, ObjectNullMultiple256 and ObjectNullMultiple",
     [](const PlayerSave& s) {
         RecordBytes b;
         Header(b, 1);
         Library(b, 2, "Harrowdusk.Profile, Version=1.0.0.0");
         // For members 4 and 6 nothing is written: the count of 2 in the record before already
         // covers them.
         ClassRecord(b, s, 1, "PlayerSave", 2, Layout, [](RecordBytes& out, std::size_t i) {
             if (i == 1) out.U8(10);
             if (i == 3) out.U8(13).U8(2);   // covers members 3 and 4
             if (i == 5) out.U8(14).I32(2);  // covers members 5 and 6
         });
         b.U8(11);
         return b;
     },
     [](PlayerSave& s) {
         // A null array gives the flags of a fresh PlayerSave, not an empty list.
         PlayerSave defaults;
         s.SkinsUnlocked = defaults.SkinsUnlocked;
         s.ZombieSkinsUnlocked = defaults.ZombieSkinsUnlocked;
         s.ActiveZombieSkins = defaults.ActiveZombieSkins;
         s.AbilitiesUnlocked = defaults.AbilitiesUnlocked;
         s.AbilityUpgrades = defaults.AbilityUpgrades;
     }},
};

TEST(PlayerSaveFileTest, ReaderTakesOtherConformingArrangements) {
    for (const Arrangement& a : Arrangements) {
        SCOPED_TRACE(a.What);
        // Starts from the full save and applies only the differences that the arrangement names.
        PlayerSave expected = KnownSave();
        a.Expected(expected);
        std::string error;
        auto back = ReadPlayerSaveFile(a.Build(KnownSave()).Data, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, expected);
    }
}

TEST(PlayerSaveFileTest, RoundTripKeepsEveryFieldAndOddArrayLengths) {
    PlayerSave s = KnownSave();
    // An empty array is stored as such and must come back empty, unlike a null one, which brings
    // the defaults.
    s.SkinsUnlocked = {};
    s.ZombieSkinsUnlocked = Pattern(5, 2);
    s.ActiveZombieSkins = Pattern(100, 7, 3);
    s.AbilitiesUnlocked = Pattern(1, 1);
    s.AbilityUpgrades = Pattern(300, 11);
    s.PlayerMoney = INT32_MIN;
    s.ActiveSkin = INT32_MAX;
    s.BestTime = std::bit_cast<float>(0x7FC12345u);  // a NaN with a payload, kept as stored
    // -0.0f equals 0.0f in a comparison, so only the check of its bits below can show a lost sign.
    s.JoystickSize = -0.0f;
    s.PlayTimeSeconds = std::bit_cast<float>(1u);  // smallest subnormal
    s.PlayMusic = true;

    std::vector<uint8_t> bytes = WritePlayerSaveFile(s);
    std::string error;
    auto back = ReadPlayerSaveFile(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(std::bit_cast<uint32_t>(back->BestTime), 0x7FC12345u);
    EXPECT_EQ(std::bit_cast<uint32_t>(back->JoystickSize), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(back->PlayTimeSeconds), 1u);
    // Both sides are set to zero, after the bits have been checked, so that the comparison of the
    // whole save can succeed.
    back->BestTime = s.BestTime = 0;  // NaN never compares equal
    EXPECT_EQ(*back, s);
}

// One long array shared by every flag member would be written out once per member, past the
// reader's size limit: what the game loads it must be able to save and read back.
TEST(PlayerSaveFileTest, LongFlagArraysAreCutToTheCapSoThatTheSavedFileReadsBack) {
    // Written out for all five members at one byte a flag, this would come to 1,250,000 bytes.
    const std::vector<bool> flags = Pattern(250000, 3);
    RecordBytes b;
    Header(b, 1);
    Library(b, 2, "Harrowdusk.Profile, Version=1.0.0.0");
    // All five array members refer to object 9, so the stream holds the long array just once.
    ClassRecord(b, KnownSave(), 1, "PlayerSave", 2, Layout, [](RecordBytes& out, std::size_t) { Reference(out, 9); });
    BoolArray(b, 9, flags);
    b.U8(11);
    std::string error;
    auto loaded = ReadPlayerSaveFile(b.Data, &error);
    ASSERT_TRUE(loaded) << error;
    // The cut keeps the first MaxFlagCount flags, so the start of the array is unchanged.
    const std::vector<bool> kept(flags.begin(), flags.begin() + MaxFlagCount);
    for (const std::vector<bool>* member : {&loaded->SkinsUnlocked, &loaded->ZombieSkinsUnlocked,
                                            &loaded->ActiveZombieSkins, &loaded->AbilitiesUnlocked,
                                            &loaded->AbilityUpgrades}) {
        EXPECT_EQ(*member, kept);
    }
    // Saves what was loaded and reads it again: the cut must happen on loading, and a second pass
    // must change nothing more.
    auto again = ReadPlayerSaveFile(WritePlayerSaveFile(*loaded), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, *loaded);
}

TEST(PlayerSaveFileTest, EveryTruncationAndAnyTrailingByteIsUnreadable) {
    std::vector<uint8_t> good = WritePlayerSaveFile(KnownSave());
    // Starts with the empty stream and ends one byte short of the whole, where only the end record
    // is missing.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::string error;
        EXPECT_FALSE(ReadPlayerSaveFile(std::span(good.data(), n), &error)) << "cut at " << n;
        EXPECT_FALSE(error.empty()) << "cut at " << n;
    }
    // The stream is complete before this byte, so the reader must also check that nothing follows
    // the end record.
    good.push_back(0);
    EXPECT_FALSE(ReadPlayerSaveFile(good));
}

// Works on a copy, so Layout stays as it is for the other cases. The change is a plain function,
// which can capture nothing.
std::vector<FileMember> With(std::size_t index, void (*change)(FileMember&)) {
    std::vector<FileMember> v = Layout;
    change(v[index]);
    return v;
}

// Changes the declaration alone. PlayerMoney is still written as four bytes, the size of a Single,
// so the stream stays well formed and only the type is wrong.
void DeclareSingle(FileMember& m) { m.Type = Single; }
// Does the same for BestTime, also four bytes either way. On an array member it changes the
// declared element type.
void DeclareInt32(FileMember& m) { m.Type = Int32; }
// A Boolean takes one byte and an Int32 four, so here the written value has to change along with
// the declaration, or all that follows would be shifted.
void StoreAsInt32(FileMember& m) {
    m.Type = Int32;
    m.Value = [](RecordBytes& b, const PlayerSave&) { b.I32(1); };
}
// With Value set, ClassRecord writes the member in place and PlainFile gives it no array id, so
// the ids of the remaining arrays move down by one.
void StoreAsOneBoolean(FileMember& m) {
    m.Binary = Primitive;
    m.Value = [](RecordBytes& b, const PlayerSave&) { b.U8(1); };
    m.Array = nullptr;
}

// Streams the codec accepts that still hold no readable profile.
struct Refused {
    const char* What;
    RecordBytes Bytes;
};

TEST(PlayerSaveFileTest, WellFormedStreamsWithoutAProfileAreUnreadable) {
    PlayerSave s = KnownSave();
    // Leaves out the last entry of Layout, PlaySound.
    std::vector<FileMember> missing(Layout.begin(), Layout.end() - 1);
    std::vector<FileMember> twice = Layout;
    twice.push_back(Layout[0]);
    RecordBytes intArray;
    Header(intArray, 1);
    Library(intArray, 2, "L");
    // The other arrays are null, which the reader accepts, so the array of Int32 is the only thing
    // left to refuse.
    ClassRecord(intArray, s, 1, "PlayerSave", 2, Layout, [](RecordBytes& out, std::size_t i) {
        if (i == 1) {
            out.U8(15).I32(9).I32(1).U8(Int32).I32(1);
        } else {
            out.U8(10);
        }
    });
    intArray.U8(11);
    RecordBytes selfReference;
    Header(selfReference, 1);
    Library(selfReference, 2, "L");
    // Object 1 exists, so every reference can be resolved, but it is the class itself and not an
    // array.
    ClassRecord(selfReference, s, 1, "PlayerSave", 2, Layout, [](RecordBytes& out, std::size_t) { Reference(out, 1); });
    selfReference.U8(11);

    // Root 3 in the second case is the first array that PlainFile writes, SkinsUnlocked.
    const std::vector<Refused> cases = {
        {"root class of another name", PlainFile(s, Layout, "PlayerSaves")},
        {"root object is an array", PlainFile(s, Layout, "PlayerSave", 3)},
        {"PlayerMoney as Single", PlainFile(s, With(0, DeclareSingle))},
        {"BestTime as Int32", PlainFile(s, With(8, DeclareInt32))},
        {"UsingJoystick as Int32", PlainFile(s, With(11, StoreAsInt32))},
        // Declared as Int32 elements while the array it names holds Booleans: still well formed.
        {"SkinsUnlocked as an array of Int32", PlainFile(s, With(1, DeclareInt32))},
        {"SkinsUnlocked as a single Boolean", PlainFile(s, With(1, StoreAsOneBoolean))},
        {"a Boolean array member holding an Int32 array", intArray},
        {"an array member referencing the class", selfReference},
        {"PlaySound missing", PlainFile(s, missing)},
        {"PlayerMoney twice", PlainFile(s, twice)},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.What);
        std::string codecError, error;
        // The codec has to accept the stream first. Otherwise a mistake in building the case would
        // make the refusal below pass for the wrong reason.
        ASSERT_TRUE(nrbf::ReadStream(c.Bytes.Data, &codecError)) << codecError;
        EXPECT_FALSE(ReadPlayerSaveFile(c.Bytes.Data, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace hd
