// Record writer and whole-stream reader. The reader trusts no number from the input: every
// length is checked against the bytes that remain before anything is sized by it.
#include "platform/storage/Nrbf.h"

#include <bit>
#include <cstdint>
#include <set>

namespace hd::nrbf {

// The width of a value in the stream. Zero means the type is unsupported, and ReadPrimitiveType
// refuses a type by that answer.
std::size_t PrimitiveSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte: return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        default: return 0;
    }
}

PrimitiveValue PrimitiveValue::MakeBoolean(bool v) { return {PrimitiveType::Boolean, v ? 1u : 0u}; }
// Goes through uint32_t so that the upper half of Bits stays zero: -1 is kept as 0xFFFFFFFF, the
// same bits ReadBits gives for four FF bytes.
PrimitiveValue PrimitiveValue::MakeInt32(int32_t v) { return {PrimitiveType::Int32, static_cast<uint32_t>(v)}; }
PrimitiveValue PrimitiveValue::MakeSingle(float v) { return {PrimitiveType::Single, std::bit_cast<uint32_t>(v)}; }

// The three accessors answer for their exact type only and convert nothing: an Int16 value asked
// for as Int32 gives nullopt.
std::optional<bool> PrimitiveValue::AsBoolean() const {
    if (Type != PrimitiveType::Boolean) return std::nullopt;
    return Bits != 0;
}
std::optional<int32_t> PrimitiveValue::AsInt32() const {
    if (Type != PrimitiveType::Int32) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(Bits));
}
std::optional<float> PrimitiveValue::AsSingle() const {
    if (Type != PrimitiveType::Single) return std::nullopt;
    return std::bit_cast<float>(static_cast<uint32_t>(Bits));
}

// Searches in stream order, and the reader accepts repeated names, so the first of two members
// with one name wins. The pointer leads into Members and lasts only until that vector changes.
const Member* ClassRecord::Find(std::string_view name) const {
    for (const Member& m : Members) {
        if (m.Name == name) return &m;
    }
    return nullptr;
}

// In a stream from ReadStream, classes and arrays share one set of ids, so an id found here is not
// found by FindArray.
const ClassRecord* Stream::FindClass(int32_t id) const {
    auto it = Classes.find(id);
    return it == Classes.end() ? nullptr : &it->second;
}

const PrimitiveArray* Stream::FindArray(int32_t id) const {
    auto it = Arrays.find(id);
    return it == Arrays.end() ? nullptr : &it->second;
}

// ---- reading

