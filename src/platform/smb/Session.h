// One process's connection to an SMB file server through Samba's client library: the command's own,
// and each reading process's (ReadingProcesses.h). The library corrupts its own memory when two
// threads are in it at once, even on two contexts, so a process makes one call at a time: a Lease.
#pragma once

#ifndef _WIN32

#include "platform/Errors.h"
#include "platform/smb/SmbCredentials.h"
#include "platform/smb/SmbLibrary.h"
#include "platform/smb/SmbPath.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vireziriv::platform::smb {

// How long a request may wait for the server's answer before the connection counts as dropped. The
// library's own limit on setting up a connection is 20 s.
inline constexpr std::chrono::milliseconds kRequestTimeout{10000};

// What failed on a session, in terms any process can hand over: the step, the library's errno and
// what it means for trying again. The command's side turns it into EFileError with its own path.
enum class Step : unsigned char { Open, Read, LookUp, Logon };
struct SessionFailure {
    Step step;
    int error;
    FileFault fault;
};

// FileFault of the library's errno on a connection that is up.
FileFault FaultOf(int error);
bool IsNotFound(int error);

class Session;

// The session's connection, held by one caller for the calls of one task: the library is never in
// two calls at once.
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

    int Stat(const std::string& libraryUrl, struct stat& info);

private:
    Session& session_;
    std::unique_lock<std::mutex> alone_;
    bool connecting_ = false;
    int error_ = 0;
};

// The library set up as every context of the command needs it, and one connection.
class Session {
public:
    // A guest logon where `credentials` is null.
    explicit Session(std::unique_ptr<const SmbCredentials> credentials);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const SmbLibrary& Library() const { return library_; }
    // LibraryText's, for any thread.
    std::optional<std::string> UrlOf(std::string_view path) const;
    std::string NameOf(std::string_view libraryName) const;
    const SmbCredentials* Credentials() const { return credentials_.get(); }

    // How long making the connection took, the first time, and the processor time the process had
    // spent once it was made (the library's loading, the session's set-up, the logon): about what a
    // reading process costs. Zero until then.
    std::chrono::steady_clock::duration LogonTime() const { return logonTime_.load(); }
    std::chrono::nanoseconds LogonCpu() const { return logonCpu_.load(); }

    // The sizes the last listing gave, by the command's URL of each file: a file is read into room of
    // its size without asking the server again.
    void NoteSizes(std::unordered_map<std::string, std::size_t> sizes);
    std::optional<std::size_t> ListedSize(const std::string& url) const;

private:
    friend class Lease;

    // A connection idle this long may have been dropped by the server meanwhile, and the library then
    // connects again within the next call: half the time after which it checks a connection.
    static constexpr auto kIdleLimit = kRequestTimeout / 2;

    SMBCCTX* NewContext();
    void DropConnection();

    const SmbLibrary& library_;
    std::unique_ptr<const SmbCredentials> credentials_;
    SMBCCTX* keeper_ = nullptr;
    std::unique_ptr<LibraryText> text_;
    mutable std::mutex askedMutex_;  // for what any thread asks: the converters and the sizes
    std::unordered_map<std::string, std::size_t> sizes_;
    std::mutex mutex_;  // the connection's: held by a lease
    SMBCCTX* context_ = nullptr;
    bool connected_ = false;  // a call succeeded since the context was made or last broke
    std::chrono::steady_clock::time_point lastUse_{};
    std::atomic<std::chrono::steady_clock::duration> logonTime_{};
    std::atomic<std::chrono::nanoseconds> logonCpu_{};
};

// The processor time of the process so far.
std::chrono::nanoseconds ProcessCpu();

template <class Call, class Ok>
auto Lease::Run(Call call, Ok ok) {
    const auto start = std::chrono::steady_clock::now();
    connecting_ = !session_.connected_ || start - session_.lastUse_ > Session::kIdleLimit;
    SMBCCTX* context = Context();
    errno = 0;
    auto result = call(context);
    error_ = errno;
    if (ok(result)) {
        if (!session_.connected_ && session_.logonTime_.load() == std::chrono::steady_clock::duration{}) {
            session_.logonTime_ = std::chrono::steady_clock::now() - start;
            session_.logonCpu_ = ProcessCpu();
        }
        session_.connected_ = true;
        session_.lastUse_ = std::chrono::steady_clock::now();
    } else if (error_ == 0) {
        error_ = EIO;  // a failure that left no errno
    }
    return result;
}

// Reads at most `room` bytes to `to`, 0 at the end; raises SessionFailure.
using ReadSome = std::function<std::size_t(char* to, std::size_t room)>;

// Opens the file at `libraryUrl` as the Windows build opens it, denying writers (and deletes), so that
// a client's save in progress makes it busy rather than half read, and calls take(size, readSome)
// with the size it has (`listed`, or what the server tells) and a way to read it: one read is one
// saved version, whatever its size. Not found is believed at once: Gone, or DirectoryGone when the
// directory is not there either. Raises SessionFailure.
void ReadFile(Session& session, const std::string& libraryUrl, std::optional<std::size_t> listed,
              const std::function<void(std::size_t size, const ReadSome& readSome)>& take);

// Whether a file stands at `libraryUrl`: only "not found" means no file; raises SessionFailure.
bool LookUp(Session& session, const std::string& libraryUrl);

// Makes the session's connection by looking the directory `libraryUrl` up; raises SessionFailure.
void LogOn(Session& session, const std::string& libraryUrl);

}  // namespace vireziriv::platform::smb

#endif
