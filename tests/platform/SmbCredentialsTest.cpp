// Credentials for an SMB file server: where the file is named, how it is checked, what it holds.
#include "platform/SmbCredentials.h"

#include "platform/Errors.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vireziriv::platform {
namespace {

#ifndef _WIN32
using test::ScopedEnv;

TEST(SmbCredentials, TheFileHoldsUserPasswordAndDomain) {
    const struct {
        const char* why;
        std::string text;
        std::string username, password, domain;
    } cases[] = {
        {"smbclient's form", "username = alice\npassword = s3cret\ndomain = OFFICE\n", "alice", "s3cret", "OFFICE"},
        {"no blanks, any case, CR LF", "USERNAME=alice\r\nPassword=s3cret\r\n", "alice", "s3cret", ""},
        {"blanks around the name and before the value", "  username\t=\t alice\n", "alice", "", ""},
        {"the value keeps blanks after it and what follows an =", "password = a = b \n", "", "a = b ", ""},
        {"the last line without its LF", "username = alice\npassword = pw", "alice", "pw", ""},
        {"other lines do not count", "# a comment\nrealm = X\nuser = bob\nusername alice\n\n", "", "", ""},
        {"a later line wins", "username = a\nusername = b\n", "b", "", ""},
        {"an empty file", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const SmbCredentials credentials = ParseSmbCredentials(c.text);
        EXPECT_EQ(credentials.username, c.username) << c.why;
        EXPECT_EQ(credentials.password, c.password) << c.why;
        EXPECT_EQ(credentials.domain, c.domain) << c.why;
    }
}

// The fault that reading the file raises, or nothing when it is taken.
std::optional<ShareFault> FaultOfReading(const std::string& path) {
    try {
        ReadSmbCredentials(path);
        return std::nullopt;
    } catch (const EShareError& e) {
        EXPECT_EQ(e.Subject(), path);
        EXPECT_EQ(e.Message().find("s3cret"), std::string::npos) << e.Message();
        return e.Fault();
    }
}

TEST(SmbCredentials, AFileOthersMayReadIsRefusedAsSshRefusesAKey) {
    const test::TempDir dir;
    const std::string path = dir.Write("credentials", "username = alice\npassword = s3cret\n");
    const struct {
        mode_t mode;
        std::optional<ShareFault> fault;
    } cases[] = {
        {0600, std::nullopt},
        {0400, std::nullopt},
        {0620, std::nullopt},  // others may write it, not read it
        {0640, ShareFault::CredentialsExposed},
        {0604, ShareFault::CredentialsExposed},
        {0644, ShareFault::CredentialsExposed},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(FaultOfReading(path), c.fault) << std::oct << c.mode;
    }
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const SmbCredentials credentials = ReadSmbCredentials(path);
    EXPECT_EQ(credentials.username, "alice");
    EXPECT_EQ(credentials.password, "s3cret");
}

TEST(SmbCredentials, AFileThatCannotBeReadIsRefused) {
    const test::TempDir dir;
    dir.MakeDir("directory");
    for (const std::string& path : {dir.PathOf("missing"), dir.PathOf("directory"), dir.PathOf("missing/below")}) {
        EXPECT_EQ(FaultOfReading(path), ShareFault::CredentialsUnreadable) << path;
    }
}

TEST(SmbCredentials, NamedByTheEnvironmentElseByVeltoConf) {
    const test::TempDir dir;
    const ScopedEnv config("XDG_CONFIG_HOME", dir.Path());
    std::optional<ScopedEnv> variable;
    variable.emplace(kSmbCredentialsVariable, std::nullopt);
    EXPECT_EQ(SmbCredentialsFile(), "");
    dir.MakeDir("ostrel");
    dir.Write("ostrel/velto.conf", "ShareDir=smb://s/velto\nsmbcredentials=/home/a/.velto-smb\n");
    EXPECT_EQ(SmbCredentialsFile(), "/home/a/.velto-smb");
    variable.emplace(kSmbCredentialsVariable, "/run/secrets/velto");
    EXPECT_EQ(SmbCredentialsFile(), "/run/secrets/velto");
    variable.emplace(kSmbCredentialsVariable, "");  // set but empty: as if not set
    EXPECT_EQ(SmbCredentialsFile(), "/home/a/.velto-smb");
}

#endif

}  // namespace
}  // namespace vireziriv::platform
