// One throw-away database and one server for a test suite; each test signs in players of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PostgresServer.h"
#include "ServicesClient.h"
#include "ServicesProcess.h"

namespace hd::server::testing {

class ServicesTest : public ::testing::Test {
public:
    static Answer Commit(ServicesClient& device, const std::string& name, int64_t opened, double played,
                         const std::string& data);

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static PostgresServer& Db() { return *db_; }
    static ServicesProcess& Server() { return *server_; }

    static ServicesClient NewPlayer();
    static ServicesClient Device() { return ServicesClient(server_->Port()); }

    // The stored data's text (decoded), for comparisons.
    static std::string StoredData(ServicesClient& device, const std::string& name);

private:
    static std::unique_ptr<PostgresServer> db_;
    static std::unique_ptr<ServicesProcess> server_;
};

}  // namespace hd::server::testing
