// Clips are decoded whole at start, so that playing one never touches the disk.
#include "platform/audio/AudioLibrary.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace hd {
namespace {

struct ChunkFree {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};

struct Entry {
    AudioClip Clip;
    std::unique_ptr<Mix_Chunk, ChunkFree> Owned;
};

std::map<std::string, Entry, std::less<>>& Clips() {
    static std::map<std::string, Entry, std::less<>> clips;
    return clips;
}

float MeasureSeconds(const std::string& path) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) return 0;
    SDL_FreeWAV(buffer);
    int frameBytes = (SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    return frameBytes > 0 && spec.freq > 0 ? static_cast<float>(length) / static_cast<float>(frameBytes * spec.freq) : 0;
}

float ChunkSeconds(const Mix_Chunk& chunk) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels) || freq == 0) return 0;
    int frameBytes = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return static_cast<float>(chunk.alen) / static_cast<float>(frameBytes * freq);
}

void LoadOne(const std::filesystem::path& file, bool decode) {
    Entry entry;
    entry.Clip.Name = file.stem().string();
    if (decode) {
        entry.Owned.reset(Mix_LoadWAV(file.string().c_str()));
        if (!entry.Owned) {
            std::fprintf(stderr, "audio: cannot load %s: %s\n", file.string().c_str(), Mix_GetError());
            return;
        }
        entry.Clip.Chunk = entry.Owned.get();
        entry.Clip.Length = ChunkSeconds(*entry.Owned);
    } else {
        entry.Clip.Length = MeasureSeconds(file.string());
    }
    Clips()[entry.Clip.Name] = std::move(entry);
}

}  // namespace

void AudioLibrary::Load(const std::string& assetsDir, bool decode) {
    Clear();
    for (const char* folder : {"sounds", "music"}) {
        std::filesystem::path dir = std::filesystem::path(assetsDir) / folder;
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            std::fprintf(stderr, "audio: no folder %s\n", dir.string().c_str());
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            std::string ext = e.path().extension().string();
            if (ext == ".wav" || ext == ".ogg") files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) LoadOne(f, decode);
    }
}

const AudioClip* AudioLibrary::Find(std::string_view name) {
    auto it = Clips().find(name);
    return it == Clips().end() ? nullptr : &it->second.Clip;
}

void AudioLibrary::Clear() { Clips().clear(); }

}  // namespace hd