namespace {

std::string Text(int64_t v) { return std::to_string(v); }

// Inline objects inside inline objects: deeper than this is no profile, only a stack hazard.
constexpr int MaxNesting = 32;

// One forward pass with pos_ as the only cursor. Each Read method returns false once Fail has
// noted the reason, and the callers pass that straight up, so parsing stops at the first error.
// Links are collected on the way and checked at the end, because a reference may come before its
// object. Run moves the result out, so a parser serves one run.
class Parser {
public:
    explicit Parser(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::optional<Stream> Run() {
        if (!ReadAll()) return std::nullopt;
        return std::move(stream_);
    }
    const std::string& Error() const { return error_; }

private:
    bool ReadAll() {
        if (bytes_.size() > MaxStreamBytes) return Fail("stream larger than 1 MiB");
        uint8_t type = 0;
        if (!ReadByte(type)) return false;
        if (type != static_cast<uint8_t>(RecordType::SerializationHeader)) {
            return Fail("stream does not start with a header record");
        }
        if (!ReadHeader()) return false;
        // Only MessageEnd leads to success; input that stops without one fails in ReadByte as
        // truncated.
        for (;;) {
            if (!ReadByte(type)) return false;
            // Not used at this level: ReadClass and ReadArray store the object in stream_
            // themselves, and the id matters only to a member that holds the object.
            int32_t id = 0;
            switch (static_cast<RecordType>(type)) {
                case RecordType::BinaryLibrary:
                    if (!ReadLibrary()) return false;
                    break;
                case RecordType::ClassWithMembersAndTypes:
                    if (!ReadClass(0, id)) return false;
                    break;
                case RecordType::ArraySinglePrimitive:
                    if (!ReadArray(id)) return false;
                    break;
                case RecordType::MessageEnd:
                    if (Remaining() != 0) return Fail("bytes after the message end");
                    return CheckLinks();
                default: return Fail("unexpected record type " + Text(type));
            }
        }
    }

    // Returns false so that a check can be written as `condition || Fail(...)`. The position is
    // that of the next unread byte: a bad record type right after the 17-byte header, at offset
    // 17, is reported at byte 18.
    bool Fail(const std::string& what) {
        error_ = what + " at byte " + std::to_string(pos_);
        return false;
    }
    // Cannot wrap, since pos_ moves only after a check that the bytes are there. Need compares
    // with this difference rather than adding to pos_, so a huge n cannot overflow.
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    bool Need(std::size_t n) { return n <= Remaining() || Fail("truncated stream"); }

    bool ReadByte(uint8_t& out) {
        if (!Need(1)) return false;
        out = bytes_[pos_++];
        return true;
    }
    bool ReadBits(std::size_t size, uint64_t& out) {
        if (!Need(size)) return false;
        out = 0;
        // Low byte first whatever the host's byte order: 2C 01 00 00 gives 0x12C, which is 300.
        // The size is at most 8, or the shift would leave the 64 bits.
        for (std::size_t i = 0; i < size; ++i) out |= static_cast<uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += size;
        return true;
    }
    bool ReadInt32(int32_t& out) {
        uint64_t bits = 0;
        if (!ReadBits(4, bits)) return false;
        out = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return true;
    }
    // 7 bits per byte, low bits first, at most 5 bytes, at most 2^31 - 1.
    bool ReadLength(uint32_t& out) {
        out = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t b = 0;
            if (!ReadByte(b)) return false;
            // The fifth byte supplies bits 28 to 30 only, so 7 is its maximum. That also rules out
            // the continuation bit, which ends the loop here at the latest.
            if (shift == 28 && b > 0x07) return Fail("string length out of range");
            // For AC 02 the first byte gives 0x2C = 44 and the second 2 << 7 = 256, together 300.
            out |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
    }
    bool ReadString(std::string& out) {
        uint32_t length = 0;
        if (!ReadLength(length)) return false;
        if (length > Remaining()) return Fail("string longer than the bytes present");
        // The bytes are copied as they are, with no check of their encoding, and the result does
        // not depend on the input buffer.
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return true;
    }
    bool ReadPrimitiveType(PrimitiveType& out) {
        uint8_t b = 0;
        if (!ReadByte(b)) return false;
        out = static_cast<PrimitiveType>(b);
        // ReadArray depends on this: with an element size of 0 its length check would pass for any
        // length.
        return PrimitiveSize(out) > 0 || Fail("unsupported primitive type " + Text(b));
    }
    bool ReadPrimitive(PrimitiveType type, PrimitiveValue& out) {
        out.Type = type;
        if (!ReadBits(PrimitiveSize(type), out.Bits)) return false;
        return type != PrimitiveType::Boolean || out.Bits <= 1 || Fail("boolean neither 0 nor 1");
    }
    // One set for classes and arrays. An id is entered before the object's contents are read, so
    // an inline object cannot reuse the id of the one around it, and the later emplace into
    // stream_ never meets a duplicate.
    bool AddObjectId(int32_t id) {
        return objectIds_.insert(id).second || Fail("object id " + Text(id) + " appears twice");
    }

    bool ReadHeader() {
        return ReadInt32(stream_.RootId) && ReadInt32(stream_.HeaderId) && ReadInt32(stream_.MajorVersion) &&
               ReadInt32(stream_.MinorVersion);
    }

    bool ReadLibrary() {
        int32_t id = 0;
        std::string name;
        if (!ReadInt32(id) || !ReadString(name)) return false;
        // Library ids are kept apart from object ids, so a library and an object may have the same
        // number.
        if (!stream_.Libraries.emplace(id, std::move(name)).second) {
            return Fail("library id " + Text(id) + " appears twice");
        }
        return true;
    }

    // Reads the extra bytes that some member types carry. A library id is only noted here, as its
    // record may still follow, even among this class's own values.
    bool ReadAdditionalInfo(MemberType& type) {
        switch (type.Binary) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: return ReadPrimitiveType(type.Primitive);
            case BinaryType::SystemClass: return ReadString(type.ClassName);
            case BinaryType::Class:
                if (!ReadString(type.ClassName) || !ReadInt32(type.LibraryId)) return false;
                libraryUses_.push_back(type.LibraryId);
                return true;
            default: return true;
        }
    }

