#pragma once
// A Lua function run as a Lua coroutine that the routine runner advances
// once per frame. Inside it:
//   coroutine.yield()         waits one frame
//   coroutine.yield(n)        waits n frames (n a number)
//   coroutine.yield(result)   waits until an asynchronous result is done
// An error raised in the coroutine ends the routine with engine::LuaException
// (the Lua text, and the coroutine's traceback).
#include <vector>

#include "framework/routine.hpp"
#include "lua/lua_ref.hpp"

namespace lua {

framework::Routine RunLuaCoroutine(LuaFunction fn, std::vector<LuaRef> args = {});

}  // namespace lua
