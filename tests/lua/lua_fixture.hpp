#pragma once
// A fresh shared environment per test, and helpers to run Lua text (as the
// chunk "test": errors read [string "test"]:1: ...).
#include "support/lua_env_fixture.hpp"

class LuaTest : public ferlow_test::SharedLuaEnvTest {
protected:
    LuaTest() : SharedLuaEnvTest("test") {}
};
