// The real harrowdusk-services binary on a free loopback port, its log in a file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Subprocess.h"

namespace hd::server::testing {

class ServicesProcess {
public:
    // Starts the server on the database and waits until it listens; throws with its log when it does not.
    ServicesProcess(const std::string& connectionString, std::vector<std::string> extraArgs = {});
    ~ServicesProcess();

    int Port() const { return port_; }
    std::string Log() const;
    // Sends the signal and reaps the process; Start brings it back on the same port.
    void Kill(int signal);
    void Start();

private:
    std::string connectionString_;
    std::vector<std::string> extraArgs_;
    std::string logPath_;
    int port_ = 0;
    std::unique_ptr<Subprocess> process_;
};

}  // namespace hd::server::testing
