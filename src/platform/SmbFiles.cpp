// Files and directories of a board on an SMB file server, through Samba's client library, on one
// connection that one caller at a time holds: the library corrupts its own memory when two threads
// are in it at once, even on two contexts.
#include "platform/SmbFiles.h"

#include "platform/FileServers.h"

#ifndef _WIN32

#include "platform/AppendRead.h"
#include "platform/Errors.h"
#include "platform/SmbCredentials.h"
#include "platform/SmbLibrary.h"
#include "platform/SmbPath.h"

#include <netdb.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace vireziriv::platform::smb {
namespace {

using Clock = std::chrono::steady_clock;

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

FileFault FaultOf(int error) {
    for (const KnownError& known : kFaults) {
        if (known.error == error) return known.fault;
    }
    return FileFault::Unreadable;  // EACCES, EPERM, EISDIR and the rest
}

bool IsNotFound(int error) { return error == ENOENT || error == ENOTDIR; }

// What a failed listing says: the directory is not there (or no directory), the connection broke,
// it was held; an answer without an errno leaves nothing to wait for.
FileFault ListingFault(int error) {
    if (IsNotFound(error)) return FileFault::DirectoryGone;
    return error == EINVAL ? FileFault::Unreadable : FaultOf(error);
}

// A connection idle this long may have been dropped by the server meanwhile, and the library then
// connects again within the next call: half the time after which it checks a connection.
constexpr auto kIdleLimit = kRequestTimeout / 2;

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

class Session;

// The session's one connection, held by one caller for the calls of one task: the library is never
// in two calls at once.
class Lease {
public:
    explicit Lease(Session& session);
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Calls `call` with the context (made first where there is none), and notes how it went by
    // `ok(result)`. Returns the result; error() is the errno of a failure.
    template <class Call, class Ok>
    auto Run(Call call, Ok ok);

    int error() const { return error_; }
    SMBCCTX* Context();

    // Takes the last failure as `fault`, and returns the fault it is: on a connection being made,
    // EINVAL is rather the server refusing one, a dropped one. A connection that dropped is made anew
    // by the next call.
    FileFault Failed(FileFault fault);

private:
    Session& session_;
    std::unique_lock<std::mutex> alone_;
    bool connecting_ = false;
    int error_ = 0;
};

// The library set up as every context of the command needs it, and the one connection of the run.
class Session {
public:
    Session() : library_(LoadSmbLibrary()) {
        if (const std::string file = SmbCredentialsFile(); !file.empty()) {
            credentials_ = std::make_unique<SmbCredentials>(ReadSmbCredentials(file));
        }
        // A context that never connects keeps the library set up until the session ends: freeing the
        // last context tears its set-up down, and setting it up again reads the configuration again
        // (and leaks a lock of its own). The first one also loads the configuration, which tells the
        // character set of names.
        keeper_ = NewContext();
        text_ = std::make_unique<LibraryText>(library_.unixCharset ? library_.unixCharset() : "UTF-8");
    }

