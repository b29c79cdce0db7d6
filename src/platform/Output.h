// Where the listing goes: standard output (Console.h), or a file put in place whole (ReplacedFile.h).
#pragma once

#include <string_view>

namespace vireziriv::platform {

class Output {
public:
    virtual ~Output() = default;

    // Raises EOutputError when the bytes cannot be written.
    virtual void Write(std::string_view bytes) = 0;
    // Writes out whatever is still buffered; raises EOutputError.
    virtual void Flush() = 0;
};

}  // namespace vireziriv::platform
