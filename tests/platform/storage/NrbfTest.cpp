// The record codec: string length prefixes, a generic stream through writer and reader, the
// reader's handling of inline objects and null runs, and every way a stream is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/storage/Nrbf.h"
#include "RecordBytes.h"

namespace hd::nrbf {
namespace {

using test::RecordBytes;

// Checks the record codec from both sides: streams built by the writer must read back equal, and
// streams assembled byte by byte exercise forms and errors that the writer is not used for here.
// The handmade ones start from a shared header and library, to which a test adds records before
// passing the bytes to the reader. Class members refer to objects by id, so the tests also cover
// ids that are defined later, used twice or never defined. Refusals are checked by their error
// text, so that a stream rejected for an unrelated reason does not pass.
TEST(NrbfTest, LongStringsGetAVariableLengthPrefix) {
    struct Case {
        std::size_t Length;
        std::vector<uint8_t> Prefix;
    };
    // Seven bits go in each byte, lowest first, with the top bit set while more follow. For 200 =
    // 1 * 128 + 72, the first byte is 72 + 0x80 = 0xC8 and the second is 1. The other lengths sit
    // on both sides of the steps to two and three bytes.
    const Case cases[] = {{0, {0x00}},         {127, {0x7F}},         {128, {0x80, 0x01}},
                          {200, {0xC8, 0x01}}, {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        Writer w;
        w.Header(1, -1, 1, 0);
        w.Library(4, std::string(c.Length, 'n'));
        // The header names object 1 as root, so an empty array with that id is enough to make the
        // stream complete.
        w.Array({1, PrimitiveType::Byte, {}});
        w.MessageEnd();
        const std::vector<uint8_t>& bytes = w.Bytes();
        // The prefix starts at byte 22: 17 for the header (a type byte and four 32-bit numbers),
        // then 5 for the library's type byte and id.
        std::vector<uint8_t> prefix(bytes.begin() + 22, bytes.begin() + 22 + static_cast<long>(c.Prefix.size()));
        EXPECT_EQ(prefix, c.Prefix);
        std::string error;
        auto stream = ReadStream(bytes, &error);
        ASSERT_TRUE(stream) << error;
        EXPECT_EQ(stream->Libraries.at(4), std::string(c.Length, 'n'));
    }
}

// Takes the raw bit pattern, so a double is given as its 64 encoded bits and compared without
// rounding.
PrimitiveValue Bits(PrimitiveType type, uint64_t bits) { return {type, bits}; }

// For member types that need no class name or library; the primitive type matters only with
// Primitive and PrimitiveArray.
MemberType Type(BinaryType binary, PrimitiveType primitive = PrimitiveType::Int32) {
    MemberType t;
    t.Binary = binary;
    t.Primitive = primitive;
    return t;
}

TEST(NrbfTest, AGenericStreamComesBackAsWritten) {
    ClassRecord root{7, "Sample.Root", 2, {}};
    // The members mix values stored in place, nulls and references. Two of them refer to array 8,
    // so a shared object must come back as the same id in both places.
    root.Members = {
        {"long", Type(BinaryType::Primitive, PrimitiveType::Int64), Bits(PrimitiveType::Int64, 0x8877665544332211)},
        {"double", Type(BinaryType::Primitive, PrimitiveType::Double), Bits(PrimitiveType::Double, 0x400921FB54442D18)},
        {"byte", Type(BinaryType::Primitive, PrimitiveType::Byte), Bits(PrimitiveType::Byte, 0xFE)},
        {"u16", Type(BinaryType::Primitive, PrimitiveType::UInt16), Bits(PrimitiveType::UInt16, 0xBEEF)},
        {"flag", Type(BinaryType::Primitive, PrimitiveType::Boolean), PrimitiveValue::MakeBoolean(true)},
        {"nothing", Type(BinaryType::Object), Null{}},
        {"text", Type(BinaryType::String), Null{}},
        {"system", {BinaryType::SystemClass, PrimitiveType::Int32, "System.Thing", 0}, Null{}},
        {"child", {BinaryType::Class, PrimitiveType::Int32, "Sample.Child", 3}, Reference{9}},
        {"numbers", Type(BinaryType::PrimitiveArray, PrimitiveType::Int32), Reference{8}},
        {"again", Type(BinaryType::PrimitiveArray, PrimitiveType::Int32), Reference{8}},
    };
    ClassRecord child{9,
                      "Sample.Child",
                      3,
                      {{"x", Type(BinaryType::Primitive, PrimitiveType::Single), PrimitiveValue::MakeSingle(-2.5f)}}};
    PrimitiveArray numbers{8, PrimitiveType::Int32, {PrimitiveValue::MakeInt32(-1), PrimitiveValue::MakeInt32(5)}};

    Writer w;
    w.Header(7, -1, 1, 0);
    w.Library(2, "First");
    // The array precedes the class that refers to it, while child 9 and library 3 come after it.
    // The reader therefore has to accept references in both directions and can judge missing ids
    // only once the stream has ended.
    w.Array(numbers);
    w.Class(root);
    w.Library(3, "Second");
    w.Class(child);
    w.MessageEnd();
    std::string error;
    auto stream = ReadStream(w.Bytes(), &error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->RootId, 7);
    EXPECT_EQ(stream->HeaderId, -1);
    EXPECT_EQ(stream->MajorVersion, 1);
    EXPECT_EQ(stream->MinorVersion, 0);
    EXPECT_EQ(stream->Libraries, (std::map<int32_t, std::string>{{2, "First"}, {3, "Second"}}));
    ASSERT_EQ(stream->Classes.size(), 2u);
    EXPECT_EQ(*stream->FindClass(7), root);
    EXPECT_EQ(*stream->FindClass(9), child);
    ASSERT_NE(stream->FindArray(8), nullptr);
    EXPECT_EQ(*stream->FindArray(8), numbers);
    // Id 7 exists but belongs to a class, so looking it up as an array must find nothing.
    EXPECT_EQ(stream->FindArray(7), nullptr);
    EXPECT_EQ(root.Find("child")->Type.ClassName, "Sample.Child");
    EXPECT_EQ(root.Find("missing"), nullptr);
}

// Header with root 1, one library 2.
RecordBytes Start(int32_t root = 1) {
    RecordBytes b;
    b.U8(0).I32(root).I32(-1).I32(1).I32(0);
    b.U8(12).I32(2).Str("L");
    return b;
}

// Class head of `id` with object members m0..m(count-1).
void ObjectClass(RecordBytes& b, int32_t id, int count) {
    // Writes only the head of a class record (type 5). The caller must follow it with values for
    // all `count` members, or the next record is taken as a member value.
    b.U8(5).I32(id).Str("C").I32(count);
    for (int i = 0; i < count; ++i) b.Str(std::string(1, 'm') += std::to_string(i));
    // The format lists all names first, then all types, then the library id. Type 2 is a plain
    // object, which carries no extra type data, so the library id follows directly.
    for (int i = 0; i < count; ++i) b.U8(2);
    b.I32(2);
}

TEST(NrbfTest, ReaderResolvesInlineObjectsNullRunsAndLateLibraries) {
    RecordBytes b = Start();
    ObjectClass(b, 1, 6);
    // Record type 13 holds its null count in a single byte. The six members are filled as 2 nulls,
    // 1 class, 2 nulls and 1 array; the library record in between uses up no member.
    b.U8(13).U8(2);               // m0, m1
    b.U8(12).I32(5).Str("Late");  // a library met before the inline object that uses it
    b.U8(5).I32(4).Str("Inner").I32(1).Str("v").U8(0).U8(8).I32(5).I32(77);  // m2, written in place
    // Record type 14 is the same kind of null run with a 32-bit count.
    b.U8(14).I32(2);                                                         // m3, m4
    b.U8(15).I32(6).I32(3).U8(2).U8(1).U8(2).U8(3);                          // m5, a byte array in place
    b.U8(11);
    std::string error;
    auto stream = ReadStream(b.Data, &error);
    ASSERT_TRUE(stream) << error;
    const ClassRecord* root = stream->FindClass(1);
    ASSERT_NE(root, nullptr);
    // An object written in place is stored under its own id, and the member keeps just a reference
    // to it, as if the object had been written separately.
    const std::vector<MemberValue> expected = {Null{}, Null{}, Reference{4}, Null{}, Null{}, Reference{6}};
    ASSERT_EQ(root->Members.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(root->Members[i].Value, expected[i]) << i;
    const ClassRecord* inner = stream->FindClass(4);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Name, "Inner");
    EXPECT_EQ(inner->LibraryId, 5);
    EXPECT_EQ(std::get<PrimitiveValue>(inner->Members[0].Value).AsInt32(), 77);
    EXPECT_EQ(stream->FindArray(6)->Elements.size(), 3u);
    EXPECT_EQ(stream->FindArray(6)->Elements[2], Bits(PrimitiveType::Byte, 3));
}

TEST(NrbfTest, ReaderAcceptsUpToOneMebibyte) {
    // Header 17 + library 7 + array head 10 + message end 1 around the array's bytes.
    auto stream = [](std::size_t total) {
        RecordBytes b = Start();
        // The 35 fixed bytes are taken off the wanted total. For a total of 100 the array holds 65
        // bytes: 24 + 10 + 65 + 1 = 100.
        auto length = static_cast<int32_t>(total - 35);
        b.U8(15).I32(1).I32(length).U8(2);
        b.Data.resize(b.Data.size() + static_cast<std::size_t>(length), 0xAB);
        b.U8(11);
        return b.Data;
    };
    std::string error;
    std::vector<uint8_t> largest = stream(MaxStreamBytes);
    // Guards the sum above; if the fixed part were miscounted, the two streams would no longer sit
    // exactly at the limit and one byte over it.
    ASSERT_EQ(largest.size(), MaxStreamBytes);
    EXPECT_TRUE(ReadStream(largest, &error)) << error;
    EXPECT_FALSE(ReadStream(stream(MaxStreamBytes + 1), &error));
    EXPECT_NE(error.find("1 MiB"), std::string::npos) << error;
}

struct Refused {
    const char* What;
    // Works on the bytes in place, so a case can append records to the start, cut it short or
    // replace it.
    std::function<void(RecordBytes&)> Body;  // after Start(), unless it clears the bytes
    const char* Error;                       // part of the error text
};

TEST(NrbfTest, MalformedStreamsAreRefusedWithAReason) {
    // Apart from the fault it is named for, a case is kept as plausible as possible: ids, counts
    // and the message end are mostly right, so that the expected check is the one that fires.
    const Refused cases[] = {
        {"empty input", [](RecordBytes& b) { b.Data.clear(); }, "truncated"},
        {"no header first", [](RecordBytes& b) { b.Data = {12, 2, 0, 0, 0, 0, 11}; }, "header"},
        {"header cut short", [](RecordBytes& b) { b.Data.resize(9); }, "truncated"},
        {"no message end", [](RecordBytes& b) { b.U8(15).I32(1).I32(0).U8(8); }, "truncated"},
        {"bytes after the message end", [](RecordBytes& b) { b.U8(15).I32(1).I32(0).U8(8).U8(11).U8(0); }, "after"},
        {"unknown record type", [](RecordBytes& b) { b.U8(6).I32(1).Str("text").U8(11); }, "record type 6"},
        {"member reference outside a class", [](RecordBytes& b) { b.U8(9).I32(1).U8(11); }, "record type 9"},
        {"string longer than the input", [](RecordBytes& b) { b.U8(12).I32(3).U8(100).U8('a').U8(11); },
         "string longer"},
        {"length prefix beyond 2^31 - 1",
         [](RecordBytes& b) { b.U8(12).I32(3).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x08).U8(11); }, "out of range"},
        {"length prefix running past five bytes",
         [](RecordBytes& b) { b.U8(12).I32(3).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x01); }, "out of range"},
        {"array longer than the input", [](RecordBytes& b) { b.U8(15).I32(1).I32(INT32_MAX).U8(9).U8(11); },
         "array longer"},
        {"negative array length", [](RecordBytes& b) { b.U8(15).I32(1).I32(-1).U8(8).U8(11); }, "negative"},
        {"array of strings", [](RecordBytes& b) { b.U8(15).I32(1).I32(0).U8(18).U8(11); }, "primitive type 18"},
        {"array of decimals", [](RecordBytes& b) { b.U8(15).I32(1).I32(0).U8(5).U8(11); }, "primitive type 5"},
        {"boolean other than 0 or 1", [](RecordBytes& b) { b.U8(15).I32(1).I32(1).U8(1).U8(2).U8(11); }, "boolean"},
        {"negative member count", [](RecordBytes& b) { b.U8(5).I32(1).Str("C").I32(-1).I32(2).U8(11); }, "negative"},
        {"member count beyond the input", [](RecordBytes& b) { b.U8(5).I32(1).Str("C").I32(1 << 30).U8(11); },
         "more members"},
        {"unknown binary type", [](RecordBytes& b) { b.U8(5).I32(1).Str("C").I32(1).Str("m").U8(8).I32(2).U8(11); },
         "binary type 8"},
        {"primitive member of type Null",
         [](RecordBytes& b) { b.U8(5).I32(1).Str("C").I32(1).Str("m").U8(0).U8(17).I32(2).U8(11); },
         "primitive type 17"},
        {"object id twice", [](RecordBytes& b) { b.U8(15).I32(1).I32(0).U8(8).U8(15).I32(1).I32(0).U8(8).U8(11); },
         "appears twice"},
        {"inline object reusing its class's id",
         [](RecordBytes& b) {
             // The class is still waiting for its member when the array arrives, so its id must
             // count as taken before the record is complete.
             ObjectClass(b, 1, 1);
             b.U8(15).I32(1).I32(0).U8(8).U8(11);
         },
         "appears twice"},
        {"library id twice", [](RecordBytes& b) { b.U8(12).I32(2).Str("M").U8(11); }, "library id 2"},
        {"dangling reference",
         [](RecordBytes& b) {
             ObjectClass(b, 1, 1);
             // Record type 9 is a member reference. A later record could still define object 42,
             // so the error is due only when the stream ends without it.
             b.U8(9).I32(42).U8(11);
         },
         "missing object 42"},
        {"missing root", [](RecordBytes& b) { b.U8(15).I32(3).I32(0).U8(8).U8(11); }, "root object 1"},
        {"class naming a missing library", [](RecordBytes& b) { b.U8(5).I32(1).Str("C").I32(0).I32(9).U8(11); },
         "missing library 9"},
        {"member type naming a missing library",
         [](RecordBytes& b) { b.U8(5).I32(1).Str("C").I32(1).Str("m").U8(4).Str("T").I32(9).I32(2).U8(10).U8(11); },
         "missing library 9"},
        {"null run over a primitive member",
         [](RecordBytes& b) {
             // Types come before their details: 2 and 0 make `a` an object and `b` a primitive,
             // the 8 then says that `b` is an Int32, and the last 2 is the library.
             b.U8(5).I32(1).Str("C").I32(2).Str("a").Str("b").U8(2).U8(0).U8(8).I32(2);
             // The run of two fits the member count, but its second null falls on `b`, and a
             // primitive value cannot be null.
             b.U8(13).U8(2).I32(0).U8(11);
         },
         "primitive member"},
        {"null run past the last member",
         [](RecordBytes& b) {
             ObjectClass(b, 1, 2);
             // Three nulls for two members; the count must be checked against the members left,
             // not just for being positive.
             b.U8(14).I32(3).U8(11);
         },
         "past the last"},
        {"null run of zero",
         [](RecordBytes& b) {
             ObjectClass(b, 1, 1);
             // A run of zero would fill no member, so the count must be at least one.
             b.U8(13).U8(0).U8(11);
         },
         "null count"},
        {"negative null run",
         [](RecordBytes& b) {
             ObjectClass(b, 1, 1);
             // Only the 32-bit form can carry a negative count, since the short form has an
             // unsigned byte.
             b.U8(14).I32(-5).U8(11);
         },
         "null count"},
        {"message end as a member value",
         [](RecordBytes& b) {
             ObjectClass(b, 1, 1);
             // The member m0 still has no value, so a record that is fine between objects is not
             // allowed here.
             b.U8(11);
         },
         "record type 11"},
        {"objects nested too deep",
         [](RecordBytes& b) {
             // Each class is the value of the one before it, giving 40 open levels with ids 1 to
             // 40. The depth has to be limited because input of this kind could otherwise nest as
             // far as its size allows.
             for (int depth = 0; depth < 40; ++depth) ObjectClass(b, depth + 1, 1);
             // One null completes the innermost class and with it all the outer ones, so nothing
             // but the depth is wrong with this stream.
             b.U8(10);
             b.U8(11);
         },
         "too deep"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.What);
        // Cases get a fresh start with root 1 and library 2, which is why their bodies use those
        // ids.
        RecordBytes b = Start();
        c.Body(b);
        std::string error;
        EXPECT_FALSE(ReadStream(b.Data, &error));
        // Matches only a part of the message, so its wording can change around the fragment that
        // names the reason.
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace hd::nrbf
