// Files and directories of a board on an SMB file server: the command's own session, and the reading
// processes beside it once they pay.
#include "platform/smb/SmbFiles.h"

#include "platform/FileServers.h"

#ifndef _WIN32

#include "platform/AppendRead.h"
#include "platform/Errors.h"
#include "platform/smb/ReadingProcesses.h"
#include "platform/smb/Session.h"

#include <netdb.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

namespace vireziriv::platform::smb {
namespace {

using Clock = std::chrono::steady_clock;

// What the listing says of a failure: the directory is not there (or no directory), the connection
// broke, it was held; an answer without an errno leaves nothing to wait for.
FileFault ListingFault(int error) {
    if (IsNotFound(error)) return FileFault::DirectoryGone;
    return error == EINVAL ? FileFault::Unreadable : FaultOf(error);
}

// Files read on the command's own connection before the connections that pay are worked out.
constexpr std::size_t kReadsBeforeDeciding = 2;

// Boards of fewer persons never pay for a reader: a file costs at least a round trip, a logon some
// ten, and readers pay only for four logons' worth of reading.
constexpr std::size_t kPersonsWorthReaders = 40;

std::optional<std::size_t> ConnectionsKnob() {
    const char* set = std::getenv(kConnectionsVariable);
    if (!set) return std::nullopt;
    std::size_t connections = 0;
    const std::string_view text(set);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), connections);
    if (error != std::errc() || end != text.data() + text.size() || connections == 0) return std::nullopt;
    return std::min(connections, kMostConnections);
}

// The connections of a run: the session's own, and the readers that have logged on. A read takes a
// free one, the session's first; the files read on the session tell what more would pay.
class Connections {
public:
    explicit Connections(Session& session) : session_(session) {}
    ~Connections() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        if (starter_.joinable()) starter_.join();
        idle_.clear();
        EndReadingProcesses();
    }
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // The board that was listed: its library URL and how many person files it holds. Where readers
    // may pay, the helper loads the library meanwhile.
    void NoteBoard(std::string libraryUrl, std::size_t persons) {
        const std::lock_guard lock(mutex_);
        board_ = std::move(libraryUrl);
        persons_ = persons;
        if (persons >= kPersonsWorthReaders && !loading_) {
            loading_ = true;
            LoadLibraryForReaders();
        }
    }

    // A free connection for one read, held until it goes.
    class Held {
    public:
        Held(Connections& owner, std::unique_ptr<Reader> reader)
            : owner_(owner), reader_(std::move(reader)), start_(Clock::now()) {}
        ~Held() { owner_.Release(std::move(reader_), Clock::now() - start_); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        Reader* reader() const { return reader_.get(); }  // null: the session's own

    private:
        Connections& owner_;
        std::unique_ptr<Reader> reader_;
        Clock::time_point start_;
    };

    Held Acquire() {
        std::unique_lock lock(mutex_);
        DecideOnce();
        changed_.wait(lock, [&] { return ownFree_ || !idle_.empty(); });
        if (ownFree_) {
            ownFree_ = false;
            return Held(*this, nullptr);
        }
        std::unique_ptr<Reader> reader = std::move(idle_.back());
        idle_.pop_back();
        return Held(*this, std::move(reader));
    }

private:
    // A broken reader's socket closes here: its process ends on it, or the helper ends it.
    void Release(std::unique_ptr<Reader> reader, Clock::duration took) {
        {
            const std::lock_guard lock(mutex_);
            if (!reader) {
                ownFree_ = true;
                ++reads_;
                readTime_ += took;
            } else if (!reader->Broken()) {
                idle_.push_back(std::move(reader));
            }
        }
        changed_.notify_one();
    }

    // Once a few files have been read, starts the readers that pay, all at once; they join as each
    // logs on. Under the lock.
    void DecideOnce() {
        if (decided_ || board_.empty() || reads_ < kReadsBeforeDeciding) return;
        decided_ = true;
        const std::size_t left = persons_ > reads_ ? persons_ - reads_ : 0;
        const std::optional<std::size_t> knob = ConnectionsKnob();
        const std::size_t connections =
            knob ? *knob
                 : ConnectionsThatPay({session_.LogonTime(), session_.LogonCpu(), readTime_ / static_cast<int>(reads_), left});
        if (connections <= 1) return;
        starter_ = std::thread([this, wanted = connections - 1, board = board_] { LogOnReaders(wanted, board); });
    }

    // On its own thread: the readers' logons, as each ends. One that cannot log on (the server takes
    // no more sessions, say) is left out; the run goes on with the connections it has.
    void LogOnReaders(std::size_t wanted, const std::string& board) {
        std::vector<std::unique_ptr<Reader>> pending = StartReaders(wanted, board, session_.Credentials());
        const auto deadline = Clock::now() + kLogonBound;
        while (!pending.empty() && Clock::now() < deadline) {
            {
                const std::lock_guard lock(mutex_);
                if (ending_) return;
            }
            std::vector<pollfd> sockets;
            for (const auto& reader : pending) sockets.push_back({reader->Socket(), POLLIN, 0});
            // A short wait, so that a run that ends meanwhile is not held up.
            if (poll(sockets.data(), sockets.size(), 50) <= 0) continue;
            for (std::size_t i = sockets.size(); i-- > 0;) {
                if (sockets[i].revents == 0) continue;
                std::unique_ptr<Reader> reader = std::move(pending[i]);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                if (reader->LogonAnswer()) continue;
                {
                    const std::lock_guard lock(mutex_);
                    idle_.push_back(std::move(reader));
                }
                changed_.notify_one();
            }
        }
    }

    Session& session_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ownFree_ = true;
    std::vector<std::unique_ptr<Reader>> idle_;
    std::string board_;
    std::size_t persons_ = 0;
    std::size_t reads_ = 0;
    Clock::duration readTime_{};
    bool decided_ = false;
    bool loading_ = false;
    bool ending_ = false;
    std::thread starter_;
};

