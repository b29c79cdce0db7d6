// The helper and its reading processes, and the command's end of their sockets.
#include "platform/smb/ReadingProcesses.h"

#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>

namespace vireziriv::platform::smb {
namespace {

using Clock = std::chrono::steady_clock;

// Every message is a kind, the length of what follows and that.
enum class Kind : std::uint8_t {
    Start = 1,  // command to helper: readers wanted, the directory to log on to, the credentials
    Load,       // command to helper: the library, now, as readers may soon be wanted
    Started,    // helper to command: one reader's socket (none where it could not start)
    Read,       // command to reader: the size listed (or kUnknownSize) and the file's URL
    LookUp,     // command to reader: the URL
    Ready,      // reader: logged on
    Failed,     // reader: the step, errno and fault of a failure
    Piece,      // reader: bytes of the file, in order
    End,        // reader: the file's end
    Yes,        // reader: the file is there
    No,
};
constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};
// A reader's piece of a file: small beside a person file's bound, large enough that a big file
// takes few requests.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kHeader = 5;

// A message being built or taken apart.
class Message {
public:
    Message() = default;
    explicit Message(std::string bytes) : bytes_(std::move(bytes)) {}
    ~Message() { explicit_bzero(bytes_.data(), bytes_.size()); }  // it may hold a password
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    Message& Put(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bytes_.push_back(static_cast<char>(value >> (8 * i)));
        return *this;
    }
    Message& PutText(std::string_view text) {
        Put(text.size(), 4);
        bytes_.append(text);
        return *this;
    }
    // Raise std::exception for a message too short.
    std::uint64_t Take(int bytes) {
        if (bytes_.size() - at_ < static_cast<std::size_t>(bytes)) throw std::exception();
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_++])} << (8 * i);
        return value;
    }
    std::string TakeText() {
        const std::size_t size = Take(4);
        if (bytes_.size() - at_ < size) throw std::exception();
        std::string text = bytes_.substr(at_, size);
        at_ += size;
        return text;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

bool WriteAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

bool Send(int socket, Kind kind, std::string_view payload = {}) {
    Message header;
    header.Put(static_cast<std::uint8_t>(kind), 1).Put(payload.size(), 4);
    return WriteAll(socket, header.Bytes()) && WriteAll(socket, payload);
}

// Reads `size` bytes to `to`, waiting no later than `deadline` (none: as long as it takes); false at
// the end of the stream, a failure or the deadline.
bool ReadAll(int socket, char* to, std::size_t size, std::optional<Clock::time_point> deadline) {
    while (size > 0) {
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            pollfd wanted{socket, POLLIN, 0};
            const int ready = poll(&wanted, 1, static_cast<int>(std::max<long long>(left, 0)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
        }
        const ssize_t got = recv(socket, to, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

struct Header {
    Kind kind;
    std::size_t size;
};

std::optional<Header> ReadHeader(int socket, std::optional<Clock::time_point> deadline) {
    char bytes[kHeader];
    if (!ReadAll(socket, bytes, kHeader, deadline)) return std::nullopt;
    Message header(std::string(bytes, kHeader));
    const auto kind = static_cast<Kind>(header.Take(1));
    return Header{kind, static_cast<std::size_t>(header.Take(4))};
}

std::optional<Message> ReadMessage(int socket, std::optional<Clock::time_point> deadline, Kind& kind) {
    const std::optional<Header> header = ReadHeader(socket, deadline);
    if (!header || header->size > (std::size_t{1} << 16)) return std::nullopt;  // no request is larger
    std::string payload(header->size, '\0');
    if (!ReadAll(socket, payload.data(), payload.size(), deadline)) return std::nullopt;
    kind = header->kind;
    return std::optional<Message>(std::in_place, std::move(payload));
}

std::string FailureOf(const SessionFailure& failure) {
    Message message;
    message.Put(static_cast<std::uint8_t>(failure.step), 1)
        .Put(static_cast<std::uint32_t>(failure.error), 4)
        .Put(static_cast<std::uint8_t>(failure.fault), 1);
    return message.Bytes();
}

// ---- A reading process ----

// Streams the file in pieces as ReadFile hands it over: the same rule as AppendRead, one byte more
// asked for than the size so that a short read ends it, but no more than a piece in memory.
void StreamFile(int socket, std::size_t size, const ReadSome& readSome) {
    std::string piece(std::min(size + 1, kPiece), '\0');
    std::size_t done = 0;
    std::size_t room = size + 1;  // where AppendRead's buffer would end
    for (;;) {
        if (done == room) room += 4096;
        const std::size_t asked = std::min(room - done, kPiece);
        if (piece.size() < asked) piece.resize(asked);
        const std::size_t got = readSome(piece.data(), asked);
        if (got == 0) break;
        // The command gone: nothing more to read for it.
        if (!Send(socket, Kind::Piece, std::string_view(piece.data(), got))) throw std::exception();
        done += got;
        if (done >= size && done < room) break;
    }
}

void ServeReads(int socket, Session& session) {
    for (;;) {
        Kind kind{};
        std::optional<Message> request = ReadMessage(socket, std::nullopt, kind);
        if (!request) return;  // the command closed its end
        try {
            if (kind == Kind::Read) {
                const std::uint64_t size = request->Take(8);
                const std::string url = request->TakeText();
                const std::optional<std::size_t> listed =
                    size == kUnknownSize ? std::nullopt : std::optional(static_cast<std::size_t>(size));
                ReadFile(session, url, listed,
                         [&](std::size_t known, const ReadSome& readSome) { StreamFile(socket, known, readSome); });
                if (!Send(socket, Kind::End)) return;
            } else if (kind == Kind::LookUp) {
                if (!Send(socket, LookUp(session, request->TakeText()) ? Kind::Yes : Kind::No)) return;
            } else {
                return;
            }
        } catch (const SessionFailure& failure) {
            if (!Send(socket, Kind::Failed, FailureOf(failure))) return;
        }
    }
}

void ReaderMain(int socket, const std::string& libraryUrl, std::unique_ptr<const SmbCredentials> credentials) {
    try {
        Session session(std::move(credentials));
        try {
            LogOn(session, libraryUrl);
        } catch (const SessionFailure& failure) {
            Send(socket, Kind::Failed, FailureOf(failure));
            return;
        }
        if (!Send(socket, Kind::Ready)) return;
        ServeReads(socket, session);
    } catch (const std::exception&) {
        // A library that cannot be set up, a command gone: the command sees the socket close.
    }
}

// ---- The helper ----

// Closes every descriptor but `keep` and points 0, 1 and 2 at /dev/null: nothing of the library's
// reaches the command's streams, and no file of the command's is held open.
void KeepOnly(int keep) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int standard = 0; standard <= 2; ++standard) {
        if (null >= 0 && null != standard) dup2(null, standard);
    }
    std::vector<int> open;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != keep && fd != dirfd(fds) && entry->d_name[0] != '.') open.push_back(fd);
        }
        closedir(fds);
    }
    for (const int fd : open) close(fd);
}

