// An environment variable set (or removed) for the life of a test, then put back as it was. POSIX only:
// the Windows build reads no environment variable that a test sets.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vireziriv::test {

#ifndef _WIN32
class ScopedEnv {
public:
    // A value of nullopt removes the variable.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value) const {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};
#endif

}  // namespace vireziriv::test
