// The board's shared-directory setting on the user's own PC.
#pragma once

#include <string>
#include <string_view>

namespace vireziriv::platform {

// On Windows the string value ShareDir under HKEY_CURRENT_USER\Software\Ostrel\Velto; on POSIX the
// line ShareDir=... of ${XDG_CONFIG_HOME:-$HOME/.config}/ostrel/velto.conf. Any failure gives "".
std::string ReadBoardShareDir();

#ifndef _WIN32
// Whether blanks (spaces, tabs) around a setting's name and value count: ShareDir keeps its rule as
// released, where they do; newer settings allow them, as people write them.
enum class SettingBlanks { Kept, Trimmed };

// The value of the first line `name`=... of velto.conf (the name in any case), or "". The file is
// always local: a path that names an SMB URL is no setting.
std::string ReadBoardSetting(std::string_view name, SettingBlanks blanks = SettingBlanks::Kept);
#endif

}  // namespace vireziriv::platform