    bool ReadClass(int depth, int32_t& id) {
        // Top-level objects have depth 0, so depth 32 is still read and 33 is refused.
        if (depth > MaxNesting) return Fail("objects nested too deep");
        ClassRecord record;
        int32_t count = 0;
        if (!ReadInt32(record.ObjectId) || !ReadString(record.Name) || !ReadInt32(count)) return false;
        if (count < 0) return Fail("negative member count");
        // Each member takes at least a name length byte and a type byte.
        if (static_cast<std::size_t>(count) > Remaining() / 2) return Fail("more members than the bytes present");
        if (!AddObjectId(record.ObjectId)) return false;
        record.Members.resize(static_cast<std::size_t>(count));
        // The description is stored by column: all names, then all type bytes, then all additional
        // info. The values come last and can be decoded only once every type is known.
        for (Member& m : record.Members) {
            if (!ReadString(m.Name)) return false;
        }
        for (Member& m : record.Members) {
            uint8_t b = 0;
            if (!ReadByte(b)) return false;
            // Takes PrimitiveArray as the highest value of BinaryType; a type numbered above it is
            // refused here.
            if (b > static_cast<uint8_t>(BinaryType::PrimitiveArray)) return Fail("unknown binary type " + Text(b));
            m.Type.Binary = static_cast<BinaryType>(b);
        }
        for (Member& m : record.Members) {
            if (!ReadAdditionalInfo(m.Type)) return false;
        }
        if (!ReadInt32(record.LibraryId)) return false;
        libraryUses_.push_back(record.LibraryId);
        if (!ReadMemberValues(record, depth)) return false;
        id = record.ObjectId;
        // Stored only when its values are complete, so an inline object enters stream_ before the
        // object that contains it.
        stream_.Classes.emplace(id, std::move(record));
        return true;
    }

    bool ReadMemberValues(ClassRecord& record, int depth) {
        int32_t nullsLeft = 0;  // from an ObjectNullMultiple record, which covers the next members too
        for (Member& m : record.Members) {
            // A primitive stands in the stream as bare bytes with no record type in front, so its
            // width must come from the declared type.
            if (m.Type.Binary == BinaryType::Primitive) {
                if (nullsLeft > 0) return Fail("a null run covers a primitive member");
                PrimitiveValue v;
                if (!ReadPrimitive(m.Type.Primitive, v)) return false;
                m.Value = v;
            } else if (nullsLeft > 0) {
                // Takes a null without reading a byte. With a run of 3, ReadObjectValue gives the
                // first member its null and leaves 2, which the next two members use up here.
                --nullsLeft;
                m.Value = Null{};
            } else if (!ReadObjectValue(m.Value, nullsLeft, depth)) {
                return false;
            }
        }
        return nullsLeft == 0 || Fail("a null run goes past the last member");
    }

    bool ReadNullCount(std::size_t size, int32_t& nullsLeft) {
        uint64_t count = 0;
        if (!ReadBits(size, count)) return false;
        if (count < 1 || count > INT32_MAX) return Fail("null count out of range");
        // The count includes the member being read, so one less remains; a count of 1 leaves none.
        nullsLeft = static_cast<int32_t>(count - 1);
        return true;
    }

