// A missing folder or an unreadable file costs one log line, never the game.
#include "platform/audio/AudioLibrary.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/ClipLength.h"

namespace hd {
namespace {

namespace fs = std::filesystem;

// Keeps one process-wide store of clips. Load reads lengths and indexes clips by file stem, Find
// hands out pointers to them, and Samples decodes a pending clip the first time it is asked for.
// Clips owns the objects; the other containers and callers hold plain pointers, which dangle after
// Unload or another Load.
struct Library {
    std::vector<std::unique_ptr<AudioClip>> Clips;
    std::map<std::string, const AudioClip*, std::less<>> ByName;
    // Names Find has already logged as unknown; Unload empties it, so a reload lets them be logged
    // again.
    std::set<std::string, std::less<>> Reported;
    // Clips to decode when first played, with their files.
    std::map<const AudioClip*, std::pair<AudioClip*, fs::path>> Undecoded;
};

Library& Store() {
    static Library library;
    return library;
}

bool IsSoundFile(const fs::path& file) {
    std::string ext = file.extension().string();
    // The unsigned char parameter keeps negative chars out of tolower, where they are undefined;
    // ".WAV" passes as ".wav".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav" || ext == ".ogg";
}

// Sound files under `dir`, in a stable order.
std::vector<fs::path> SoundFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code error;
    // A successful increment clears an error left by is_regular_file, so only a failed open or
    // step ends the walk, keeping the files found so far.
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && IsSoundFile(it->path())) files.push_back(it->path());
    }
    if (error) SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Cannot list %s: %s", dir.string().c_str(), error.message().c_str());
    // Directory order is unspecified, and AddClip keeps the first of equal stems: sorted, a.ogg
    // beats a.wav in the same folder on every run.
    std::sort(files.begin(), files.end());
    return files;
}

void AddClip(const fs::path& file, bool decode) {
    Library& library = Store();
    std::string name = file.stem().string();
    // Stems are unique across both folders, so sounds/theme.wav shuts out music/theme.ogg.
    if (library.ByName.contains(name)) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Sound %s is already loaded; %s is skipped", name.c_str(), file.string().c_str());
        return;
    }
    std::optional<float> length = ReadClipLength(file);
    if (!length) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Cannot read sound %s", file.string().c_str());
        return;
    }
    auto clip = std::make_unique<AudioClip>(AudioClip{name, nullptr, *length});
    // The clip lives on the heap, so this pointer survives the move into Clips and any growth of
    // that vector.
    if (decode) library.Undecoded.emplace(clip.get(), std::pair{clip.get(), file});
    library.ByName.emplace(name, clip.get());
    library.Clips.push_back(std::move(clip));
}

}  // namespace

void AudioLibrary::Load(const std::string& assetsDir, bool decode) {
    // Old names must go first, or AddClip would skip their files as duplicates.
    Unload();
    // Decoding converts to the open device's format; with no device there is nothing to decode for.
    // A clip is decoded when first played: 45 ms of a browser's start went on the two music loops,
    // of which a start plays one.
    bool decodeNow = decode && !AudioDevice::Current().Silent();
    for (const char* folder : {"sounds", "music"}) {
        fs::path dir = fs::path(assetsDir) / folder;
        std::error_code error;
        if (!fs::is_directory(dir, error)) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "No sound folder at %s", dir.string().c_str());
            continue;
        }
        for (const fs::path& file : SoundFiles(dir)) AddClip(file, decodeNow);
    }
}

void AudioLibrary::Unload() {
    Library& library = Store();
    for (const auto& clip : library.Clips) {
        // Chunks are freed before the store is reset, which destroys the clips pointing to them.
        if (clip->Chunk) Mix_FreeChunk(clip->Chunk);
    }
    library = Library{};
}

Mix_Chunk* AudioLibrary::Samples(const AudioClip& clip) {
    Library& library = Store();
    auto it = library.Undecoded.find(&clip);
    if (it == library.Undecoded.end()) return clip.Chunk;
    auto [owned, file] = std::move(it->second);
    // Erased before decoding, so a file that fails is tried and logged once; later calls return
    // the null Chunk above.
    library.Undecoded.erase(it);
    owned->Chunk = Mix_LoadWAV(file.string().c_str());
    if (!owned->Chunk)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Cannot decode %s: %s", file.string().c_str(), Mix_GetError());
    return owned->Chunk;
}

const AudioClip* AudioLibrary::Find(std::string_view name) {
    Library& library = Store();
    auto it = library.ByName.find(name);
    if (it != library.ByName.end()) return it->second;
    // emplace reports true only for a name not yet in the set.
    if (library.Reported.emplace(name).second) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "No sound named %.*s", static_cast<int>(name.size()), name.data());
    }
    return nullptr;
}

}  // namespace hd
