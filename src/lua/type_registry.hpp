#pragma once
// The process-wide list of every type that crosses into Lua: published
// classes, the copied value types and the cached enumerations. Each gets a
// small integer id that its userdata carry in their header, so a type check
// is one integer compare. What a class publishes is built per environment by
// its registration unit, the first time Lua touches the class.
#include <cstdint>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {
class Object;
}

namespace lua {

class ClassBuilderBase;

using TypeId = uint32_t;
constexpr TypeId kNoType = 0;

enum class TypeKind : uint8_t {
    Object,  // a native object behind a reference (strong or weak)
    Value,   // a copied block of plain data
    Enum,    // a 4-byte block, one cached Lua value per enumeration value
    Static,  // a class with static members only (never instantiated)
};

// Per C++ type: the id it was registered under (kNoType until then).
template <class T>
struct TypeSlot {
    static inline TypeId id = kNoType;
};

// What a registration unit publishes, by kind.
enum class MemberKind : uint8_t { Method, Static, Getter, Setter, StaticGetter, StaticSetter, Constructor, Meta, Constant };

struct MemberRecord {
    MemberKind kind;
    std::string name;
};

struct BaseLink {
    TypeId base;
    void* (*upcast)(void*);
};

struct TypeInfo {
    TypeId id = kNoType;
    std::string fullName;  // "Script.Network.SocketClient"
    TypeKind kind = TypeKind::Object;
    std::type_index cppType = typeid(void);
    void (*unit)(ClassBuilderBase&) = nullptr;
    // Filled when the unit first runs (bases are declared inside it).
    std::vector<BaseLink> bases;
    std::vector<MemberRecord> members;  // the class's own, in the order published
    // For classes derived from engine::Object: the object, to test its
    // destroyed flag.
    const engine::Object* (*asEngineObject)(void*) = nullptr;
    uint32_t valueSize = 0;  // value and enumeration blocks
    // Objects whose destructor reaches neither Lua nor other subsystems'
    // state are dropped inside the collector instead of at the next tick.
    bool freeWhenCollected = false;
};

class TypeRegistry {
public:
    static TypeRegistry& Instance();

    TypeId Add(std::string fullName, TypeKind kind, std::type_index cppType, void (*unit)(ClassBuilderBase&),
               const engine::Object* (*asEngineObject)(void*) = nullptr, uint32_t valueSize = 0);
    const TypeInfo& Get(TypeId id) const { return types_[id]; }
    TypeInfo& Mutable(TypeId id) { return types_[id]; }
    TypeId Count() const { return static_cast<TypeId>(types_.size()); }
    // kNoType when the name or the C++ type is not registered.
    TypeId Find(const std::string& fullName) const;
    TypeId FindCpp(std::type_index t) const;

    // Whether `name` is a registered class or the dotted prefix of one.
    bool IsNamespace(const std::string& prefix) const;

    // Walks base links from `from` to `to`; null when `to` is not a base.
    void* Upcast(TypeId from, TypeId to, void* p) const;
    bool IsA(TypeId from, TypeId to) const;

private:
    TypeRegistry();
    std::vector<TypeInfo> types_;  // index 0 unused
    std::unordered_map<std::string, TypeId> by_name_;
    std::unordered_map<std::type_index, TypeId> by_cpp_;
    std::unordered_map<std::string, int> prefixes_;
};

}  // namespace lua
