#pragma once
// A fresh shared environment with every registration unit of the bindings
// (Lua text runs as the chunk "=test": errors read test:1: ...).
#include "support/lua_env_fixture.hpp"

class BindingsTest : public ferlow_test::SharedLuaEnvTest {
protected:
    BindingsTest() : SharedLuaEnvTest("=test") {}
};
