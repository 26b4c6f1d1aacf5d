/*
 * Creates Java objects by class name, exposes native proxies to Java and calls methods on Java
 * handles. FERLOW_HAS_JNI selects one of two implementations: without it, names are still
 * validated but creation ends in a JavaException. With it, an operation gets a JNIEnv, opens a
 * local frame, makes its call and turns a pending Java exception into a C++ one before using the
 * result. Creation, proxies and CallInt go through static methods of a bridge class, while
 * ClassName and ToString call the object directly.
 */
#include "engine/java/java_bridge.hpp"

#include <algorithm>

#include "engine/java/java_string.hpp"
#include "engine/java/jvm.hpp"

namespace engine {

namespace {

// An ASCII character of a Java identifier. Non-ASCII characters (Java allows
// letters of every script) are accepted once the name is known to be
// well-formed UTF-8.
bool IdentifierChar(unsigned char b, bool first) {
    if (b >= 0x80) return true;
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == '$' ||
           (!first && b >= '0' && b <= '9');
}

void RequireValidName(const std::string& name) {
    if (!JavaBridge::IsValidClassName(name)) throw ArgumentException("Invalid Java class name: \"" + name + "\"");
}

}  // namespace

// Checks a dotted name segment by segment; the size limit counts bytes, not characters. "a.b1"
// passes, "a.1b" fails because a digit opens a segment, and "java/lang/String" fails on the slash.
bool JavaBridge::IsValidClassName(std::string_view name) {
    if (name.empty() || name.size() > 65535) return false;
    bool segmentStart = true;
    for (char ch : name) {
        if (ch == '.') {
            if (segmentStart) return false;  // leading dot or ".."
            segmentStart = true;
            continue;
        }
        // Continuation bytes of a non-ASCII character are >= 0x80 as well.
        if (!IdentifierChar(static_cast<unsigned char>(ch), segmentStart)) return false;
        segmentStart = false;
    }
    // No trailing dot, and the UTF-8 survives a round trip unchanged.
    return !segmentStart && Utf16ToUtf8(Utf8ToUtf16(name)) == name;
}

std::vector<std::string> JavaBridge::JarsIn(const std::filesystem::path& folder) {
    std::vector<std::string> jars;
    std::error_code ec;
    // A folder that can't be opened gives an empty list, and an error while advancing ends the
    // walk with the jars found so far. Subfolders are not entered, and the extension match is
    // case-sensitive.
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".jar") jars.push_back(it->path().string());
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(jars.begin(), jars.end());
    return jars;
}

JavaProxy::~JavaProxy() = default;

#ifndef FERLOW_HAS_JNI

namespace {
// Being noreturn lets the callers below end without a return statement.
[[noreturn]] void NoVm(const std::string& subject) {
    throw JavaException("java.lang.ClassNotFoundException: " + subject + " (no Java VM: " +
                        JavaBridge::UnavailableReason() + ")");
}

}  // namespace

JavaObject JavaBridge::New(const std::string& className) {
    RequireValidName(className);
    Start();
    NoVm(className);
}

JavaObject JavaProxy::GetProxyObject() {
    RequireValidName(interface_name_);
    JavaBridge::Start();
    NoVm(interface_name_);
}

// Without a VM no handle can exist, so these are never reached with one.
int JavaObject::CallInt(const std::string&, const std::vector<JavaValue>&) const {
    throw InvalidOperationException("the Java object is null");
}
std::string JavaObject::ClassName() const { throw InvalidOperationException("the Java object is null"); }
std::string JavaObject::ToString() const { throw InvalidOperationException("the Java object is null"); }

#else

JavaObject JavaBridge::New(const std::string& className) {
    RequireValidName(className);
    JNIEnv* env = jvm::Env(className);
    jvm::LocalFrame frame(env);
    const auto& c = jvm::Cls();
    jstring name = jvm::ToJava(env, className);
    // JNI forbids most calls while an exception is pending, so a failed conversion must surface
    // before the next call.
    jvm::ThrowIfPending(env);
    jobject made = env->CallStaticObjectMethod(c.bridge, c.bridgeConstruct, name);
    jvm::ThrowIfPending(env);
    return jvm::Wrap(env, made);
}

