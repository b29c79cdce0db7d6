// Credentials for an SMB file server: where the file is named, how it is checked, what it holds.
#include "platform/smb/SmbCredentials.h"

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
        {"the value keeps blanks after it and what follows an =", "username=a\npassword = a = b \n", "a", "a = b ", ""},
        {"the last line without its LF", "username = alice\npassword = pw", "alice", "pw", ""},
        {"a UTF-8 byte-order mark, as Notepad writes", "\xEF\xBB\xBFusername = alice\r\n", "alice", "", ""},
        {"comments and blank lines", "# for the board\n; old\n  # indented\n\n \t\r\nusername = bob\n", "bob", "", ""},
        {"a later line wins", "username = a\nusername = b\n", "b", "", ""},
    };
    for (const auto& c : cases) {
        const SmbCredentials credentials = ParseSmbCredentials(c.text, "/c");
        EXPECT_EQ(credentials.username, c.username) << c.why;
        EXPECT_EQ(credentials.password, c.password) << c.why;
        EXPECT_EQ(credentials.domain, c.domain) << c.why;
    }
}

// A line the command cannot use would log on as a guest or as somebody else: refused by its number,
// never its text.
TEST(SmbCredentials, ALineItCannotUseOrNoUserIsRefused) {
    const struct {
        const char* why;
        std::string text;
        ShareFault fault;
        std::size_t line;
    } cases[] = {
        {"a blank inside the name", "user name = alice\npassword = s3cret\n", ShareFault::CredentialsBadLine, 1},
        {"another name", "username = alice\nrealm = X\n", ShareFault::CredentialsBadLine, 2},
        {"no = at all", "username = alice\r\n\r\ns3cret\r\n", ShareFault::CredentialsBadLine, 3},
        {"a second byte-order mark is no blank", "\xEF\xBB\xBF\xEF\xBB\xBFusername=a\n", ShareFault::CredentialsBadLine, 1},
        {"an empty file", "", ShareFault::CredentialsNoUser, 0},
        {"comments alone", "# nothing\n", ShareFault::CredentialsNoUser, 0},
        {"a password without a user", "password = s3cret\n", ShareFault::CredentialsNoUser, 0},
        {"an empty user name", "username =  \npassword = s3cret\n", ShareFault::CredentialsNoUser, 0},
    };
    for (const auto& c : cases) {
        try {
            ParseSmbCredentials(c.text, "/c");
            ADD_FAILURE() << c.why << ": taken";
        } catch (const EShareError& e) {
            EXPECT_EQ(e.Fault(), c.fault) << c.why;
            EXPECT_EQ(e.Line(), c.line) << c.why;
            EXPECT_EQ(e.Subject(), "/c") << c.why;
            EXPECT_EQ(e.Message().find("s3cret"), std::string::npos) << c.why << ": " << e.Message();
        }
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

TEST(SmbCredentials, AFileOthersMayReadOrWriteIsRefused) {
    const test::TempDir dir;
    const std::string path = dir.Write("credentials", "username = alice\npassword = s3cret\n");
    const struct {
        mode_t mode;
        std::optional<ShareFault> fault;
    } cases[] = {
        {0600, std::nullopt},
        {0400, std::nullopt},
        {0700, std::nullopt},
        {0620, ShareFault::CredentialsWritable},  // others may write it, not read it
        {0602, ShareFault::CredentialsWritable},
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
    dir.Write("ostrel/velto.conf", "ShareDir=smb://s/velto\r\n SmbCredentials\t= /home/a/.velto-smb \r\n");
    EXPECT_EQ(SmbCredentialsFile(), "/home/a/.velto-smb") << "blanks around = are people's way";
    variable.emplace(kSmbCredentialsVariable, "/run/secrets/velto");
    EXPECT_EQ(SmbCredentialsFile(), "/run/secrets/velto");
    variable.emplace(kSmbCredentialsVariable, "");  // set but empty: as if not set
    EXPECT_EQ(SmbCredentialsFile(), "/home/a/.velto-smb");
}

#endif

}  // namespace
}  // namespace vireziriv::platform
