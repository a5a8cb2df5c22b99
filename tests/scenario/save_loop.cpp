// Saves two profiles by turns into a data folder through the keeper's own file code, one byte on
// stdout after each save, until killed. `save_loop check DIR` tells which profile the file holds.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/scene/World.h"
#include "platform/storage/FileStore.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"

namespace hd {
namespace {

// Exit codes of the check; the two profiles are 0 and 1.
enum Verdict { Missing = 2, Unreadable = 3, Stranger = 4, BadBackup = 5, Usage = 6 };

// Files of different lengths and contents, so that no torn write can pass for either.
PlayerSave Profile(int which) {
    PlayerSave p;
    p.PlayerMoney = which == 0 ? 1111 : 2222;
    p.ActiveSkin = which == 0 ? 2 : 7;
    p.ZombieSkinsUnlocked = std::vector<bool>(which == 0 ? 18 : 300, which == 1);
    p.AbilitiesUnlocked = {true, which == 1, false, true, which == 0};
    p.BestTime = which == 0 ? 61.5f : 187.25f;
    p.PlaySound = which == 0;
    return p;
}

// Which of the two profiles the file holds, or why it holds neither.
int Classify(const std::string& path) {
    if (!FileExists(path)) return Missing;
    auto bytes = ReadFileLimited(path, 1 << 20);
    std::optional<PlayerSave> save = bytes ? ReadPlayerSaveFile(*bytes) : std::nullopt;
    if (!save) return Unreadable;
    for (int which : {0, 1}) {
        if (*save == Profile(which)) return which;
    }
    return Stranger;
}

int Check(const std::string& folder) {
    std::string path = folder + SaveAndLoad::SaveFileName;
    int backup = Classify(path + ".bak");
    if (backup != 0 && backup != 1 && backup != Missing) return BadBackup;
    return Classify(path);
}

[[noreturn]] void SaveForever(const std::string& folder) {
    World world;
    SaveAndLoad::DataFolder = folder;
    SaveAndLoad::Services = nullptr;
    SaveAndLoad& keeper = world.Create("Profile Keeper").Add<SaveAndLoad>();
    // Its first frame settles the profile from the file, as a signed-out start does; the clock
    // stays at 0, so the play time never changes.
    world.Frame(0);
    for (int which = 0;; which = 1 - which) {
        keeper.ProfileFromRecord(Profile(which));
        keeper.Save();
        char done = static_cast<char>('0' + which);
        if (::write(STDOUT_FILENO, &done, 1) != 1) _exit(Usage);
    }
}

}  // namespace
}  // namespace hd

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "check") return hd::Check(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_loop DIR | save_loop check DIR\n");
        return hd::Usage;
    }
    hd::SaveForever(argv[1]);
}
