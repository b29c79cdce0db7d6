// The board's shared-directory setting on the user's own PC.
#pragma once

#include <string>
#include <string_view>

namespace vireziriv::platform {

// On Windows the string value ShareDir under HKEY_CURRENT_USER\Software\Ostrel\Velto; on POSIX the
// line ShareDir=... of ${XDG_CONFIG_HOME:-$HOME/.config}/ostrel/velto.conf. Any failure gives "".
std::string ReadBoardShareDir();

#ifndef _WIN32
// The value of the first line `name`=... of velto.conf (the name in any case), or "".
std::string ReadBoardSetting(std::string_view name);
#endif

}  // namespace vireziriv::platform
