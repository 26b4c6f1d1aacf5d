#pragma once
// The bridge to Java classes: objects made by class name, calls of their
// instance methods, and native objects implementing Java interfaces. Backed by
// a Java VM started on first use; without one (built without JNI, or the VM
// failed to start) every call fails as a missing class does.
//
// Threads: any thread may call in (threads the VM does not know are attached on
// first use and detached when they end). Calls from Java into a JavaProxy are
// always handled on the main thread: a call made on another thread is posted
// to the main-thread queue and answers Java at once with null (zero for a
// primitive result).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/exceptions.hpp"

namespace engine {

// A failure inside Java or at the bridge. The message is the Java throwable's
// text ("java.lang.IllegalStateException: busy").
class JavaException : public Exception {
public:
    using Exception::Exception;
    const char* TypeName() const noexcept override { return "JavaException"; }
};

struct JavaValue;

// A handle to a Java object: a global reference the VM keeps alive. Copies
// share the reference; it is freed with the last copy or by Release().
class JavaObject {
public:
    struct Ref;

    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<Ref> ref) : ref_(std::move(ref)) {}

    bool IsNull() const { return ref_ == nullptr; }
    explicit operator bool() const { return ref_ != nullptr; }
    // Drops this handle's share of the reference (the object itself lives on
    // while Java holds it).
    void Release() { ref_.reset(); }

    // The public instance method `name` of the object's class taking `args`
    // and returning a Java int. Throws JavaException when no such method
    // exists, it returns another type, or it throws.
    // (No default argument: JavaValue is still incomplete here, which some
    // compilers refuse in a default argument.)
    int CallInt(const std::string& name, const std::vector<JavaValue>& args) const;
    int CallInt(const std::string& name) const;
    std::string ClassName() const;
    std::string ToString() const;

    const std::shared_ptr<Ref>& Handle() const { return ref_; }

private:
    std::shared_ptr<Ref> ref_;
};

// A value crossing the bridge. Java sees the boxed form (Integer, Long,
// Boolean, Double, String) or the object; monostate is null. Java's short,
// byte and char become int, float becomes double.
struct JavaValue : std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, JavaObject> {
    using variant::variant;
    JavaValue(const char* text) : variant(std::string(text)) {}
    bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }
};

inline int JavaObject::CallInt(const std::string& name) const { return CallInt(name, std::vector<JavaValue>{}); }

// A native object that Java code sees as an implementation of a Java
// interface. Own it with std::shared_ptr: each Java proxy made from it holds a
// strong reference that is dropped once Java has let go of the proxy.
class JavaProxy : public std::enable_shared_from_this<JavaProxy> {
public:
    explicit JavaProxy(std::string interfaceName) : interface_name_(std::move(interfaceName)) {}
    virtual ~JavaProxy();
    JavaProxy(const JavaProxy&) = delete;
    JavaProxy& operator=(const JavaProxy&) = delete;

    const std::string& InterfaceName() const { return interface_name_; }
    // The Java object implementing the interface. Throws JavaException when the
    // interface cannot be found or is not an interface.
    JavaObject GetProxyObject();

    // A call of the interface method `method`, always on the main thread. The
    // result goes back to Java (ignored when the call came from another
    // thread). A C++ exception reaches Java as a RuntimeException.
    virtual JavaValue Invoke(const std::string& method, const std::vector<JavaValue>& args) = 0;

private:
    std::string interface_name_;
};

class JavaBridge {
public:
    // The class path of the VM: jars and folders, set before the VM starts.
    // Returns false (and changes nothing) once it has started. Entries with
    // the path separator ':' are refused with ArgumentException.
    static bool SetClassPath(std::vector<std::string> entries);
    static std::vector<std::string> ClassPath();
    // Extra VM options ("-Xmx64m"), set before the VM starts; false after.
    static bool SetVmOptions(std::vector<std::string> options);
    // The jars in a folder (a package's java/ folder), sorted by name; none
    // when the folder does not exist.
    static std::vector<std::string> JarsIn(const std::filesystem::path& folder);

    // Starts the VM if needed; false when there is none. Every other call
    // starts it too.
    static bool Start();
    static bool IsStarted();
    // Why there is no VM (empty while it runs or has not been tried).
    static std::string UnavailableReason();

    // A new object of the class, made with its public constructor without
    // arguments. The name is Java's binary name ("java.util.ArrayList",
    // "a.b.Outer$Inner"); a name Java does not allow is refused with
    // ArgumentException before the VM is asked.
    static JavaObject New(const std::string& className);
    static bool IsValidClassName(std::string_view className);
};

}  // namespace engine
