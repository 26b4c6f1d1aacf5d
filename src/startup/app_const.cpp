/*
 * Lower-cases a copy of LuaPath: "LuaScripts" gives "luascripts" and the field keeps its case.
 */
#include "startup/app_const.hpp"

#include <algorithm>
#include <cctype>

namespace Script {

std::string AppConst::LuaBundlePathRoot() {
    std::string s = LuaPath;
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace Script
