#pragma once
// The base of every engine object: a name, an instance id and a destroyed flag.
#include <atomic>
#include <memory>
#include <string>

namespace engine {

class Object : public std::enable_shared_from_this<Object> {
public:
    explicit Object(std::string name = {});
    // A copy is a new object: fresh id, not destroyed.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::string& Name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    int InstanceId() const { return id_; }
    bool IsDestroyed() const { return destroyed_; }
    // Whether scripts may still reach the object: not destroyed, or destroyed
    // and running its own teardown (a behaviour's OnDisable and OnDestroy after
    // a destroy see their component and its game object whole).
    bool IsReachable() const { return !destroyed_ || teardown_ > 0; }
    // The registered type name ("GameObject", "Transform", "Script.Launcher").
    virtual const char* TypeName() const { return "Object"; }

    // True when the object is absent or destroyed: how scripts and native code
    // alike test "this object is gone".
    static bool IsNull(const Object* o) { return o == nullptr || o->destroyed_; }

protected:
    void MarkDestroyed() { destroyed_ = true; }
    void EnterTeardown() { ++teardown_; }
    void LeaveTeardown() { --teardown_; }
    friend class Engine;
    friend class GameObject;

private:
    std::string name_;
    int id_;
    bool destroyed_ = false;
    int teardown_ = 0;
};

// A weak reference that reads as null once the object is destroyed.
template <class T>
std::shared_ptr<T> Alive(const std::weak_ptr<T>& w) {
    auto p = w.lock();
    return (p && !p->IsDestroyed()) ? p : nullptr;
}

}  // namespace engine
