// A small codec for the binary record format of the profile file: a record writer and a
// reader that turns a whole stream into classes, primitive arrays and libraries by id.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hd::nrbf {

enum class RecordType : uint8_t {
    SerializationHeader = 0,
    ClassWithMembersAndTypes = 5,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// Bytes of one value of a fixed-size primitive type; 0 for the types this codec does not carry
// (Char, Decimal, Null, String) and for numbers that name no type.
std::size_t PrimitiveSize(PrimitiveType type);

// A primitive value as its little-endian bits, zero-extended.
struct PrimitiveValue {
    PrimitiveType Type = PrimitiveType::Int32;
    uint64_t Bits = 0;

    static PrimitiveValue MakeBoolean(bool v);
    static PrimitiveValue MakeInt32(int32_t v);
    static PrimitiveValue MakeSingle(float v);
    // Empty when the value is of another type.
    std::optional<bool> AsBoolean() const;
    std::optional<int32_t> AsInt32() const;
    std::optional<float> AsSingle() const;
    bool operator==(const PrimitiveValue&) const = default;
};

// The declared type of a member: its binary type plus the additional info that goes with it.
struct MemberType {
    BinaryType Binary = BinaryType::Primitive;
    PrimitiveType Primitive = PrimitiveType::Int32;  // Primitive and PrimitiveArray
    std::string ClassName;                           // SystemClass and Class
    int32_t LibraryId = 0;                           // Class
    bool operator==(const MemberType&) const = default;
};

struct Null {
    bool operator==(const Null&) const = default;
};
// An object of the stream by id; objects written inline in a member are referenced the same way.
struct Reference {
    int32_t Id = 0;
    bool operator==(const Reference&) const = default;
};
using MemberValue = std::variant<Null, PrimitiveValue, Reference>;

struct Member {
    std::string Name;
    MemberType Type;
    MemberValue Value;
    bool operator==(const Member&) const = default;
};

struct ClassRecord {
    int32_t ObjectId = 0;
    std::string Name;
    int32_t LibraryId = 0;
    std::vector<Member> Members;
    // The first member of that name, or null.
    const Member* Find(std::string_view name) const;
    bool operator==(const ClassRecord&) const = default;
};

struct PrimitiveArray {
    int32_t ObjectId = 0;
    PrimitiveType ElementType = PrimitiveType::Boolean;
    std::vector<PrimitiveValue> Elements;  // all of ElementType
    bool operator==(const PrimitiveArray&) const = default;
};

// Everything a stream holds. A stream the reader accepted has no dangling reference: every
// Reference names a class or an array, every class names a library, the root is an object.
struct Stream {
    int32_t RootId = 0;
    int32_t HeaderId = 0;
    int32_t MajorVersion = 0;
    int32_t MinorVersion = 0;
    std::map<int32_t, std::string> Libraries;
    std::map<int32_t, ClassRecord> Classes;
    std::map<int32_t, PrimitiveArray> Arrays;

    const ClassRecord* FindClass(int32_t id) const;
    const PrimitiveArray* FindArray(int32_t id) const;
};

// Inputs beyond this are refused unread: the profile is a few hundred bytes.
constexpr std::size_t MaxStreamBytes = 1 << 20;

// Parses a whole stream: the header, then libraries, classes and primitive arrays up to the
// message end, which must be the last byte. Never throws; any other input gives nullopt and,
// when `error` is given, what was wrong and at which byte.
std::optional<Stream> ReadStream(std::span<const uint8_t> bytes, std::string* error = nullptr);

// Writes records one after another; the caller decides their order. Values are written as
// they are: a member's value should match its declared type.
class Writer {
public:
    void Header(int32_t rootId, int32_t headerId, int32_t majorVersion, int32_t minorVersion);
    void Library(int32_t id, std::string_view name);
    // The class record followed by its member values: primitives inline, references as
    // MemberReference records, nulls as ObjectNull records.
    void Class(const ClassRecord& record);
    void Array(const PrimitiveArray& array);
    void MemberReference(int32_t id);
    void ObjectNull();
    void MessageEnd();

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    void Byte(uint8_t b) { bytes_.push_back(b); }
    void Record(RecordType type) { Byte(static_cast<uint8_t>(type)); }
    void Int32(int32_t v);
    void String(std::string_view s);
    void Primitive(const PrimitiveValue& v);
    void AdditionalInfo(const MemberType& type);

    std::vector<uint8_t> bytes_;
};

}  // namespace hd::nrbf
