// Files and directories of a board on an SMB file server, read through Samba's client library without
// a mount: what Files.h and PersonFiles.h do for a local path, they do through these for an smb:// one
// (IsSmbUrl), so the rest of the command never knows the difference. The command's own connection lists
// the board; once a few files have shown what a file and a logon cost, as many reading processes
// (ReadingProcesses.h) as pay read the rest beside it, up to kMostConnections in all.
#pragma once

#ifndef _WIN32

#include "platform/ListedMarkers.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vireziriv::platform::smb {

// Connections to the server at most, the command's own included: on the benchmark's boards more gained
// nothing, and each costs a logon on the client and a process on the server.
inline constexpr std::size_t kMostConnections = 16;

// The environment variable that sets how many connections a run uses, in place of what pays (1 for
// the command's own alone): a knob for tests and the benchmark, not a user's setting.
inline constexpr const char* kConnectionsVariable = "VIREZIRIV_SMB_CONNECTIONS";

// What the command's own connection has measured when the connections that pay are worked out.
struct Measured {
    std::chrono::steady_clock::duration logon;  // making the first connection
    std::chrono::nanoseconds logonCpu;          // the processor time spent until then
    std::chrono::steady_clock::duration perFile;  // a person file, on average
    std::size_t filesLeft;
};

// How many connections pay, the command's own included. None beyond it where the reading left is worth
// less than four logons: the readers would barely have logged on. Else one more while the time it
// saves, its share of the reading left, is worth at least twice the processor time the command spent
// until its first connection was made (a reader costs about that, and the server about as much): on
// a machine that serves both, the processors bound a board read on many connections sooner than the
// network does.
std::size_t ConnectionsThatPay(const Measured& measured);

// As ReadWholeFile in Files.h (not found is believed at once: Gone, or DirectoryGone when the
// directory is not there either). The file is opened as the Windows build opens it, denying writers
// (and deletes), so that a client's save in progress makes it busy rather than half read; so one
// read is one saved version, whatever its size. A reading process that dies or stays silent is a
// dropped connection.
void ReadWholeFile(const std::string& url, std::string& bytes);

// As FileExists in Files.h: only "not found" means no file; any other failure raises EFileError.
bool FileExists(const std::string& url);

// As DirectoryExists in Files.h, and the first look at the server: a server, share or logon that
// cannot be used at all raises EShareError with what the library told of it, as do a missing library
// and a credentials file that cannot be used.
bool DirectoryExists(const std::string& url);

// The entries of the directory `url` (ending with "/"), "." and ".." left out, names in code page
// 932, from one listing that the library reads whole. A failure raises EFileError, as PersonFiles.h
// says: DirectoryGone when the directory is not there, Dropped for a broken connection, Unreadable
// for no access.
std::vector<ListedEntry> ListDirectory(const std::string& url);

// Frees the connections and ends the reading processes; the next call opens a new one. No other
// call may be running.
void CloseConnections();

}  // namespace vireziriv::platform::smb

#endif