JavaObject JavaProxy::GetProxyObject() {
    RequireValidName(interface_name_);
    std::shared_ptr<JavaProxy> self;
    try {
        // Fails unless a shared_ptr already owns the proxy; the standard library's error is
        // translated into one that names the rule.
        self = shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        throw InvalidOperationException("a JavaProxy must be owned by a std::shared_ptr");
    }
    JNIEnv* env = jvm::Env(interface_name_);
    jvm::LocalFrame frame(env);
    const auto& c = jvm::Cls();
    jstring name = jvm::ToJava(env, interface_name_);
    jvm::ThrowIfPending(env);
    // The Java proxy owns this strong reference from here on and drops it
    // when it is collected.
    int64_t handle = jvm::RegisterProxy(std::move(self));
    jobject proxy = env->CallStaticObjectMethod(c.bridge, c.bridgeProxy, name, static_cast<jlong>(handle));
    if (env->ExceptionCheck()) {
        // The handle is withdrawn first because ThrowIfPending leaves the function; otherwise the
        // registered strong reference would stay behind.
        jvm::TakeProxy(handle);
        jvm::ThrowIfPending(env);
    }
    return jvm::Wrap(env, proxy);
}

namespace {
// Callers dereference ref_ only after this has refused a null handle.
JNIEnv* EnvFor(const JavaObject& o) {
    if (o.IsNull()) throw InvalidOperationException("the Java object is null");
    return jvm::Env();
}

std::string Text(JNIEnv* env, jobject text) {
    // The argument comes from a JNI call that has already run, so its exception is checked here,
    // before the string is read.
    jvm::ThrowIfPending(env);
    return jvm::FromJava(env, static_cast<jstring>(text));
}
}  // namespace

int JavaObject::CallInt(const std::string& name, const std::vector<JavaValue>& args) const {
    JNIEnv* env = EnvFor(*this);
    // Room grows with the argument count: three arguments ask for 11 local references.
    jvm::LocalFrame frame(env, static_cast<jint>(args.size()) + 8);
    const auto& c = jvm::Cls();
    auto array = env->NewObjectArray(static_cast<jsize>(args.size()), c.object, nullptr);
    jvm::ThrowIfPending(env);
    for (size_t i = 0; i < args.size(); ++i) {
        jobject boxed = jvm::Box(env, args[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), boxed);
        jvm::ThrowIfPending(env);
        // The array now keeps the boxed value reachable, so its local reference can go at once
        // rather than pile up over a long argument list.
        env->DeleteLocalRef(boxed);
    }
    jstring method = jvm::ToJava(env, name);
    jvm::ThrowIfPending(env);
    jint result = env->CallStaticIntMethod(c.bridge, c.bridgeCallInt, ref_->object, method, array);
    // The returned int means nothing if the Java method threw, so this check precedes its use.
    jvm::ThrowIfPending(env);
    return result;
}

std::string JavaObject::ClassName() const {
    JNIEnv* env = EnvFor(*this);
    jvm::LocalFrame frame(env);
    const auto& c = jvm::Cls();
    jobject cls = env->CallObjectMethod(ref_->object, c.objectGetClass);
    // The class object becomes the receiver of the next call, so it needs its own check; Text
    // covers the second call.
    jvm::ThrowIfPending(env);
    return Text(env, env->CallObjectMethod(cls, c.classGetName));
}

std::string JavaObject::ToString() const {
    JNIEnv* env = EnvFor(*this);
    jvm::LocalFrame frame(env);
    return Text(env, env->CallObjectMethod(ref_->object, jvm::Cls().objectToString));
}

#endif

}  // namespace engine
