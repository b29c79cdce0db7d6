// One process's connection to an SMB file server, and the reads every process makes on one.
#include "platform/smb/Session.h"

#ifndef _WIN32

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vireziriv::platform::smb {
namespace {

// What the library's errno says about trying again, on a connection that is up. The library has an
// errno for only some of the server's answers, and EINVAL for the rest.
struct KnownError {
    int error;
    FileFault fault;
};
constexpr KnownError kFaults[] = {
    {EBUSY, FileFault::Busy},   // a sharing violation: a client holds the file, or is saving it
    {EAGAIN, FileFault::Busy},  // the server asked to try again
    {EINVAL, FileFault::Busy},  // an answer without an errno: a file being deleted, a locked range
    {ENOENT, FileFault::Gone},  // the directory's failure when that has gone too
    {ENOTDIR, FileFault::Gone},
    {ETIMEDOUT, FileFault::Dropped},  // no answer within kRequestTimeout
    {ECONNRESET, FileFault::Dropped},
    {ECONNABORTED, FileFault::Dropped},
    {ECONNREFUSED, FileFault::Dropped},  // a new connection refused
    {ENETRESET, FileFault::Dropped},
    {ENETDOWN, FileFault::Dropped},
    {ENETUNREACH, FileFault::Dropped},
    {EHOSTDOWN, FileFault::Dropped},
    {EHOSTUNREACH, FileFault::Dropped},
    {ENOTCONN, FileFault::Dropped},
    {EPIPE, FileFault::Dropped},
    {ESHUTDOWN, FileFault::Dropped},
    {EIO, FileFault::Dropped},
};

// Hands the user's credentials to the library when it logs on; a guest logon leaves its defaults.
void ProvideCredentials(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize,
                        char* username, int usernameSize, char* password, int passwordSize) {
    const auto* credentials = static_cast<const SmbCredentials*>(LoadSmbLibrary().userData(context));
    if (!credentials) return;
    auto copy = [](char* to, int size, const std::string& from) {
        std::snprintf(to, static_cast<std::size_t>(size), "%s", from.c_str());
    };
    if (!credentials->domain.empty()) copy(workgroup, workgroupSize, credentials->domain);
    copy(username, usernameSize, credentials->username);
    copy(password, passwordSize, credentials->password);
}

bool Succeeded(int result) { return result == 0; }

}  // namespace

FileFault FaultOf(int error) {
    for (const KnownError& known : kFaults) {
        if (known.error == error) return known.fault;
    }
    return FileFault::Unreadable;  // EACCES, EPERM, EISDIR and the rest
}

bool IsNotFound(int error) { return error == ENOENT || error == ENOTDIR; }

std::chrono::nanoseconds ProcessCpu() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

Session::Session(std::unique_ptr<const SmbCredentials> credentials)
    : library_(LoadSmbLibrary()), credentials_(std::move(credentials)) {
    // A context that never connects keeps the library set up until the session ends: freeing the
    // last context tears its set-up down, and setting it up again reads the configuration again (and
    // leaks a lock of its own). The first one also loads the configuration, which tells the character
    // set of names.
    keeper_ = NewContext();
    text_ = std::make_unique<LibraryText>(library_.unixCharset ? library_.unixCharset() : "UTF-8");
}

Session::~Session() {
    DropConnection();
    if (keeper_) library_.freeContext(keeper_, 1);
}

std::optional<std::string> Session::UrlOf(std::string_view path) const {
    const std::lock_guard lock(askedMutex_);
    return text_->UrlOf(path);
}

std::string Session::NameOf(std::string_view libraryName) const {
    const std::lock_guard lock(askedMutex_);
    return text_->NameOf(libraryName);
}

void Session::NoteSizes(std::unordered_map<std::string, std::size_t> sizes) {
    const std::lock_guard lock(askedMutex_);
    sizes_ = std::move(sizes);
}

std::optional<std::size_t> Session::ListedSize(const std::string& url) const {
    const std::lock_guard lock(askedMutex_);
    const auto found = sizes_.find(url);
    return found == sizes_.end() ? std::nullopt : std::optional(found->second);
}

SMBCCTX* Session::NewContext() {
    SMBCCTX* context = library_.newContext();  // its log level 0, over any smb.conf
    if (!context) throw EFileError(std::string("Cannot create a context of ") + kSmbLibraryFile);
    library_.setTimeout(context, static_cast<int>(kRequestTimeout.count()));
    // As the Windows build opens a person file: a client that is saving it makes it busy.
    library_.setOpenShareMode(context, SMBC_SHAREMODE_DENY_WRITE);
    // A Kerberos ticket where there is one, else the credentials or a guest logon.
    library_.setUseKerberos(context, true);
    library_.setFallbackAfterKerberos(context, true);
    if (credentials_) {
        // A refused logon is reported, never turned into an anonymous one.
        library_.setNoAutoAnonymousLogin(context, true);
        library_.setUserData(context, const_cast<SmbCredentials*>(credentials_.get()));
    }
    library_.setAuthData(context, ProvideCredentials);
    if (!library_.initContext(context)) {
        const int error = errno;
        library_.freeContext(context, 1);
        throw EFileError(std::string("Cannot set up a context of ") + kSmbLibraryFile + ". " + std::strerror(error));
    }
    return context;
}

void Session::DropConnection() {
    if (context_) library_.freeContext(context_, 1);
    context_ = nullptr;
    connected_ = false;
}

Lease::Lease(Session& session) : session_(session), alone_(session.mutex_) {}

SMBCCTX* Lease::Context() {
    if (!session_.context_) session_.context_ = session_.NewContext();
    return session_.context_;
}

FileFault Lease::Failed(FileFault fault) {
    if (connecting_ && error_ == EINVAL) fault = FileFault::Dropped;
    if (fault == FileFault::Dropped) {
        session_.connected_ = false;
        // One that could not be made is made anew by the next call.
        if (connecting_) session_.DropConnection();
    }
    return fault;
}

int Lease::Stat(const std::string& libraryUrl, struct stat& info) {
    const SmbLibrary& library = session_.library_;
    return Run([&](SMBCCTX* c) { return library.stat(c)(c, libraryUrl.c_str(), &info); }, Succeeded);
}

void ReadFile(Session& session, const std::string& libraryUrl, std::optional<std::size_t> listed,
              const std::function<void(std::size_t size, const ReadSome& readSome)>& take) {
    const SmbLibrary& library = session.Library();
    Lease lease(session);
    SMBCFILE* file = lease.Run([&](SMBCCTX* c) { return library.open(c)(c, libraryUrl.c_str(), O_RDONLY, 0); },
                               [](SMBCFILE* f) { return f != nullptr; });
    if (!file) {
        const int error = lease.error();
        FileFault fault = lease.Failed(FaultOf(error));
        // Not found is believed at once; it is the directory's own when that has gone too.
        if (fault == FileFault::Gone) {
            struct stat info {};
            const std::string directory = libraryUrl.substr(0, libraryUrl.rfind('/') + 1);
            if (lease.Stat(directory, info) != 0 && IsNotFound(lease.error())) fault = FileFault::DirectoryGone;
        }
        throw SessionFailure{Step::Open, error, fault};
    }
    // The file is open denying writers: what it holds now is one saved version, read to the end from
    // the size the listing gave (or, for a file not listed, such as velto.ini, the server gives now).
    std::size_t size = 0;
    if (listed) {
        size = *listed;
    } else if (struct stat info {}; lease.Stat(libraryUrl, info) == 0 && info.st_size > 0) {
        size = static_cast<std::size_t>(info.st_size);
    }
    try {
        take(size, [&](char* to, std::size_t room) {
            // The library reads on until the end or the amount asked for, through buffers of its own
            // as large as that amount: 8 MiB at a time keeps those small beside the file.
            constexpr std::size_t kMostAtOnce = std::size_t{8} << 20;
            const ssize_t got =
                lease.Run([&](SMBCCTX* c) { return library.read(c)(c, file, to, std::min(room, kMostAtOnce)); },
                          [](ssize_t n) { return n >= 0; });
            if (got < 0) throw SessionFailure{Step::Read, lease.error(), lease.Failed(FaultOf(lease.error()))};
            return static_cast<std::size_t>(got);
        });
    } catch (const SessionFailure& failed) {
        // A close that fails takes nothing from what was read; a dropped connection has none to close.
        if (failed.fault != FileFault::Dropped) {
            lease.Run([&](SMBCCTX* c) { return library.close(c)(c, file); }, Succeeded);
        }
        throw;
    } catch (...) {
        lease.Run([&](SMBCCTX* c) { return library.close(c)(c, file); }, Succeeded);
        throw;
    }
    lease.Run([&](SMBCCTX* c) { return library.close(c)(c, file); }, Succeeded);
}

bool LookUp(Session& session, const std::string& libraryUrl) {
    Lease lease(session);
    struct stat info {};
    if (lease.Stat(libraryUrl, info) == 0) return !S_ISDIR(info.st_mode);
    if (IsNotFound(lease.error())) return false;
    const int error = lease.error();
    throw SessionFailure{Step::LookUp, error, lease.Failed(FaultOf(error))};
}

void LogOn(Session& session, const std::string& libraryUrl) {
    Lease lease(session);
    struct stat info {};
    if (lease.Stat(libraryUrl, info) == 0) return;
    const int error = lease.error();
    throw SessionFailure{Step::Logon, error, lease.Failed(FaultOf(error))};
}

}  // namespace vireziriv::platform::smb

#endif
