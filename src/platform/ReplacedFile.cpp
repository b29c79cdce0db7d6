// A file written beside its place and put there in one step, on Windows and POSIX.
#include "platform/ReplacedFile.h"

#include "platform/Cp932.h"
#include "platform/smb/SmbPath.h"

#include <random>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#endif

namespace vireziriv::platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// What tells this run's file from any other's, a crashed run's included: the process and a number no
// run repeats.
std::string RunMark() {
    std::random_device random;
    const unsigned long long number = (static_cast<unsigned long long>(random()) << 32) ^ random();
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    char mark[64];
    std::snprintf(mark, sizeof mark, "%lu.%016llx", process, number);
    return mark;
}

// The folder part of `path` (without its last separator) and the name. On Windows code page 932
// characters are stepped over, since a trail byte may be a backslash's; on POSIX the system splits
// paths at every "/" byte, which no trail byte is.
#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";

std::size_t LastSeparator(const std::string& path) { return cp932::FindLastOf(path, kSeparators); }

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && cp932::LastCharStart(path) == path.size() - 1 &&
           kSeparators.find(path.back()) != std::string_view::npos;
}
#else
constexpr std::string_view kSeparators = "/";

std::size_t LastSeparator(const std::string& path) { return path.rfind('/'); }

bool EndsWithSeparator(const std::string& path) { return !path.empty() && path.back() == '/'; }
#endif

std::string FolderOf(const std::string& path) {
    const std::size_t p = LastSeparator(path);
    if (p == std::string::npos) return ".";
    return p == 0 ? path.substr(0, 1) : path.substr(0, p);
}

std::string NameOf(const std::string& path) {
    const std::size_t p = LastSeparator(path);
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The run's file beside `target`: hidden, and named after it as far as a name's 255 bytes leave room
// for the run's mark (a whole character's bytes at most).
std::string TemporaryBeside(const std::string& target) {
    constexpr std::size_t kMostOfTheName = 200;
    const std::string name = NameOf(target);
    std::size_t kept = 0;
    while (kept < name.size() && kept + cp932::CharLength(name, kept) <= kMostOfTheName) {
        kept += cp932::CharLength(name, kept);
    }
    return FolderOf(target) + std::string(1, kSeparators.front()) + "." + name.substr(0, kept) + "." + RunMark() +
           ".tmp";
}

#ifdef _WIN32

constexpr std::chrono::milliseconds kHeldPause{100};

std::string Cause(DWORD error) { return "(error " + std::to_string(error) + ")"; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Another program has the file open in a way that keeps it from being replaced.
bool IsHeld(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

#else

std::string Cause(int error) { return std::string(": ") + std::strerror(error); }

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The file that a chain of symbolic links at `path` leads to, which need not exist yet (a shell's ">"
// creates it); `path` itself where none stands there.
std::string FinalTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        char link[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return path;
        const std::string to(link, static_cast<std::size_t>(n));
        path = to.front() == '/' ? to : FolderOf(path) + "/" + to;
    }
    return path;
}

#endif

}  // namespace

#ifdef _WIN32

void CheckReplaceablePath(const std::string& path) {
    if (EndsWithSeparator(path) || IsFolder(path)) throw EReplacedFileError(ReplacedFileFault::IsDirectory);
    if (!IsFolder(FolderOf(path))) throw EReplacedFileError(ReplacedFileFault::NoFolder);
}

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path)), target_(path_) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary_ = TemporaryBeside(target_);
        // Hidden while it is the run's own; FILE_FLAG_WRITE_THROUGH is left to the flush at the end.
        const HANDLE handle = CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = handle;
            return;
        }
        if (const DWORD error = GetLastError(); error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            temporary_.clear();
            Fail("create", Cause(error));
        }
    }
    temporary_.clear();
    Fail("create", Cause(ERROR_FILE_EXISTS));
}

ReplacedFile::~ReplacedFile() {
    if (handle_) CloseHandle(handle_);
    if (!committed_ && !temporary_.empty()) DeleteFileA(temporary_.c_str());
}

void ReplacedFile::Send() {
    std::string_view bytes = buffer_;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(handle_, bytes.data(), want, &written, nullptr) || written == 0) {
            Fail("write to", Cause(GetLastError()));
        }
        bytes.remove_prefix(written);
    }
    buffer_.clear();
}

