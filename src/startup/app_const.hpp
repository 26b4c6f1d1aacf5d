#pragma once
// Application constants: name, frame rate, Lua script folder, build switches.
// The fields are writable at run time (also from Lua).
#include <string>

namespace Script {

class AppConst {
public:
    AppConst() = default;

    static inline int GameFrameRate = 60;
    static inline bool DebugMode = true;
    static inline bool IdeaDebugMode = true;
    static inline std::string AppName = "Ferlow";
    static inline std::string LuaPath = "LuaScripts";

    // LuaPath lower-cased, computed at each read.
    static std::string LuaBundlePathRoot();
    static constexpr bool IsSimulatorMode() { return false; }
    static constexpr bool IsLocalVersion() { return false; }
    static constexpr bool IsWechatMiniGame() { return false; }
};

}  // namespace Script
