#pragma once
// Read access to one component's serialised fields, with the place inside the
// file for error messages and deferred resolution of object references.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/exceptions.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace engine {

class GameObject;

// A malformed scene or template: the file, the place inside it, the problem.
class ObjectTreeError : public FormatException {
public:
    ObjectTreeError(std::string file, std::string place, std::string problem)
        : FormatException(file + ": " + place + ": " + problem),
          file_(std::move(file)), place_(std::move(place)), problem_(std::move(problem)) {}
    const char* TypeName() const noexcept override { return "ObjectTreeError"; }
    const std::string& File() const { return file_; }
    const std::string& Place() const { return place_; }
    const std::string& Problem() const { return problem_; }

private:
    std::string file_, place_, problem_;
};

// Resolves {"ref": id} and {"ref": id, "component": "Type"} once the whole
// tree is built.
class ReferenceResolver {
public:
    using Fixup = std::function<void()>;
    void Defer(Fixup f) { fixups_.push_back(std::move(f)); }
    void Run() {
        for (auto& f : fixups_) f();
        fixups_.clear();
    }
    std::function<std::shared_ptr<Object>(int id, const std::string& component, const std::string& place)> lookup;

private:
    std::vector<Fixup> fixups_;
};

// Every field a component's reader looks at is marked; once the reader is
// done, RequireAllRead refuses fields it never looked at, so a misspelt or
// unknown field fails the load instead of being ignored.
class SerializedFields {
public:
    // `place` spells out where the fields sit; it runs only for an error.
    using PlaceFn = std::function<std::string()>;
    SerializedFields(const rapidjson::Value* fields, std::string file, PlaceFn place, ReferenceResolver* resolver);
    SerializedFields(const rapidjson::Value* fields, std::string file, std::string place, ReferenceResolver* resolver)
        : SerializedFields(fields, std::move(file), [place] { return place; }, resolver) {}

    bool Has(const char* key) const { return Find(key) != nullptr; }
    std::string String(const char* key, const std::string& fallback = {}) const;
    double Number(const char* key, double fallback = 0) const;
    float Float(const char* key, float fallback = 0) const { return static_cast<float>(Number(key, fallback)); }
    int Int(const char* key, int fallback = 0) const;
    bool Bool(const char* key, bool fallback = false) const;
    Vector2 Vec2(const char* key, Vector2 fallback = {}) const;
    Vector3 Vec3(const char* key, Vector3 fallback = {}) const;
    Vector4 Vec4(const char* key, Vector4 fallback = {}) const;
    Color ColorValue(const char* key, Color fallback = Color::white()) const;
    std::vector<std::string> Strings(const char* key) const;
    // The raw JSON value (null when absent), for fields of a custom shape.
    const rapidjson::Value* Raw(const char* key) const { return Find(key); }

    // A reference to another object of the same tree; set once the tree is built.
    // Null JSON leaves it empty; an id that names nothing fails the load.
    template <class T>
    void Ref(const char* key, std::weak_ptr<T>& target) const {
        const rapidjson::Value* v = Find(key);
        if (!v || v->IsNull()) return;
        DeferRef(key, *v, [&target](std::shared_ptr<Object> o) {
            target = std::dynamic_pointer_cast<T>(o);
            return static_cast<bool>(target.lock());
        });
    }
    // Reads a list of references.
    template <class T>
    void Refs(const char* key, std::vector<std::weak_ptr<T>>& target) const {
        const rapidjson::Value* v = Find(key);
        if (!v || v->IsNull()) return;
        if (!v->IsArray()) Fail(key, "expected a list of references");
        target.resize(v->Size());
        for (rapidjson::SizeType i = 0; i < v->Size(); ++i) {
            auto* slot = &target[i];
            DeferRef(key, (*v)[i], [slot](std::shared_ptr<Object> o) {
                *slot = std::dynamic_pointer_cast<T>(o);
                return static_cast<bool>(slot->lock());
            });
        }
    }

    [[noreturn]] void Fail(const char* key, const std::string& problem) const;
    const std::string& File() const { return file_; }
    std::string PlaceOf(const char* key) const { return place_() + "." + key; }
    // Fails on the first field no reader looked at, naming `typeName`.
    void RequireAllRead(const std::string& typeName) const;

private:
    const rapidjson::Value* Find(const char* key) const;
    void DeferRef(const char* key, const rapidjson::Value& v, std::function<bool(std::shared_ptr<Object>)> set) const;
    const rapidjson::Value* fields_;
    std::string file_;
    PlaceFn place_;
    ReferenceResolver* resolver_;
    mutable std::vector<bool> read_;
};

}  // namespace engine
