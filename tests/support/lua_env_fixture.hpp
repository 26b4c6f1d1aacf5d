#pragma once
// A fresh shared Lua environment per test, and the helpers that run Lua text
// in an environment. Header-only: only the test programs that link the Lua
// runtime include it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "lua/lua_env.hpp"

namespace ferlow_test {

// Runs `code` as the chunk `chunk` ("=test" makes errors read "test:1: ...",
// "test" makes them read "[string \"test\"]:1: ...").
inline void RunLua(lua::LuaEnv& env, const std::string& code, const std::string& chunk = "=test") {
    env.DoString(code, chunk);
}

// Runs `code` and returns its first result converted to T.
template <class T>
T EvalLua(lua::LuaEnv& env, const std::string& code, const std::string& chunk = "=test") {
    auto results = env.DoString(code, chunk);
    return results.empty() ? lua::LuaRef().As<T>() : results[0].As<T>();
}

// The Lua error text `code` raises (empty when it does not raise).
inline std::string LuaErrorOf(lua::LuaEnv& env, const std::string& code, const std::string& chunk = "=test") {
    try {
        env.DoString(code, chunk);
    } catch (const engine::LuaException& e) {
        return e.what();
    }
    return {};
}

// Binds the main thread and resets the shared environment around each test;
// the helpers run their code as the chunk the fixture names.
class SharedLuaEnvTest : public ::testing::Test {
protected:
    explicit SharedLuaEnvTest(std::string chunk) : chunk_(std::move(chunk)) {}

    void SetUp() override {
        engine::MainThread::Bind();
        lua::LuaEnv::ResetShared();
        env_ = &lua::LuaEnv::Shared();
    }
    void TearDown() override { lua::LuaEnv::ResetShared(); }

    lua::LuaEnv& Env() { return *env_; }
    lua_State* L() { return env_->State(); }

    template <class T>
    T Eval(const std::string& code) {
        return EvalLua<T>(*env_, code, chunk_);
    }
    void Run(const std::string& code) { RunLua(*env_, code, chunk_); }
    std::string ErrorOf(const std::string& code) { return LuaErrorOf(*env_, code, chunk_); }

private:
    std::string chunk_;
    lua::LuaEnv* env_ = nullptr;
};

}  // namespace ferlow_test
