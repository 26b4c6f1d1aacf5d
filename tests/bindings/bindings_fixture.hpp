#pragma once
// A fresh shared environment with every registration unit of the bindings.
#include <gtest/gtest.h>

#include "engine/main_thread.hpp"
#include "lua/lua_env.hpp"

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Bind();
        lua::LuaEnv::ResetShared();
        env_ = &lua::LuaEnv::Shared();
    }
    void TearDown() override { lua::LuaEnv::ResetShared(); }
    lua::LuaEnv& Env() { return *env_; }

    template <class T>
    T Eval(const std::string& code) {
        auto r = env_->DoString(code, "=test");
        return r.empty() ? lua::LuaRef().As<T>() : r[0].As<T>();
    }

private:
    lua::LuaEnv* env_ = nullptr;
};