// The process's session and connections, from the first call until CloseConnections: never freed at
// exit, when the library may have gone before them.
struct Run {
    std::unique_ptr<Session> session;
    std::unique_ptr<Connections> connections;
};

std::mutex& RunMutex() {
    static std::mutex mutex;
    return mutex;
}

Run*& RunSlot() {
    static Run* run = nullptr;
    return run;
}

Run& TheRun() {
    const std::lock_guard lock(RunMutex());
    if (!RunSlot()) {
        // Before the library is loaded and the credentials are read, while the command is one thread;
        // none where the run is kept to its own connection.
        if (ConnectionsKnob() != std::optional<std::size_t>(1)) PrepareReadingProcesses();
        std::unique_ptr<const SmbCredentials> credentials;
        if (const std::string file = SmbCredentialsFile(); !file.empty()) {
            credentials = std::make_unique<SmbCredentials>(ReadSmbCredentials(file));
        }
        auto run = std::make_unique<Run>();
        run->session = std::make_unique<Session>(std::move(credentials));
        run->connections = std::make_unique<Connections>(*run->session);
        RunSlot() = run.release();
    }
    return *RunSlot();
}

Session& TheSession() { return *TheRun().session; }

constexpr std::string_view DoingOf(Step step) {
    switch (step) {
        case Step::Open: return "Cannot open file";
        case Step::Read: return "Cannot read file";
        case Step::LookUp: return "Cannot look up file";
        case Step::Logon: break;
    }
    return "Cannot connect for file";
}

[[noreturn]] void Raise(std::string_view doing, const std::string& url, int error, FileFault fault) {
    throw EFileError(std::string(doing) + " \"" + url + "\". " + std::strerror(error), fault);
}

[[noreturn]] void Raise(const SessionFailure& failure, const std::string& url) {
    Raise(DoingOf(failure.step), url, failure.error, failure.fault);
}

