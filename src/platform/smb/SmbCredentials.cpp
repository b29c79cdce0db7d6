// Credentials for an SMB file server: the file the user named, checked as ssh checks a key.
#include "platform/smb/SmbCredentials.h"

#ifndef _WIN32

#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "platform/Owned.h"
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vireziriv::platform {
namespace {

// Overwrites a text's bytes in a way the compiler keeps, then empties it.
void Wipe(std::string& text) {
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}

// Wipes the bytes read from the file when it goes, whatever ends the reading.
struct WipedText {
    std::string bytes;
    // The destructor runs on every way out of ReadSmbCredentials, including a throw from
    // RaiseUnreadable or ParseSmbCredentials, so the file's text never outlives the call unwiped.
    ~WipedText() { Wipe(bytes); }
};

[[noreturn]] void RaiseUnreadable(const std::string& path, int error) {
    throw EShareError("Cannot read the credentials file \"" + path + "\". " + std::strerror(error),
                      ShareFault::CredentialsUnreadable, path);
}

}  // namespace

// Only the password is wiped here; the user name and domain are freed as they are.
SmbCredentials::~SmbCredentials() { Wipe(password); }

SmbCredentials::SmbCredentials(SmbCredentials&& other) noexcept
    : username(std::move(other.username)), password(std::move(other.password)), domain(std::move(other.domain)) {}

SmbCredentials& SmbCredentials::operator=(SmbCredentials&& other) noexcept {
    if (this != &other) {
        // The old password is wiped before the other's takes its place, so that its bytes are not
        // left behind in freed memory.
        Wipe(password);
        username = std::move(other.username);
        password = std::move(other.password);
        domain = std::move(other.domain);
    }
    return *this;
}

std::string SmbCredentialsFile() {
    // The variable counts only when it is set and not empty; an empty one falls through to the
    // setting.
    if (const char* named = std::getenv(kSmbCredentialsVariable); named && *named) return named;
    return ReadBoardSetting(kSmbCredentialsSetting, SettingBlanks::Trimmed);
}

SmbCredentials ReadSmbCredentials(const std::string& path) {
    // O_NONBLOCK keeps opening a FIFO from blocking until a writer comes; the S_ISREG check below
    // then refuses it.
    const Owned<int, close> file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), -1);
    if (!file.valid()) RaiseUnreadable(path, errno);
    struct stat info {};
    // The checks use the open descriptor, so the file whose mode is judged is the same file that
    // is read.
    if (fstat(file.get(), &info) != 0) RaiseUnreadable(path, errno);
    if (!S_ISREG(info.st_mode)) RaiseUnreadable(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    // With mode 0640, S_IRGRP is set and the file is refused; 0600 passes both this check and the
    // next.
    if (info.st_mode & (S_IRGRP | S_IROTH)) {
        throw EShareError("The credentials file \"" + path + "\" may be read by others than its owner",
                          ShareFault::CredentialsExposed, path);
    }
    // Whoever may write it may point the logon at an account of their choosing.
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        throw EShareError("The credentials file \"" + path + "\" may be written by others than its owner",
                          ShareFault::CredentialsWritable, path);
    }
    WipedText text;
    // Room for the whole file as stat sized it is taken up front, so appending the chunks does not
    // move the text while it grows.
    text.bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
    for (;;) {
        char buffer[4096];
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            // The stack buffer may hold part of the password, so it is wiped before the throw
            // leaves this frame.
            explicit_bzero(buffer, sizeof buffer);
            RaiseUnreadable(path, error);
        }
        text.bytes.append(buffer, static_cast<std::size_t>(got));
        explicit_bzero(buffer, sizeof buffer);
        // Only a read of 0 bytes, the end of the file, ends the loop; the empty append just before
        // it changes nothing.
        if (got == 0) break;
    }
    return ParseSmbCredentials(text.bytes, path);
}

SmbCredentials ParseSmbCredentials(std::string_view text, const std::string& path) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    SmbCredentials credentials;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Moving past the newline means a text that ends in '\n' stops here, without an extra
        // empty line.
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view trimmed = cp932::TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';') continue;
        // A line misread is a logon misread: a guest's, or someone else's. Named by its number alone,
        // since its text may be the password.
        const std::size_t eq = line.find('=');
        std::string* into = nullptr;
        if (eq != std::string_view::npos) {
            const std::string_view name = cp932::TrimBlanks(line.substr(0, eq));
            for (const auto& [known, field] : {std::pair{"username", &credentials.username},
                                               std::pair{"password", &credentials.password},
                                               std::pair{"domain", &credentials.domain}}) {
                // Names match without regard to ASCII case, so "UserName = bob" fills username.
                if (cp932::EqualsIgnoringAsciiCase(name, known)) into = field;
            }
        }
        if (!into) {
            throw EShareError("Line " + std::to_string(number) + " of the credentials file \"" + path +
                                  "\" is none of its settings",
                              ShareFault::CredentialsBadLine, path, number);
        }
        // When a name is repeated, the later line wins, and the earlier value is wiped first.
        Wipe(*into);
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        *into = value;
    }
    // A file whose only user line is "username =" still counts as naming no user.
    if (credentials.username.empty()) {
        throw EShareError("The credentials file \"" + path + "\" names no user", ShareFault::CredentialsNoUser, path);
    }
    return credentials;
}

}  // namespace vireziriv::platform

#endif
