// Saves two profiles by turns into a data folder through the keeper's own file code until killed;
// on stdout one byte once ready, then one per save. `save_loop images DIR` writes their files.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/scene/World.h"
#include "platform/storage/FileStore.h"
#include "profile/PlayerSaveFormat.h"
#include "profile/SaveAndLoad.h"

namespace hd {
namespace {

constexpr int UsageError = 2;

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

// The files the two profiles make, for the test to compare against.
int WriteImages(const std::string& folder) {
    bool ok = true;
    for (int which : {0, 1}) {
        std::string name = folder + "/profile" + std::to_string(which) + ".image";
        ok = WriteFileAtomically(name, WritePlayerSaveFile(Profile(which))) && ok;
    }
    return ok ? 0 : 1;
}

void Report(char what) {
    if (::write(STDOUT_FILENO, &what, 1) != 1) _exit(1);
}

[[noreturn]] void SaveForever(const std::string& folder, int first) {
    World world;
    SaveAndLoad::DataFolder = folder;
    SaveAndLoad::Services = nullptr;
    SaveAndLoad& keeper = world.Create("Profile Keeper").Add<SaveAndLoad>();
    // Its first frame settles the profile from the file, as a signed-out start does; the clock
    // stays at 0, so the play time never changes.
    world.Frame(0);
    Report('r');
    for (int which = first;; which = 1 - which) {
        keeper.ProfileFromRecord(Profile(which));
        keeper.Save();
        Report(static_cast<char>('0' + which));
    }
}

}  // namespace
}  // namespace hd

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "images") return hd::WriteImages(argv[2]);
    if (argc != 3 || (std::string(argv[2]) != "0" && std::string(argv[2]) != "1")) {
        std::fprintf(stderr, "usage: save_loop DIR FIRST(0|1) | save_loop images DIR\n");
        return hd::UsageError;
    }
    hd::SaveForever(argv[1], argv[2][0] - '0');
}
