// Credentials for an SMB file server, as Samba's own tools take them: never on the command line, but
// in a file of the form of `smbclient --authentication-file`, named by the environment or velto.conf.
#pragma once

#ifndef _WIN32

#include <string>
#include <string_view>

namespace vireziriv::platform {

// The environment variable, and the line of velto.conf, that name the credentials file; the variable
// comes first.
inline constexpr const char* kSmbCredentialsVariable = "VIREZIRIV_SMB_CREDENTIALS";
inline constexpr std::string_view kSmbCredentialsSetting = "SmbCredentials";

// A user's logon. Its password is wiped from memory when it goes.
struct SmbCredentials {
    SmbCredentials() = default;
    ~SmbCredentials();
    SmbCredentials(const SmbCredentials&) = delete;
    SmbCredentials& operator=(const SmbCredentials&) = delete;
    SmbCredentials(SmbCredentials&& other) noexcept;
    SmbCredentials& operator=(SmbCredentials&& other) noexcept;

    std::string username;
    std::string password;
    std::string domain;
};

// The credentials file that the user named, or "" for none.
std::string SmbCredentialsFile();

// The credentials that the file at `path` holds. A file that is missing or cannot be read raises
// EShareError with ShareFault::CredentialsUnreadable; one that its group or others may read, as ssh
// refuses a readable key, with ShareFault::CredentialsExposed; one they may write, with
// CredentialsWritable. Each names the file, never its text.
SmbCredentials ReadSmbCredentials(const std::string& path);

// The text of such a file, read strictly, since a misread file would log on as someone else (a
// guest): lines "name = value" with the names username, password and domain (in any case, blanks
// around the name); a value starts after the blanks that follow the "=" and keeps the rest; a CR
// that ends a line is dropped. A UTF-8 byte-order mark, blank lines and lines that start with "#" or
// ";" are skipped. Any other line raises EShareError with CredentialsBadLine and its number, a text
// without a user name with CredentialsNoUser; `path` is what they name.
SmbCredentials ParseSmbCredentials(std::string_view text, const std::string& path);

}  // namespace vireziriv::platform

#endif