// Dies with the process that forked it (the thread, which for the helper and its readers is the
// only one), however that ends.
bool DieWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

void NoteChild(int) {}

// Starts one reader: its socket goes to the command, which alone holds it after.
void StartOne(int control, const std::string& libraryUrl, SmbCredentials* credentials,
              std::vector<pid_t>& readers) {
    int pair[2] = {-1, -1};
    pid_t child = -1;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        const pid_t helper = getpid();
        child = fork();
        if (child == 0) {
            close(control);
            close(pair[0]);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGCHLD, SIG_DFL);
            if (!DieWithParent(helper)) _exit(0);
            // The reader's own copy, and none left of the helper's.
            std::unique_ptr<SmbCredentials> own;
            if (credentials) {
                own = std::make_unique<SmbCredentials>();
                own->username = credentials->username;
                own->password = credentials->password;
                own->domain = credentials->domain;
                explicit_bzero(credentials->password.data(), credentials->password.size());
            }
            ReaderMain(pair[1], libraryUrl, std::move(own));
            _exit(0);
        }
        close(pair[1]);
    }
    Message header;
    header.Put(static_cast<std::uint8_t>(Kind::Started), 1).Put(0, 4);
    const std::string& bytes = header.Bytes();
    iovec part{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
    if (child > 0) {
        readers.push_back(child);
        message.msg_control = room;
        message.msg_controllen = sizeof room;
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &pair[0], sizeof(int));
    }
    while (sendmsg(control, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    if (pair[0] >= 0) close(pair[0]);
}

[[noreturn]] void HelperMain(int control) {
    // Readers that end are reaped at once: SIGCHLD, blocked but while the helper waits, wakes it.
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, nullptr);
    struct sigaction noted {};
    noted.sa_handler = NoteChild;
    sigaction(SIGCHLD, &noted, nullptr);
    signal(SIGINT, SIG_DFL);
    sigset_t waiting;
    sigemptyset(&waiting);

    std::vector<pid_t> readers;
    auto reap = [&] {
        for (pid_t ended; (ended = waitpid(-1, nullptr, WNOHANG)) > 0;) {
            std::erase(readers, ended);
        }
    };
    for (;;) {
        reap();
        pollfd wanted{control, POLLIN, 0};
        if (ppoll(&wanted, 1, nullptr, &waiting) < 0) continue;
        Kind kind{};
        std::optional<Message> request = ReadMessage(control, std::nullopt, kind);
        if (request && kind == Kind::Load) {
            try {
                LoadSmbLibrary();
            } catch (const std::exception&) {
            }
            continue;
        }
        if (!request || kind != Kind::Start) break;
        try {
            const std::size_t count = request->Take(4);
            const std::string libraryUrl = request->TakeText();
            std::unique_ptr<SmbCredentials> credentials;
            if (request->Take(1) != 0) {
                credentials = std::make_unique<SmbCredentials>();
                credentials->username = request->TakeText();
                credentials->password = request->TakeText();
                credentials->domain = request->TakeText();
            }
            request.reset();  // wiped before any reader is forked with a copy of it
            // Loaded once, here, so that each reader has it from the fork.
            bool loaded = true;
            try {
                LoadSmbLibrary();
            } catch (const std::exception&) {
                loaded = false;
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (loaded) {
                    StartOne(control, libraryUrl, credentials.get(), readers);
                } else {
                    Send(control, Kind::Started);
                }
            }
        } catch (const std::exception&) {
            break;
        }
    }
    for (const pid_t reader : readers) kill(reader, SIGKILL);
    for (const pid_t reader : readers) waitpid(reader, nullptr, 0);
    _exit(0);
}

