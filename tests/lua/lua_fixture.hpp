#pragma once
// A fresh shared environment per test, and helpers to run Lua text.
#include <gtest/gtest.h>

#include <string>

#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "lua/lua_env.hpp"

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Bind();
        lua::LuaEnv::ResetShared();
        env_ = &lua::LuaEnv::Shared();
    }
    void TearDown() override { lua::LuaEnv::ResetShared(); }

    lua::LuaEnv& Env() { return *env_; }
    lua_State* L() { return env_->State(); }

    // Runs `code` and returns its first result converted to T.
    template <class T>
    T Eval(const std::string& code) {
        auto results = env_->DoString(code, "test");
        if (results.empty()) return lua::LuaRef().As<T>();
        return results[0].As<T>();
    }
    void Run(const std::string& code) { env_->DoString(code, "test"); }
    // The Lua error text `code` raises (empty when it does not raise).
    std::string ErrorOf(const std::string& code) {
        try {
            env_->DoString(code, "test");
        } catch (const engine::LuaException& e) {
            return e.what();
        }
        return {};
    }

private:
    lua::LuaEnv* env_ = nullptr;
};
