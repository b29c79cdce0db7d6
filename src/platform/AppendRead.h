// Reading a file of a known size into memory: the rule every way of reaching files shares, so that
// a person file costs the same memory however it is reached.
#pragma once

#include <cstddef>
#include <string>

namespace vireziriv::platform {

// How a file's bytes arrived: in the one read that asked for them all, in several reads (which a
// save may have fallen between), or other than the size it had when it was opened.
enum class Arrival { AtOnce, InPieces, OtherSize };

// Appends to `bytes` a file that had `size` bytes when it was opened, by calls of
// readSome(to, room), which reads at most `room` bytes to `to` and returns how many, 0 at the end,
// or raises. One byte more than the size is asked for: a read that stops short of it at the size
// has reached the end, which spares the empty read that would confirm it (a call per person on a
// large board), and a file that grew meanwhile fills it. A failure leaves `bytes` as it was.
template <class ReadSome>
Arrival AppendRead(std::string& bytes, std::size_t size, ReadSome readSome) {
    const std::size_t start = bytes.size();
    const std::size_t end = start + size;
    bytes.resize(end + 1);
    std::size_t done = start;
    int reads = 0;
    try {
        for (;;) {
            if (done == bytes.size()) bytes.resize(bytes.size() + 4096);
            const std::size_t got = readSome(bytes.data() + done, bytes.size() - done);
            ++reads;
            if (got == 0) break;
            done += got;
            if (done >= end && done < bytes.size()) break;
        }
    } catch (...) {
        bytes.resize(start);
        throw;
    }
    bytes.resize(done);
    if (done != end) return Arrival::OtherSize;
    return reads == 1 ? Arrival::AtOnce : Arrival::InPieces;
}

}  // namespace vireziriv::platform