struct Helper {
    pid_t pid = -1;
    int control = -1;
};

Helper& TheHelper() {
    static Helper helper;
    return helper;
}

bool OneThread() {
    std::size_t threads = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.') ++threads;
        }
        closedir(tasks);
    }
    return threads == 1;
}

}  // namespace

void PrepareReadingProcesses() {
    static bool tried = false;
    if (tried) return;
    tried = true;
    // A fork while another thread holds a lock would leave that lock held in the child.
    if (!OneThread()) return;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    const pid_t command = getpid();
    const pid_t helper = fork();
    if (helper == 0) {
        close(pair[0]);
        if (!DieWithParent(command)) _exit(0);
        KeepOnly(pair[1]);
        HelperMain(pair[1]);
    }
    close(pair[1]);
    if (helper < 0) {
        close(pair[0]);
        return;
    }
    TheHelper() = {helper, pair[0]};
}

void LoadLibraryForReaders() {
    const Helper& helper = TheHelper();
    if (helper.control >= 0) Send(helper.control, Kind::Load);
}

std::vector<std::unique_ptr<Reader>> StartReaders(std::size_t count, const std::string& libraryUrl,
                                                  const SmbCredentials* credentials) {
    std::vector<std::unique_ptr<Reader>> readers;
    const Helper& helper = TheHelper();
    if (helper.control < 0 || count == 0) return readers;
    Message request;
    request.Put(count, 4).PutText(libraryUrl).Put(credentials ? 1 : 0, 1);
    if (credentials) request.PutText(credentials->username).PutText(credentials->password).PutText(credentials->domain);
    if (!Send(helper.control, Kind::Start, request.Bytes())) return readers;
    const auto deadline = Clock::now() + kAnswerBound;
    for (std::size_t i = 0; i < count; ++i) {
        char header[kHeader];
        iovec part{header, kHeader};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
        message.msg_control = room;
        message.msg_controllen = sizeof room;
        pollfd wanted{helper.control, POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (poll(&wanted, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
        if (recvmsg(helper.control, &message, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(kHeader)) break;
        const cmsghdr* rights = CMSG_FIRSTHDR(&message);
        if (rights && rights->cmsg_level == SOL_SOCKET && rights->cmsg_type == SCM_RIGHTS) {
            int socket = -1;
            std::memcpy(&socket, CMSG_DATA(rights), sizeof(int));
            readers.push_back(std::make_unique<Reader>(socket));
        }
    }
    return readers;
}

void EndReadingProcesses() {
    Helper& helper = TheHelper();
    if (helper.control < 0) return;
    close(helper.control);  // the helper kills and reaps its readers, and ends
    while (waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    helper = {};
}

Reader::Reader(int socket) : socket_(socket) {}

Reader::~Reader() { close(socket_); }

std::optional<SessionFailure> Reader::LogonAnswer() {
    const SessionFailure dropped{Step::Logon, EPIPE, FileFault::Dropped};
    Kind kind{};
    std::optional<Message> answer = ReadMessage(socket_, Clock::now() + kAnswerBound, kind);
    if (answer && kind == Kind::Ready) return std::nullopt;
    broken_ = true;
    if (!answer || kind != Kind::Failed) return dropped;
    try {
        const auto step = static_cast<Step>(answer->Take(1));
        const int error = static_cast<int>(answer->Take(4));
        return SessionFailure{step, error, static_cast<FileFault>(answer->Take(1))};
    } catch (const std::exception&) {
        return dropped;
    }
}

namespace {

// A reader's failure as it answered it, or as a dropped connection for anything else.
SessionFailure FailureFrom(int socket, const Header& header, Step step, Clock::time_point deadline, bool& broken) {
    std::string payload(std::min<std::size_t>(header.size, 64), '\0');
    if (header.kind == Kind::Failed && header.size == payload.size() &&
        ReadAll(socket, payload.data(), payload.size(), deadline)) {
        try {
            Message answer(std::move(payload));
            const auto answered = static_cast<Step>(answer.Take(1));
            const int error = static_cast<int>(answer.Take(4));
            return SessionFailure{answered, error, static_cast<FileFault>(answer.Take(1))};
        } catch (const std::exception&) {
        }
    }
    broken = true;
    return SessionFailure{step, EPIPE, FileFault::Dropped};
}

}  // namespace

void Reader::Read(const std::string& libraryUrl, std::optional<std::size_t> listed, std::string& bytes) {
    const SessionFailure dropped{Step::Read, EPIPE, FileFault::Dropped};
    Message request;
    request.Put(listed ? static_cast<std::uint64_t>(*listed) : kUnknownSize, 8).PutText(libraryUrl);
    if (broken_ || !Send(socket_, Kind::Read, request.Bytes())) {
        broken_ = true;
        throw dropped;
    }
    const std::size_t start = bytes.size();
    if (listed) bytes.reserve(start + *listed + 1);
    for (;;) {
        const auto deadline = Clock::now() + kAnswerBound;
        const std::optional<Header> header = ReadHeader(socket_, deadline);
        if (header && header->kind == Kind::Piece && header->size > 0 && header->size <= kPiece) {
            const std::size_t at = bytes.size();
            bytes.resize(at + header->size);
            if (ReadAll(socket_, bytes.data() + at, header->size, deadline)) continue;
        } else if (header && header->kind == Kind::End && header->size == 0) {
            return;
        }
        bytes.resize(start);
        if (!header) {
            broken_ = true;
            throw dropped;
        }
        throw FailureFrom(socket_, *header, Step::Read, deadline, broken_);
    }
}

bool Reader::LookUp(const std::string& libraryUrl) {
    Message request;
    request.PutText(libraryUrl);
    if (broken_ || !Send(socket_, Kind::LookUp, request.Bytes())) {
        broken_ = true;
        throw SessionFailure{Step::LookUp, EPIPE, FileFault::Dropped};
    }
    const auto deadline = Clock::now() + kAnswerBound;
    const std::optional<Header> header = ReadHeader(socket_, deadline);
    if (header && header->size == 0 && (header->kind == Kind::Yes || header->kind == Kind::No)) {
        return header->kind == Kind::Yes;
    }
    if (!header) {
        broken_ = true;
        throw SessionFailure{Step::LookUp, EPIPE, FileFault::Dropped};
    }
    throw FailureFrom(socket_, *header, Step::LookUp, deadline, broken_);
}

}  // namespace vireziriv::platform::smb

#endif
