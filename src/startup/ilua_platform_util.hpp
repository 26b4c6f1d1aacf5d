#pragma once
// The scripts' platform callback object: the platform bridge hands it the
// messages platform code pushes into Lua. Declared here because the start-up
// component keeps the one instance the bridge reads.
#include <string>

namespace LuaFramework {

class ILuaPlatformUtil {
public:
    virtual ~ILuaPlatformUtil() = default;
    virtual void CalledByPlatform(const std::string& content) = 0;
};

}  // namespace LuaFramework
