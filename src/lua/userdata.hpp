#pragma once
// The layout of every full userdata this runtime makes. All start with the
// same header, so telling ours from a foreign userdata and checking the type
// is a size test plus two integer compares, with no metatable lookup.
#include <cstdint>
#include <memory>

#include <lua.hpp>

#include "lua/type_registry.hpp"

namespace engine {
class Object;
}

namespace lua {

constexpr uint32_t kUserdataMagic = 0xF3A7C0DEu;
constexpr uint32_t kCollectedMagic = 0xDEADF3A7u;

struct UdHeader {
    uint32_t magic;
    TypeId typeId;
};

// A native object. `ptr` is typed as the registered class `typeId`.
struct ObjectBox {
    UdHeader header;
    // 0: owned (nothing to check); 1: test `weak` and the destroyed flag.
    uint32_t checked;
    uint32_t reserved;
    void* ptr;
    std::shared_ptr<void> strong;  // script-created: the userdata owns it
    std::weak_ptr<void> weak;      // engine objects: the engine owns them
    const engine::Object* engineObject;
};

// A copied value or enumeration value: the header, then the packed fields.
struct ValueBlock {
    UdHeader header;
    alignas(8) unsigned char data[1];
};
constexpr size_t kValueDataOffset = offsetof(ValueBlock, data);

// The header of our userdata at `idx`, or null for anything else.
inline UdHeader* ToHeader(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (!p || lua_rawlen(L, idx) < sizeof(UdHeader)) return nullptr;
    auto* h = static_cast<UdHeader*>(p);
    return h->magic == kUserdataMagic ? h : nullptr;
}

}  // namespace lua