    // The value of a member that is not a primitive: a reference, a null or an object written
    // in place, possibly after the library records it needs.
    bool ReadObjectValue(MemberValue& out, int32_t& nullsLeft, int depth) {
        // Goes round again only after a library record, which has used up bytes, so the loop ends
        // with the input at the latest. The record found is not compared with the member's
        // declared type: whoever follows a Reference must test whether it leads to a class or an
        // array.
        for (;;) {
            uint8_t type = 0;
            if (!ReadByte(type)) return false;
            int32_t id = 0;
            switch (static_cast<RecordType>(type)) {
                case RecordType::BinaryLibrary:
                    if (!ReadLibrary()) return false;
                    continue;
                case RecordType::MemberReference:
                    if (!ReadInt32(id)) return false;
                    // May name an object that comes later or one still being read, so it is
                    // checked in CheckLinks.
                    references_.push_back(id);
                    out = Reference{id};
                    return true;
                case RecordType::ObjectNull: out = Null{}; return true;
                case RecordType::ObjectNullMultiple256: out = Null{}; return ReadNullCount(1, nullsLeft);
                case RecordType::ObjectNullMultiple: out = Null{}; return ReadNullCount(4, nullsLeft);
                case RecordType::ClassWithMembersAndTypes:
                    if (!ReadClass(depth + 1, id)) return false;
                    // An inline object ends up like a referenced one: stored in stream_ and named
                    // by its id. It needs no entry in references_, having just been added.
                    out = Reference{id};
                    return true;
                case RecordType::ArraySinglePrimitive:
                    if (!ReadArray(id)) return false;
                    out = Reference{id};
                    return true;
                default: return Fail("unexpected record type " + Text(type) + " for a member value");
            }
        }
    }

    bool ReadArray(int32_t& id) {
        PrimitiveArray array;
        int32_t length = 0;
        if (!ReadInt32(array.ObjectId) || !ReadInt32(length) || !ReadPrimitiveType(array.ElementType)) return false;
        if (length < 0) return Fail("negative array length");
        // Multiplied in 64 bits, where the largest length times 8 still fits. Three Int32 elements
        // need 12 bytes; the check precedes the resize, as each element takes a whole
        // PrimitiveValue in memory.
        if (static_cast<uint64_t>(length) * PrimitiveSize(array.ElementType) > Remaining()) {
            return Fail("array longer than the bytes present");
        }
        if (!AddObjectId(array.ObjectId)) return false;
        array.Elements.resize(static_cast<std::size_t>(length));
        for (PrimitiveValue& e : array.Elements) {
            if (!ReadPrimitive(array.ElementType, e)) return false;
        }
        id = array.ObjectId;
        stream_.Arrays.emplace(id, std::move(array));
        return true;
    }

    // Runs after the message end, when all ids are known. It proves that targets exist, not that
    // they form a tree: an object may refer to itself or back to its container, so code that
    // follows references must expect cycles.
    bool CheckLinks() {
        if (!objectIds_.count(stream_.RootId)) return Fail("root object " + Text(stream_.RootId) + " is missing");
        for (int32_t id : references_) {
            if (!objectIds_.count(id)) return Fail("reference to missing object " + Text(id));
        }
        for (int32_t id : libraryUses_) {
            if (!stream_.Libraries.count(id)) return Fail("missing library " + Text(id));
        }
        return true;
    }

    // A view only; the caller's buffer must outlive the parser, while the Stream it yields owns
    // its data.
    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::string error_;
    Stream stream_;
    std::set<int32_t> objectIds_;
    std::vector<int32_t> references_;
    std::vector<int32_t> libraryUses_;
};

}  // namespace

// Gives a complete stream or none, never a partial one; `error` is left untouched on success.
std::optional<Stream> ReadStream(std::span<const uint8_t> bytes, std::string* error) {
    Parser parser(bytes);
    std::optional<Stream> stream = parser.Run();
    if (!stream && error) *error = parser.Error();
    return stream;
}

