// Files and directories of a board on an SMB file server, read through Samba's client library without
// a mount: what Files.h and PersonFiles.h do for a local path, they do through these for an smb:// one
// (IsSmbUrl), so the rest of the command never knows the difference.
#pragma once

#ifndef _WIN32

#include "platform/ListedMarkers.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vireziriv::platform::smb {

// How long a request may wait for the server's answer before the connection counts as dropped. The
// library's own limit on setting up a connection is 20 s.
inline constexpr std::chrono::milliseconds kRequestTimeout{10000};

// As ReadWholeFile in Files.h (not found is believed at once: Gone, or DirectoryGone when the
// directory is not there either). The file is opened as the Windows build opens it, denying writers
// (and deletes), so that a client's save in progress makes it busy rather than half read; so one
// read is one saved version, whatever its size.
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

// Frees the connection; the next call opens a new one. No other call may be running.
void CloseConnections();

}  // namespace vireziriv::platform::smb

#endif