void ReplacedFile::Commit(std::chrono::milliseconds patience) {
    Send();
    if (!FlushFileBuffers(handle_)) Fail("write to", Cause(GetLastError()));
    const HANDLE handle = handle_;
    handle_ = nullptr;
    if (!CloseHandle(handle)) Fail("write to", Cause(GetLastError()));
    // The file in place is an ordinary one, as the one it replaces.
    SetFileAttributesA(temporary_.c_str(), FILE_ATTRIBUTE_NORMAL);
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (!IsHeld(error)) Fail("replace", Cause(error));
        if (std::chrono::steady_clock::now() >= giveUp) {
            throw EReplacedFileHeld("Cannot replace \"" + path_ + "\": another program holds it");
        }
        std::this_thread::sleep_for(kHeldPause);
    }
    committed_ = true;
}

#else

void CheckReplaceablePath(const std::string& path) {
    // Only the board is read from a server: a file written there is for a mount.
    if (IsSmbUrl(path) || SmbUrlOfNetworkPath(path) != path) throw EReplacedFileError(ReplacedFileFault::SmbUrl);
    const std::string target = FinalTarget(path);
    if (EndsWithSeparator(target) || IsFolder(target)) throw EReplacedFileError(ReplacedFileFault::IsDirectory);
    if (!IsFolder(FolderOf(target))) throw EReplacedFileError(ReplacedFileFault::NoFolder);
    // /dev/null or a terminal would be replaced by a file of the listing, not written to; stat follows
    // links that name no path (/dev/stdout to a pipe) as far as the system does.
    for (const std::string& at : {path, target}) {
        struct stat info {};
        if (stat(at.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw EReplacedFileError(ReplacedFileFault::NotAFile);
    }
}

ReplacedFile::ReplacedFile(std::string path) : path_(std::move(path)), target_(FinalTarget(path_)) {
    struct stat replaced {};
    const bool replaces = stat(target_.c_str(), &replaced) == 0;
    // A file the user may not write is not replaced either, as a shell's ">" would not write it,
    // though the folder would let a rename take it away.
    if (replaces && access(target_.c_str(), W_OK) != 0) Fail("write to", Cause(errno));
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        temporary_ = TemporaryBeside(target_);
        // A new file is made as a shell's ">" makes it: 0666 less the umask.
        fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, replaces ? 0600 : 0666);
        if (fd_ < 0 && errno != EEXIST) {
            const int error = errno;
            temporary_.clear();
            Fail("create", Cause(error));
        }
    }
    if (fd_ < 0) {
        temporary_.clear();
        Fail("create", Cause(EEXIST));
    }
    if (replaces) {
        // The group first: a change of group may clear the set-group-ID bit that the mode then sets.
        // A group the user is not in cannot be set: the file keeps the user's, as a new one would.
        const int grouped = fchown(fd_, static_cast<uid_t>(-1), replaced.st_gid);
        static_cast<void>(grouped);
        if (fchmod(fd_, replaced.st_mode & 07777) != 0) Fail("create", Cause(errno));
    }
}

ReplacedFile::~ReplacedFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void ReplacedFile::Send() {
    std::string_view bytes = buffer_;
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("write to", Cause(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
}

void ReplacedFile::Commit(std::chrono::milliseconds) {
    // A reader never keeps a rename from happening on POSIX: there is nothing to wait for.
    Send();
    if (fsync(fd_) != 0) Fail("write to", Cause(errno));
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail("write to", Cause(errno));
    if (rename(temporary_.c_str(), target_.c_str()) != 0) Fail("replace", Cause(errno));
    committed_ = true;
    // The rename itself lasts once the folder is on the disk; a file system that cannot sync a
    // folder has nothing more to do.
    const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) Fail("write to", Cause(errno));
    const int synced = fsync(folder) == 0 ? 0 : errno;
    close(folder);
    if (synced != 0 && synced != EINVAL && synced != ENOTSUP) Fail("write to", Cause(synced));
}

#endif

void ReplacedFile::Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) Send();
}

void ReplacedFile::Flush() { Send(); }

void ReplacedFile::Fail(std::string_view doing, const std::string& cause) const {
    throw EOutputError("Cannot " + std::string(doing) + " \"" + path_ + "\"" + (cause.starts_with(":") ? "" : " ") +
                       cause);
}

}  // namespace vireziriv::platform