// ---- writing

void Writer::Int32(int32_t v) {
    // Unsigned for the shifts, low byte first as ReadBits expects: -2 is written as FE FF FF FF.
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(u >> (8 * i)));
}

void Writer::String(std::string_view s) {
    auto length = static_cast<uint32_t>(s.size());
    // Writes the form ReadLength takes, seven bits at a time with the high bit set while more
    // follow: 200 becomes C8 01. An empty string is a single zero byte.
    while (length >= 0x80) {
        Byte(static_cast<uint8_t>(length | 0x80));
        length >>= 7;
    }
    Byte(static_cast<uint8_t>(length));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
}

// Writes the low bytes of Bits, as many as the type is wide; a type of size 0 adds nothing.
void Writer::Primitive(const PrimitiveValue& v) {
    std::size_t size = PrimitiveSize(v.Type);
    for (std::size_t i = 0; i < size; ++i) Byte(static_cast<uint8_t>(v.Bits >> (8 * i)));
}

// The counterpart of ReadAdditionalInfo; the two must agree on which types carry extra bytes, or
// all that follows is read out of step.
void Writer::AdditionalInfo(const MemberType& type) {
    switch (type.Binary) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: Byte(static_cast<uint8_t>(type.Primitive)); break;
        case BinaryType::SystemClass: String(type.ClassName); break;
        case BinaryType::Class:
            String(type.ClassName);
            Int32(type.LibraryId);
            break;
        default: break;
    }
}

// For ReadStream to accept the result, this must come first and MessageEnd last. The writer itself
// keeps no track of order or ids. Library records may stand anywhere between, since links are
// checked at the end.
void Writer::Header(int32_t rootId, int32_t headerId, int32_t majorVersion, int32_t minorVersion) {
    Record(RecordType::SerializationHeader);
    Int32(rootId);
    Int32(headerId);
    Int32(majorVersion);
    Int32(minorVersion);
}

void Writer::Library(int32_t id, std::string_view name) {
    Record(RecordType::BinaryLibrary);
    Int32(id);
    String(name);
}

// Objects held by members are written as references, never inline, so the caller must write each
// of them with its own Class or Array call. A stream read with inline objects or null runs thus
// comes out with the same links but different bytes.
void Writer::Class(const ClassRecord& record) {
    Record(RecordType::ClassWithMembersAndTypes);
    Int32(record.ObjectId);
    String(record.Name);
    Int32(static_cast<int32_t>(record.Members.size()));
    for (const Member& m : record.Members) String(m.Name);
    for (const Member& m : record.Members) Byte(static_cast<uint8_t>(m.Type.Binary));
    for (const Member& m : record.Members) AdditionalInfo(m.Type);
    Int32(record.LibraryId);
    for (const Member& m : record.Members) {
        // Chosen by what the member holds, not by its declared type. The two must match: the
        // reader goes by the declaration and would take a reference record for the bytes of a
        // primitive.
        if (const auto* v = std::get_if<PrimitiveValue>(&m.Value)) {
            Primitive(*v);
        } else if (const auto* r = std::get_if<Reference>(&m.Value)) {
            MemberReference(r->Id);
        } else {
            ObjectNull();
        }
    }
}

void Writer::Array(const PrimitiveArray& array) {
    Record(RecordType::ArraySinglePrimitive);
    Int32(array.ObjectId);
    Int32(static_cast<int32_t>(array.Elements.size()));
    Byte(static_cast<uint8_t>(array.ElementType));
    // Uses the array's type and ignores the element's own, so every element has the width
    // announced in the record.
    for (const PrimitiveValue& e : array.Elements) Primitive({array.ElementType, e.Bits});
}

void Writer::MemberReference(int32_t id) {
    Record(RecordType::MemberReference);
    Int32(id);
}

void Writer::ObjectNull() { Record(RecordType::ObjectNull); }

void Writer::MessageEnd() { Record(RecordType::MessageEnd); }

}  // namespace hd::nrbf