bool EndsWithVlt(std::string_view name) {
    constexpr std::string_view kExtension = ".vlt";
    if (name.size() < kExtension.size()) return false;
    const std::string_view end = name.substr(name.size() - kExtension.size());
    return std::equal(end.begin(), end.end(), kExtension.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

std::size_t ConnectionsThatPay(const Measured& measured) {
    using std::chrono::milliseconds;
    const auto work = measured.perFile * static_cast<Clock::rep>(measured.filesLeft);
    if (work < 4 * std::max<Clock::duration>(measured.logon, milliseconds(1))) return 1;
    const auto cost = 2 * std::max<std::chrono::nanoseconds>(measured.logonCpu, milliseconds(1));
    std::size_t connections = 1;
    // The k-th connection takes work / k of it; the k - 1 before took work / (k - 1).
    while (connections < kMostConnections) {
        const auto k = static_cast<Clock::rep>(connections + 1);
        if (work / (k * (k - 1)) < cost) break;
        ++connections;
    }
    return connections;
}

void ReadWholeFile(const std::string& url, std::string& bytes) {
    Run& run = TheRun();
    const std::optional<std::string> libraryUrl = run.session->UrlOf(url);
    if (!libraryUrl) Raise("Cannot open file", url, EINVAL, FileFault::Unreadable);
    const std::optional<std::size_t> listed = run.session->ListedSize(url);
    const Connections::Held held = run.connections->Acquire();
    try {
        if (Reader* reader = held.reader()) return reader->Read(*libraryUrl, listed, bytes);
        ReadFile(*run.session, *libraryUrl, listed, [&](std::size_t size, const ReadSome& readSome) {
            // A save since the listing may have changed the size: that is still one version, whole.
            AppendRead(bytes, size, readSome);
        });
    } catch (const SessionFailure& failure) {
        Raise(failure, url);
    }
}

bool FileExists(const std::string& url) {
    Run& run = TheRun();
    // A name that has no form on the server names nothing there.
    const std::optional<std::string> libraryUrl = run.session->UrlOf(url);
    if (!libraryUrl) return false;
    const Connections::Held held = run.connections->Acquire();
    try {
        if (Reader* reader = held.reader()) return reader->LookUp(*libraryUrl);
        return LookUp(*run.session, *libraryUrl);
    } catch (const SessionFailure& failure) {
        Raise(failure, url);
    }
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
    const std::optional<std::string> libraryUrl = session.UrlOf(url);
    if (!libraryUrl) return false;
    Lease lease(session);
    struct stat info {};
    if (lease.Stat(*libraryUrl, info) == 0) return S_ISDIR(info.st_mode);
    int error = lease.error();
    // Whether the server, the share or the logon failed, or the directory alone: the share's own
    // directory is there whenever the share can be used. A server that never answered is not asked
    // again.
    if (error == ENOENT || error == EACCES || error == EPERM) {
        const std::optional<std::string> shareUrl = session.UrlOf("smb://" + parts.server + "/" + parts.share + "/");
        if (!shareUrl || lease.Stat(*shareUrl, info) == 0) return false;
        error = lease.error();
    }
    if (const std::optional<ShareFault> fault = ConnectionFault(error, parts.server)) RaiseShare(*fault, parts, error);
    return false;
}

std::vector<ListedEntry> ListDirectory(const std::string& url) {
    Run& run = TheRun();
    Session& session = *run.session;
    const SmbLibrary& library = session.Library();
    const std::optional<std::string> libraryUrl = session.UrlOf(url);
    if (!libraryUrl) Raise("Cannot list directory", url, ENOENT, FileFault::DirectoryGone);
    std::vector<ListedEntry> entries;
    std::unordered_map<std::string, std::size_t> sizes;
    std::size_t persons = 0;
    {
        Lease lease(session);
        // The library asks the server for the whole listing here, and hands it over from memory after.
        SMBCFILE* dir = lease.Run([&](SMBCCTX* c) { return library.opendir(c)(c, libraryUrl->c_str()); },
                                  [](SMBCFILE* d) { return d != nullptr; });
        if (!dir) {
            const int error = lease.error();
            Raise("Cannot list directory", url, error, lease.Failed(ListingFault(error)));
        }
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
            entries.push_back({session.NameOf(name), shortName.empty() ? std::string() : session.NameOf(shortName), kind});
            sizes[url + entries.back().name] = static_cast<std::size_t>(info->size);
            if (kind != EntryKind::Directory && EndsWithVlt(name)) ++persons;
        }
        library.closedir(context)(context, dir);
    }
    session.NoteSizes(std::move(sizes));
    run.connections->NoteBoard(*libraryUrl, persons);
    return entries;
}

void CloseConnections() {
    const std::lock_guard lock(RunMutex());
    if (Run* run = RunSlot()) {
        run->connections.reset();
        run->session.reset();
        delete run;
    }
    RunSlot() = nullptr;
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
