// Two devices of one player: progress made signed out on one reaches the other through the
// shared game-services store once the first device signs in.
#include <gtest/gtest.h>

#include <fstream>

#include "GameRun.h"

namespace hd {
namespace {


// A run stood out until a zombie arrives, back to the menu, sound switched off in the options.
const char* PlayASignedOutSession = R"(on load
0.5 press Canvas/Main/Play
on death
1.5 press Canvas/DeathButtons/Menu
on scene
0.5 press Canvas/Main/Options
1.0 press Canvas/Options/PlaySound
1.5 press Canvas/Options/Back
2.0 quit
)";

// Three runs in two data folders: device A plays signed out, A starts again signed in, then B
// starts signed in. What links the devices is the account database passed to both through
// --services-db; it lies in A's folder, so deviceA must live until B has finished. The traces show
// where each load and save went, and the profile dumps of the two signed-in runs are compared at
// the end.
TEST(DevicesTest, ProgressMadeSignedOutReachesTheSecondDeviceOnceTheFirstSignsIn) {
    GameRunner deviceA, deviceB;
    const std::string account = (deviceA.Dir() / "account.sqlite").string();
    const std::vector<std::string> signedIn = {"--services", "local", "--services-db", account};
    // Takes the arguments by value, so signedIn stays without a dump option and serves both
    // devices.
    auto withDump = [](std::vector<std::string> args, const std::filesystem::path& dump) {
        args.insert(args.end(), {"--dump-profile", dump.string()});
        return args;
    };

    GameRun offline = deviceA.Run(PlayASignedOutSession, {"--services", "offline"});
    ASSERT_EQ(offline.Status, 0) << offline.Errors;
    ASSERT_EQ(offline.All("death").size(), 1u);
    // The size check above guards this index. The best time read here is the reference for the
    // upload's dump.
    const float best = offline.All("death")[0]["best"].get<float>();
    EXPECT_GT(best, 0);
    EXPECT_EQ(offline.Values("load", "source"), std::vector<std::string>{"none"});
    EXPECT_EQ(offline.Values("save", "target"), (std::vector<std::string>{"file", "file", "file"}))
        << "the death screen's Menu, leaving the options, and the quit";
    ASSERT_TRUE(std::filesystem::exists(deviceA.Dir() / "data" / "HarrowduskSaveTest4.dat"));

    GameRun upload = deviceA.Run("on load\n1.0 quit\n", withDump(signedIn, deviceA.Dir() / "a.json"));
    ASSERT_EQ(upload.Status, 0) << upload.Errors;
    EXPECT_EQ(upload.Values("signin", "ok"), std::vector<std::string>{"true"});
    EXPECT_EQ(upload.Values("load", "source"), std::vector<std::string>{"file"}) << "no cloud data yet: local wins";
    EXPECT_EQ(upload.Values("save", "target"), (std::vector<std::string>{"cloud", "cloud"}))
        << "the upload at once, then the quit";
    EXPECT_EQ(upload.Values("commit", "ok"), (std::vector<std::string>{"true", "true"}));
    std::vector<std::string> order = upload.Sequence();
    ASSERT_GE(order.size(), 3u);
    // Needs at least three events, hence the ASSERT before it; end() - 3 would otherwise point
    // before the start.
    EXPECT_EQ(std::vector<std::string>(order.end() - 3, order.end()),
              (std::vector<std::string>{"save", "commit", "quit"}))
        << "the quit waits for its cloud write";
    nlohmann::json a = ReadJsonFile(deviceA.Dir() / "a.json");
    ASSERT_TRUE(a.is_object());
    EXPECT_EQ(a["PlaySound"], false);
    EXPECT_EQ(a["BestTime"].get<float>(), best);

    GameRun second = deviceB.Run("on load\n1.0 quit\n", withDump(signedIn, deviceB.Dir() / "b.json"));
    ASSERT_EQ(second.Status, 0) << second.Errors;
    EXPECT_EQ(second.Values("load", "source"), std::vector<std::string>{"cloud"});
    nlohmann::json b = ReadJsonFile(deviceB.Dir() / "b.json");
    ASSERT_TRUE(b.is_object());
    EXPECT_GT(b["PlayTimeSeconds"].get<float>(), a["PlayTimeSeconds"].get<float>()) << "B's own play time is added";
    // Play time is the one field that must differ, as B adds its own. With it gone from both
    // sides, whole-object equality covers the other fields, PlaySound and BestTime among them.
    a.erase("PlayTimeSeconds");
    b.erase("PlayTimeSeconds");
    EXPECT_EQ(b, a);
    EXPECT_TRUE(std::filesystem::exists(deviceB.Dir() / "data" / "HarrowduskSaveTest4.dat"))
        << "signed in, B's file mirrors its saves too";
}

}  // namespace
}  // namespace hd