    ~Session() {
        DropConnection();
        if (keeper_) library_.freeContext(keeper_, 1);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const SmbLibrary& Library() const { return library_; }
    const LibraryText& Text() const { return *text_; }

    // The sizes the last listing gave, by the command's URL of each file: a file is read into room of
    // its size without asking the server again. Under the connection's lock.
    void NoteSizes(std::unordered_map<std::string, std::size_t> sizes) { sizes_ = std::move(sizes); }
    std::optional<std::size_t> ListedSize(const std::string& url) const {
        const auto found = sizes_.find(url);
        return found == sizes_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    friend class Lease;

    // A context set up as every one is.
    SMBCCTX* NewContext() {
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
            throw EFileError(std::string("Cannot set up a context of ") + kSmbLibraryFile + ". " +
                             std::strerror(error));
        }
        return context;
    }

    void DropConnection() {
        if (context_) library_.freeContext(context_, 1);
        context_ = nullptr;
        connected_ = false;
    }

    const SmbLibrary& library_;
    std::unique_ptr<const SmbCredentials> credentials_;  // none for a guest logon
    SMBCCTX* keeper_ = nullptr;
    std::unique_ptr<LibraryText> text_;
    std::unordered_map<std::string, std::size_t> sizes_;
    std::mutex mutex_;  // the connection's: held by a lease
    SMBCCTX* context_ = nullptr;
    bool connected_ = false;  // a call succeeded since the context was made or last broke
    Clock::time_point lastUse_{};
};

Lease::Lease(Session& session) : session_(session), alone_(session.mutex_) {}

SMBCCTX* Lease::Context() {
    if (!session_.context_) session_.context_ = session_.NewContext();
    return session_.context_;
}

template <class Call, class Ok>
auto Lease::Run(Call call, Ok ok) {
    connecting_ = !session_.connected_ || Clock::now() - session_.lastUse_ > kIdleLimit;
    SMBCCTX* context = Context();
    errno = 0;
    auto result = call(context);
    error_ = errno;
    if (ok(result)) {
        session_.connected_ = true;
        session_.lastUse_ = Clock::now();
    } else if (error_ == 0) {
        error_ = EIO;  // a failure that left no errno
    }
    return result;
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

std::mutex& SessionMutex() {
    static std::mutex mutex;
    return mutex;
}

// The process's session, from the first call until CloseConnections: never freed at exit, when the
// library may have gone before it.
Session*& SessionSlot() {
    static Session* session = nullptr;
    return session;
}

Session& TheSession() {
    const std::lock_guard lock(SessionMutex());
    if (!SessionSlot()) SessionSlot() = new Session;
    return *SessionSlot();
}

[[noreturn]] void Raise(std::string_view doing, const std::string& url, int error, FileFault fault) {
    throw EFileError(std::string(doing) + " \"" + url + "\". " + std::strerror(error), fault);
}

std::string DirectoryOf(const std::string& url) { return url.substr(0, url.rfind('/') + 1); }

bool Succeeded(int result) { return result == 0; }

int Stat(Lease& lease, const std::string& libraryUrl, struct stat& info) {
    const SmbLibrary& library = LoadSmbLibrary();
    return lease.Run([&](SMBCCTX* c) { return library.stat(c)(c, libraryUrl.c_str(), &info); }, Succeeded);
}

}  // namespace

void ReadWholeFile(const std::string& url, std::string& bytes) {
    Session& session = TheSession();
    const SmbLibrary& library = session.Library();
    const std::optional<std::string> libraryUrl = session.Text().UrlOf(url);
    if (!libraryUrl) Raise("Cannot open file", url, EINVAL, FileFault::Unreadable);
    Lease lease(session);
    SMBCFILE* file = lease.Run([&](SMBCCTX* c) { return library.open(c)(c, libraryUrl->c_str(), O_RDONLY, 0); },
                               [](SMBCFILE* f) { return f != nullptr; });
    if (!file) {
        const int error = lease.error();
        FileFault fault = lease.Failed(FaultOf(error));
        // Not found is believed at once; it is the directory's own when that has gone too.
        if (fault == FileFault::Gone) {
            struct stat info {};
            const std::string directory = *session.Text().UrlOf(DirectoryOf(url));
            if (Stat(lease, directory, info) != 0 && IsNotFound(lease.error())) fault = FileFault::DirectoryGone;
        }
        Raise("Cannot open file", url, error, fault);
    }
    // The file is open denying writers: what it holds now is one saved version, read to the end into
    // room of the size the listing gave (or, for a file not listed, such as velto.ini, the server
    // gives now), as a local file is.
    std::size_t size = 0;
    if (const std::optional<std::size_t> listed = session.ListedSize(url)) {
        size = *listed;
    } else if (struct stat info {}; Stat(lease, *libraryUrl, info) == 0 && info.st_size > 0) {
        size = static_cast<std::size_t>(info.st_size);
    }
    struct ReadFailed {
        int error;
        FileFault fault;
    };
    try {
        // A save since the listing may have changed the size: that is still one version, whole.
        AppendRead(bytes, size, [&](char* to, std::size_t room) {
            // The library reads on until the end or the amount asked for, through buffers of its own
            // as large as that amount: 8 MiB at a time keeps those small beside the file.
            constexpr std::size_t kMostAtOnce = std::size_t{8} << 20;
            const ssize_t got = lease.Run(
                [&](SMBCCTX* c) { return library.read(c)(c, file, to, std::min(room, kMostAtOnce)); },
                [](ssize_t n) { return n >= 0; });
            if (got < 0) throw ReadFailed{lease.error(), lease.Failed(FaultOf(lease.error()))};
            return static_cast<std::size_t>(got);
        });
    } catch (const ReadFailed& failed) {
        // A close that fails takes nothing from what was read; a dropped connection has none to close.
        if (failed.fault != FileFault::Dropped) {
            lease.Run([&](SMBCCTX* c) { return library.close(c)(c, file); }, Succeeded);
        }
        Raise("Cannot read file", url, failed.error, failed.fault);
    }
    lease.Run([&](SMBCCTX* c) { return library.close(c)(c, file); }, Succeeded);
}

bool FileExists(const std::string& url) {
    Session& session = TheSession();
    // A name that has no form on the server names nothing there.
    const std::optional<std::string> libraryUrl = session.Text().UrlOf(url);
    if (!libraryUrl) return false;
    Lease lease(session);
    struct stat info {};
    if (Stat(lease, *libraryUrl, info) == 0) return !S_ISDIR(info.st_mode);
    if (IsNotFound(lease.error())) return false;
    const int error = lease.error();
    Raise("Cannot look up file", url, error, lease.Failed(FaultOf(error)));
}

namespace {

// Why the first look at a server failed, told from the errno of a call that connected: nothing for
// a failure of the directory itself.
std::optional<ShareFault> ConnectionFault(int error, const std::string& server) {
    switch (error) {
        case ENOENT: return ShareFault::ShareNotFound;
        case EACCES:
        case EPERM: return ShareFault::Refused;
        case EINVAL: {
            // The library's answer when it finds no address for the name, and for a server that
            // answers with nothing it knows.
            addrinfo* found = nullptr;
            const std::string host = server.substr(0, server.find(':'));
            if (getaddrinfo(host.c_str(), nullptr, nullptr, &found) != 0) return ShareFault::ServerNotFound;
            freeaddrinfo(found);
            return ShareFault::ServerSilent;
        }
        default: return FaultOf(error) == FileFault::Dropped ? std::optional(ShareFault::ServerSilent) : std::nullopt;
    }
}

[[noreturn]] void RaiseShare(ShareFault fault, const SmbPath& parts, int error) {
    const bool aboutServer = fault == ShareFault::ServerNotFound || fault == ShareFault::ServerSilent;
    std::string subject = aboutServer ? parts.server : "smb://" + parts.server + "/" + parts.share;
    throw EShareError("Cannot use \"" + subject + "\". " + std::strerror(error), fault, std::move(subject));
}

}  // namespace

bool DirectoryExists(const std::string& url) {
    const SmbPath parts = ParseSmbPath(url);
    if (parts.server.empty() || parts.share.empty()) return false;  // no share: no directory of files
    Session& session = TheSession();
    const std::optional<std::string> libraryUrl = session.Text().UrlOf(url);
    if (!libraryUrl) return false;
    Lease lease(session);
    struct stat info {};
    if (Stat(lease, *libraryUrl, info) == 0) return S_ISDIR(info.st_mode);
    int error = lease.error();
    // Whether the server, the share or the logon failed, or the directory alone: the share's own
    // directory is there whenever the share can be used. A server that never answered is not asked
    // again.
    if (error == ENOENT || error == EACCES || error == EPERM) {
        const std::optional<std::string> shareUrl =
            session.Text().UrlOf("smb://" + parts.server + "/" + parts.share + "/");
        if (!shareUrl || Stat(lease, *shareUrl, info) == 0) return false;
        error = lease.error();
    }
    if (const std::optional<ShareFault> fault = ConnectionFault(error, parts.server)) RaiseShare(*fault, parts, error);
    return false;
}

std::vector<ListedEntry> ListDirectory(const std::string& url) {
    Session& session = TheSession();
    const SmbLibrary& library = session.Library();
    const std::optional<std::string> libraryUrl = session.Text().UrlOf(url);
    if (!libraryUrl) Raise("Cannot list directory", url, ENOENT, FileFault::DirectoryGone);
    Lease lease(session);
    // The library asks the server for the whole listing here, and hands it over from memory after.
    SMBCFILE* dir = lease.Run([&](SMBCCTX* c) { return library.opendir(c)(c, libraryUrl->c_str()); },
                              [](SMBCFILE* d) { return d != nullptr; });
    if (!dir) {
        const int error = lease.error();
        Raise("Cannot list directory", url, error, lease.Failed(ListingFault(error)));
    }
    std::vector<ListedEntry> entries;
    std::unordered_map<std::string, std::size_t> sizes;
    const LibraryText& text = session.Text();
    SMBCCTX* context = lease.Context();
    while (const libsmb_file_info* info = library.readdirplus(context)(context, dir)) {
        const std::string_view name = info->name ? info->name : "";
        if (name.empty() || name == "." || name == "..") continue;
        EntryKind kind = EntryKind::File;
        if (info->attrs & 0x10) {  // FILE_ATTRIBUTE_DIRECTORY
            kind = EntryKind::Directory;
        } else if (info->attrs & 0x400) {  // FILE_ATTRIBUTE_REPARSE_POINT: a link, which only a look-up follows
            kind = EntryKind::Unsure;
        }
        const std::string_view shortName = info->short_name ? info->short_name : "";
        entries.push_back({text.NameOf(name), shortName.empty() ? std::string() : text.NameOf(shortName), kind});
        sizes[url + entries.back().name] = static_cast<std::size_t>(info->size);
    }
    library.closedir(context)(context, dir);
    session.NoteSizes(std::move(sizes));
    return entries;
}

void CloseConnections() {
    const std::lock_guard lock(SessionMutex());
    delete SessionSlot();
    SessionSlot() = nullptr;
}

}  // namespace vireziriv::platform::smb

#endif

namespace vireziriv::platform {

FileServerConnections::~FileServerConnections() {
#ifndef _WIN32
    smb::CloseConnections();
#endif
}

}  // namespace vireziriv::platform
