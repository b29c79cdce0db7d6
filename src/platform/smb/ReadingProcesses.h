// The connections to an SMB server beyond the command's own, each in a reading process of its own:
// Samba's client library is not safe across threads, but each process has its own copy of it.
//
// A helper, forked while the command is still one thread and has not loaded the library, loads it
// when the first readers are wanted and forks each of them from itself, so that a reader costs a
// fork and a logon, not a load. The credentials reach the helper over its socket, never in arguments
// or the environment. A reader answers each request before the next, over a socket of its own: a person file
// streamed in pieces (it keeps no copy), or a look-up. Nothing outlives the command: each child dies
// with its parent (PR_SET_PDEATHSIG), and the helper kills and reaps its readers when the command
// closes its socket.
#pragma once

#ifndef _WIN32

#include "platform/smb/Session.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vireziriv::platform::smb {

// How long a reader may take over one answer (a piece of a file) beyond the library's own bound,
// and over its logon beyond the library's 20 s for making a connection: then it counts as dropped.
inline constexpr std::chrono::milliseconds kAnswerBound = kRequestTimeout + std::chrono::seconds(5);
inline constexpr std::chrono::milliseconds kLogonBound = 2 * kRequestTimeout + std::chrono::seconds(5);

// Forks the helper, once; only while the process has one thread, else (and where a fork fails) there
// are no readers and the command reads on its own connection.
void PrepareReadingProcesses();

// The command's end of one reading process. Used by one thread at a time.
class Reader {
public:
    explicit Reader(int socket);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    int Socket() const { return socket_; }

    // Its logon's outcome, once Socket() is readable: nothing when it logged on, else why not.
    std::optional<SessionFailure> LogonAnswer();

    // As ReadFile and LookUp in Session.h, on the reader's connection; a reader that dies, answers
    // what cannot be, or stays silent past kAnswerBound raises SessionFailure with FileFault::Dropped
    // and is Broken() after. A failed read leaves `bytes` as they were.
    void Read(const std::string& libraryUrl, std::optional<std::size_t> listed, std::string& bytes);
    bool LookUp(const std::string& libraryUrl);

    bool Broken() const { return broken_; }

private:
    int socket_;
    bool broken_ = false;
};

// Has the helper load the library now, while the command reads on, so that readers wanted later start
// sooner.
void LoadLibraryForReaders();

// Starts `count` readers at once (their logons overlap), each logging on by looking up the directory
// `libraryUrl` with `credentials` (a guest where null); returns those the helper could start, still
// logging on. None where there is no helper.
std::vector<std::unique_ptr<Reader>> StartReaders(std::size_t count, const std::string& libraryUrl,
                                                  const SmbCredentials* credentials);

// Ends the helper and, through it, every reader, and reaps it. The Reader objects go first.
void EndReadingProcesses();

}  // namespace vireziriv::platform::smb

#endif
