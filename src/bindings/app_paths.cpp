// Script.AppConst and Script.Utility.UtilPath.
#include "lua/class_builder.hpp"
#include "startup/app_const.hpp"
#include "startup/util_path.hpp"

using Script::AppConst;
using Script::Utility::UtilPath;

// The StaticField entries bind data members by address, while the StaticProperty entries bind
// functions. Those name a getter and no setter, unlike volume on AudioListener, which names both.
FERLOW_LUA_CLASS(AppConst, "Script.AppConst") {
    c.Constructor<>();
    c.StaticField<&AppConst::GameFrameRate>("GameFrameRate");
    c.StaticField<&AppConst::DebugMode>("DebugMode");
    c.StaticField<&AppConst::IdeaDebugMode>("IdeaDebugMode");
    c.StaticField<&AppConst::AppName>("AppName");
    c.StaticField<&AppConst::LuaPath>("LuaPath");
    c.StaticProperty<&AppConst::LuaBundlePathRoot>("LuaBundlePathRoot");
    c.StaticProperty<&AppConst::IsSimulatorMode>("IsSimulatorMode");
    c.StaticProperty<&AppConst::IsLocalVersion>("IsLocalVersion");
    c.StaticProperty<&AppConst::IsWechatMiniGame>("IsWechatMiniGame");
}

FERLOW_LUA_CLASS(UtilPath, "Script.Utility.UtilPath") {
    c.Constructor<>();
    c.Static<&UtilPath::StreamingAssetsPath>("StreamingAssetsPath");
    // Scripts read DataPath as a value, without call brackets, while StreamingAssetsPath and the
    // other Static entries are called. Turning one kind into the other would break the scripts
    // that use it.
    c.StaticProperty<&UtilPath::DataPath>("DataPath");
    c.Static<&UtilPath::GetRelativeDataPath>("GetRelativeDataPath");
    c.Static<&UtilPath::GetRelativePathWithSubPath>("GetRelativePathWithSubPath");
    c.Static<&UtilPath::ReadFilePath>("ReadFilePath");
    c.Static<&UtilPath::PrintPath>("PrintPath");
    c.Static<&UtilPath::FullPathToAssetPath>("FullPathToAssetPath");
}
