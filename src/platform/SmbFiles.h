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

// Connections to one server at once, at most. One: Debian's libsmbclient (Samba 4.17) corrupts its
// own memory when two threads make calls on two contexts at once, its thread functions installed or
// not (a listing of a 120-person board crashed or hung 17 times in 600 on 16 connections, never on
// one). Calls one at a time from any thread are sound. The pool below stays ready for a library that
// can be trusted with more: a server that refuses a connection sets the limit for the rest of the run.
inline constexpr std::size_t kMostConnections = 1;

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

// How many readers may hold a connection at once: kMostConnections, or one where the library cannot
// be used from several threads. Below that, a reader is given a new connection only while one more
// saves more than it costs: connections are made one after another, each costing C (a logon, and on
// Samba a process of the server), while those made read the R files left at F each, so one more is
// worth it while k * (k + 1) * C < R * F for k connections (C and F as measured so far, R as the
// listing told). A board of a dozen persons on a LAN is read on the connection it was listed on, one
// of hundreds behind a slow link on many; a reader beyond those waits for a connection to be free.
std::size_t MostConnections();

// Tells how many files of the directory listed last are about to be read.
void NoteFilesToRead(std::size_t files);

// Frees every connection; the next call opens new ones. No other call may be running.
void CloseConnections();

}  // namespace vireziriv::platform::smb

#endif
