// The file: a header (magic, format, key, counts), each page's size, each sprite's place, the
// pages' pixels, then a fingerprint of all of it. Written in the machine's own byte order: a
// cache never leaves the machine that made it.
#include "platform/render/AtlasCache.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/storage/Fingerprint.h"
#include "platform/trace/Log.h"

namespace hd {
namespace {

constexpr std::array<char, 8> Magic = {'H', 'D', 'A', 'T', 'L', 'A', 'S', '\n'};
// Must change whenever the order or width of anything written changes: Read refuses other numbers
// before it interprets the fields that follow.
constexpr uint32_t FormatVersion = 1;
// 8 + 4 + 8 + 4 + 4 = 28 bytes, which must match what Write puts ahead of the page sizes.
constexpr std::size_t HeaderBytes = Magic.size() + 4 + 8 + 4 + 4;
constexpr std::size_t PageBytes = 2 * 4;
constexpr std::size_t PlaceBytes = 5 * 4;
constexpr std::size_t ChecksumBytes = 8;
// Far more than the game's sprites fill; a count above it is damage.
constexpr uint32_t MaxPages = 64;
constexpr const char* TemporarySuffix = ".tmp";

// Appends the raw bytes of the value, so T alone decides the width in the file. Callers cast to a
// fixed-width type that matches the Take in Read.
template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Reads numbers off a span, front to back; the caller has checked the length.
class Cursor {
public:
    // Holds only a view, so the vector behind it must outlive the cursor.
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    template <typename T>
    T Take() {
        T value;
        // Copied rather than read through a cast pointer, since a field may sit at an unaligned
        // offset: the key starts at byte 12 of the header.
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

constexpr int BytesPerPixel = 4;

// All pixel rows as one block. This equals the w * h * 4 bytes counted in the file only because
// NewPage rejects surfaces with padded rows.
std::span<uint8_t> BytesOf(const AtlasCache::Page& page) {
    return {static_cast<uint8_t*>(page->pixels), static_cast<std::size_t>(page->pitch) * static_cast<std::size_t>(page->h)};
}

bool ReadInto(std::ifstream& in, std::span<uint8_t> bytes) {
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in.gcount() == static_cast<std::streamsize>(bytes.size());
}

// The size is checked first, then the position against page.w - W instead of X + W, a sum that
// could overflow with numbers from a damaged file. On a page 256 wide, a sprite 32 wide may start
// at 224 at most.
bool Fits(const AtlasCache::Place& p, const std::vector<AtlasCache::Page>& pages, const AtlasCache::Bounds& b) {
    if (p.Page < 0 || p.Page >= static_cast<int>(pages.size())) return false;
    const SDL_Surface& page = *pages[static_cast<std::size_t>(p.Page)];
    return p.W >= 1 && p.H >= 1 && p.W <= b.W && p.H <= b.H && p.X >= 0 && p.Y >= 0 && p.X <= page.w - p.W &&
           p.Y <= page.h - p.H;
}

}  // namespace

void AtlasCache::FreeSurface::operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }

uint32_t AtlasCache::PixelFormat() { return SDL_PIXELFORMAT_ARGB8888; }

AtlasCache::Page AtlasCache::NewPage(int width, int height) {
    Page page(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, PixelFormat()));
    // A row of 100 pixels must take exactly 400 bytes. Any other pitch would put gaps into the
    // block that BytesOf hands out, so the caller gets null instead.
    if (page && page->pitch != width * BytesPerPixel) page.reset();
    return page;
}

// Checks run from cheap to costly: kind of file, header, tables, total size, and last the checksum
// over all pixels. Pages are owned by the local contents, so each early return frees them.
std::optional<AtlasCache::Contents> AtlasCache::Read(std::span<const Bounds> sprites) const {
    std::error_code code;
    // No file yet is an ordinary start, so nothing is logged.
    if (!std::filesystem::exists(path_, code)) return std::nullopt;
    auto refuse = [&](const std::string& why) {
        Log::Error("sprites: the atlas cache " + path_ + " " + why + ", rasterising again");
        return std::nullopt;
    };
    // A FIFO or a device would hold the start up or never end: only a regular file is opened.
    if (!std::filesystem::is_regular_file(path_, code)) return refuse("is not a regular file");
    uintmax_t fileBytes = std::filesystem::file_size(path_, code);
    std::ifstream in(path_, std::ios::binary);
    // The code tested here is the one left by file_size; without this check its error value would
    // pass for a length.
    if (code || !in) return refuse("cannot be read");
    std::vector<uint8_t> head(HeaderBytes);
    if (!ReadInto(in, head)) return refuse("is truncated");
    if (!std::equal(Magic.begin(), Magic.end(), head.begin())) return refuse("is not an atlas cache");
    Cursor header(std::span<const uint8_t>(head).subspan(Magic.size()));
    if (header.Take<uint32_t>() != FormatVersion) return refuse("is of another format");
    // New art or another window size: a normal rebuild, not a fault worth an error line.
    if (header.Take<uint64_t>() != key_) return std::nullopt;
    uint32_t pageCount = header.Take<uint32_t>();
    uint32_t placeCount = header.Take<uint32_t>();
    // Also bounds the table allocated next: at most 64 page sizes, and exactly one place for each
    // sprite the caller asked about.
    if (pageCount == 0 || pageCount > MaxPages || placeCount != sprites.size()) return refuse("is damaged");

    std::vector<uint8_t> table(pageCount * PageBytes + placeCount * PlaceBytes);
    if (!ReadInto(in, table)) return refuse("is truncated");
    Cursor cursor(table);
    Contents contents;
    // Grows into the exact length the file must have. One 256 x 128 page with two sprites gives 28
    // + 48 + 8 + 131072 = 131156 bytes.
    uintmax_t expected = HeaderBytes + table.size() + ChecksumBytes;
    std::vector<std::pair<int, int>> sizes;
    for (uint32_t p = 0; p < pageCount; ++p) {
        int w = cursor.Take<int32_t>(), h = cursor.Take<int32_t>();
        if (w < 1 || h < 1 || w > pageSize_ || h > pageSize_) return refuse("is damaged");
        sizes.emplace_back(w, h);
        expected += static_cast<uintmax_t>(w) * static_cast<uintmax_t>(h) * BytesPerPixel;
    }
    // Checked before any page is made: the sizes in the file are not trusted until then.
    if (expected != fileBytes) return refuse(fileBytes < expected ? "is truncated" : "is damaged");
    for (auto [w, h] : sizes) {
        contents.Pages.push_back(NewPage(w, h));
        if (!contents.Pages.back()) return refuse("needs more memory than there is");
    }
    // The same cursor goes on from the last page size. The pages must exist by now, because Fits
    // measures each place against its surface. A place with page -1 is refused.
    for (std::size_t i = 0; i < placeCount; ++i) {
        Place p;
        p.Page = cursor.Take<int32_t>();
        p.X = cursor.Take<int32_t>();
        p.Y = cursor.Take<int32_t>();
        p.W = cursor.Take<int32_t>();
        p.H = cursor.Take<int32_t>();
        if (!Fits(p, contents.Pages, sprites[i])) return refuse("is damaged");
        contents.Places.push_back(p);
    }
    // Fed in file order, like the sum in Write. Write adds header and table in one piece and Read
    // in two, so the value must not depend on where the input is split.
    Fingerprint sum;
    sum.Add(head);
    sum.Add(table);
    for (Page& page : contents.Pages) {
        if (!ReadInto(in, BytesOf(page))) return refuse("is truncated");
        sum.Add(BytesOf(page));
    }
    uint64_t stored = 0;
    std::array<uint8_t, ChecksumBytes> tail{};
    if (!ReadInto(in, tail)) return refuse("is truncated");
    std::memcpy(&stored, tail.data(), ChecksumBytes);
    // The pixels are already in the pages, but they leave this function only if the sum matches.
    if (stored != sum.Value()) return refuse("is damaged");
    return contents;
}

// Builds header and tables in one buffer, in the order Read takes them, then streams the pages so
// that their pixels are not copied into a second buffer.
bool AtlasCache::Write(const Contents& contents) const {
    std::vector<uint8_t> table(Magic.begin(), Magic.end());
    Put(table, FormatVersion);
    Put(table, key_);
    Put(table, static_cast<uint32_t>(contents.Pages.size()));
    Put(table, static_cast<uint32_t>(contents.Places.size()));
    for (const Page& page : contents.Pages) {
        Put(table, static_cast<int32_t>(page->w));
        Put(table, static_cast<int32_t>(page->h));
    }
    for (const Place& p : contents.Places) {
        for (int v : {p.Page, p.X, p.Y, p.W, p.H}) Put(table, static_cast<int32_t>(v));
    }
    Fingerprint sum;
    sum.Add(table);
    // Beside the final file, hence in the same directory, so that the rename need not cross file
    // systems.
    std::string temp = path_ + TemporarySuffix;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        auto write = [&](std::span<const uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        };
        write(table);
        for (const Page& page : contents.Pages) {
            write(BytesOf(page));
            sum.Add(BytesOf(page));
        }
        uint8_t tail[ChecksumBytes];
        uint64_t value = sum.Value();
        std::memcpy(tail, &value, ChecksumBytes);
        // The sum itself is not part of the sum: Read stops adding before these last eight bytes
        // too.
        write(tail);
        // Closing flushes what is still buffered, so a full disk may show only here. The stream
        // keeps earlier failures as well, which lets one test afterwards cover every write.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            Log::Error("sprites: cannot write the atlas cache " + temp);
            return false;
        }
    }
    // No sync: a file cut short by a crash fails its checksum and is made again.
    std::error_code code;
    // Until this succeeds, the previous cache stays in place under its own name.
    std::filesystem::rename(temp, path_, code);
    if (code) {
        // The code is reused only to pick the overload that does not throw; the failure to report
        // is the rename's.
        std::filesystem::remove(temp, code);
        Log::Error("sprites: cannot replace the atlas cache " + path_);
        return false;
    }
    return true;
}

}  // namespace hd
