// The connections to file servers that reading a board opens: on POSIX those of smb:// paths (a
// Windows build reaches servers through the system, which keeps its own).
#pragma once

namespace vireziriv::platform {

// Closes every connection that reading opened when it goes. A run holds one for its whole length,
// after its readers have ended, so that no connection outlives it.
class FileServerConnections {
public:
    FileServerConnections() = default;
    ~FileServerConnections();
    FileServerConnections(const FileServerConnections&) = delete;
    FileServerConnections& operator=(const FileServerConnections&) = delete;
};

}  // namespace vireziriv::platform
