// The real game on the deployment (deploy/): Debian's nginx over https, with a self-signed
// certificate, in front of the real server. With --services-ca naming that certificate the game
// signs in and commits through it; with none (the system's trust store) or another certificate it
// does not trust the server, sends it nothing and says why, and plays on as offline.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "ClosedPort.h"
#include "ServerGame.h"
#include "Subprocess.h"

namespace hd {
namespace {

namespace fs = std::filesystem;
using server::testing::Subprocess;

// Puts a real nginx with a self-signed certificate in front of the test server and plays the game
// through it. Origin prepares a temporary folder, runs the deploy scripts for the certificates and
// the configuration, starts nginx and returns once its port accepts connections. The fixture
// starts the server first, because the configuration needs its port. The tests then vary only the
// certificate the game is told to trust, and judge by the game's trace and error text and by the
// server's log.
constexpr auto ScriptTimeout = std::chrono::seconds(60);
constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr auto StopTimeout = std::chrono::milliseconds(5000);

// Tries a plain TCP connection to loopback and closes it at once. No TLS handshake takes place, so
// true means that something listens on the port, not that the certificate works.
bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// nginx as deploy/ stands it up in front of the server on `servicesPort`, with a certificate of its
// own (tls/cert.pem) and another that no one uses (other/cert.pem).
class Origin {
public:
    // The order matters: the configuration names the certificate, the key and the port, so these
    // come before it, and nginx starts last. Failures throw, which fails the test at set-up with
    // the script's or nginx's log in the message.
    explicit Origin(int servicesPort) {
        char name[] = "/tmp/hd-origin-XXXXXX";
        if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
        dir_ = name;
        // Its workers run as an ordinary user when the test is root: they must reach the page.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(dir_ / "site");
        std::ofstream(dir_ / "site" / "index.html") << "<!doctype html><title>origin</title>\n";
        Script({"self-signed.sh", (dir_ / "tls").string()});
        Script({"self-signed.sh", (dir_ / "other").string()});
        // Chosen once and kept, since the configuration, the readiness check and Url() must agree
        // on it.
        port_ = ClosedLoopbackPort();
        Script({"nginx-conf.sh", "--prefix", (dir_ / "nginx").string(), "--site", (dir_ / "site").string(), "--cert",
                Cert(), "--key", (dir_ / "tls" / "key.pem").string(), "--listen", "127.0.0.1:" + std::to_string(port_),
                "--services", "127.0.0.1:" + std::to_string(servicesPort)});
        std::string prefix = (dir_ / "nginx").string() + "/";
        // "daemon off;" keeps nginx in the foreground, so the process held here is the one that
        // the destructor signals and waits for. Its errors go to stderr, and Log() reads them from
        // nginx.log.
        nginx_ =
            std::make_unique<Subprocess>(std::vector<std::string>{"/usr/sbin/nginx", "-p", prefix, "-e", "stderr", "-c",
                                                                  prefix + "nginx.conf", "-g", "daemon off;"},
                                         (dir_ / "nginx.log").string());
        // Starting the process does not mean that it listens yet, so the port is tried every 20 ms
        // for up to 10 s.
        auto end = std::chrono::steady_clock::now() + StartTimeout;
        while (!Accepts(port_)) {
            if (std::chrono::steady_clock::now() > end) throw std::runtime_error("nginx did not start: " + Log());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // nginx gets up to 5 s to end before its folder, with its configuration and log, is removed.
    ~Origin() {
        nginx_->Signal(SIGTERM);
        nginx_->Wait(StopTimeout);
        fs::remove_all(dir_);
    }

    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string Cert() const { return (dir_ / "tls" / "cert.pem").string(); }
    std::string OtherCert() const { return (dir_ / "other" / "cert.pem").string(); }
    std::string Log() const {
        std::ifstream in(dir_ / "nginx.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    // argv[0] is a bare script name, completed here with the deploy folder; the vector is a copy,
    // so the caller's is untouched. Any exit status but 0 throws with the log's text.
    void Script(std::vector<std::string> argv) {
        argv[0] = std::string(HD_DEPLOY_DIR) + "/" + argv[0];
        if (Subprocess::Run(argv, (dir_ / "scripts.log").string(), ScriptTimeout) != 0) {
            std::ifstream in(dir_ / "scripts.log");
            throw std::runtime_error("deploy script failed: " + std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }

    fs::path dir_;
    int port_ = 0;
    std::unique_ptr<Subprocess> nginx_;
};

class HttpsPlayTest : public ServerGameTest {
protected:
    void SetUp() override {
        ServerGameTest::SetUp();
        origin = std::make_unique<Origin>(server->Port());
    }
    // nginx goes first, while the fixture still holds the server it forwards to.
    void TearDown() override { origin.reset(); }

    std::unique_ptr<Origin> origin;
};

// Leaving the options saves, and so does the quit.
constexpr const char* SaveAndQuit = "on load\n0.5 press Canvas/Main/Options\n1.0 press Canvas/Options/Back\n2.0 quit\n";

TEST_F(HttpsPlayTest, TheGameSignsInOverHttpsWithTheCertificateItIsGiven) {
    GameRunner device;
    GameRun run = device.Run(SaveAndQuit, {"--services", origin->Url(), "--services-ca", origin->Cert()});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_EQ(run.Values("signin", "ok"), std::vector<std::string>{"true"}) << run.Errors;
    // Without this check the loop below would pass on a run that committed nothing.
    ASSERT_FALSE(run.All("commit").empty());
    for (const std::string& ok : run.Values("commit", "ok")) EXPECT_EQ(ok, "true");
    EXPECT_TRUE(run.All("error").empty()) << run.Errors;
    // Same device and so the same data folder: the load must name the cloud as its source even
    // after an earlier run there.
    GameRun again = device.Run("on load\n0.5 quit\n", {"--services", origin->Url(), "--services-ca", origin->Cert()});
    EXPECT_EQ(again.Values("load", "source"), std::vector<std::string>{"cloud"})
        << "the saved game came back through nginx";
}

TEST_F(HttpsPlayTest, AServerItCannotTrustIsSentNothingAndTheLogSaysWhy) {
    // An empty list passes no --services-ca, which leaves the system's store; the other case names
    // a valid certificate that is not the one nginx presents.
    for (const std::vector<std::string>& trust : {std::vector<std::string>{}, {"--services-ca", origin->OtherCert()}}) {
        SCOPED_TRACE(trust.empty() ? "the system's trust store" : "another certificate");
        GameRunner device;
        std::vector<std::string> args = {"--services", origin->Url()};
        args.insert(args.end(), trust.begin(), trust.end());
        GameRun run = device.Run(SaveAndQuit, args);
        ASSERT_EQ(run.Status, 0) << run.Errors;
        EXPECT_EQ(run.Values("signin", "ok"), std::vector<std::string>{"false"});
        EXPECT_NE(run.Errors.find("certificate is not trusted"), std::string::npos) << run.Errors;
        ASSERT_FALSE(run.All("save").empty());
        for (const std::string& target : run.Values("save", "target")) EXPECT_EQ(target, "file");
    }
    // Read after both cases, so one search covers the two runs.
    EXPECT_EQ(server->Log().find("/v1/sign-in"), std::string::npos) << "nothing reached the server";
}

// The empty script gives the game no quit, so a start that went ahead would run until Finish kills
// it and give -1, not 2. No server is needed, and the error must name the path.
TEST(ServicesCaOptionTest, AnUnreadableCertificateStopsTheStart) {
    GameRunner device;
    GameRun run = device.Run("", {"--services", "https://127.0.0.1:9", "--services-ca", "/no/such/cert.pem"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Errors.find("/no/such/cert.pem"), std::string::npos) << run.Errors;
}

}  // namespace
}  // namespace hd
