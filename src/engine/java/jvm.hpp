#pragma once
// The bridge's JNI layer: the one VM of the process, each thread's JNIEnv,
// the classes and methods the bridge calls, and conversions. Internal to
// src/engine/java.
#ifdef FERLOW_HAS_JNI
#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/java/java_bridge.hpp"

namespace engine {

struct JavaObject::Ref {
    explicit Ref(jobject global) : object(global) {}
    ~Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    jobject object;
};

namespace jvm {

// Class files the build compiles from java/bridge and links in; defined into
// the system class loader when the VM starts.
struct EmbeddedClass {
    const char* name;  // "com/morvane/ferlow/engine/Bridge"
    const unsigned char* bytes;
    size_t size;
};
extern const EmbeddedClass kEmbeddedClasses[];
extern const size_t kEmbeddedClassCount;

struct Classes {
    jclass object, string, klass, runtimeException;
    jclass boolean, integer, shortClass, byteClass, longClass, doubleClass, floatClass, number, character;
    jclass bridge, proxyHandler, hostMessages;
    jmethodID objectToString, objectGetClass, classGetName, runtimeExceptionInit;
    jmethodID booleanValueOf, booleanValue, integerValueOf, intValue, longValueOf, longValue;
    jmethodID doubleValueOf, doubleValue, charValue;
    jmethodID bridgeConstruct, bridgeCallInt, bridgeProxy;
};

// The VM's two entry points in libjvm, which is opened on first use rather
// than linked (jvm_library.cpp). Throws JavaException saying where it looked.
struct VmEntryPoints {
    jint(JNICALL* createJavaVM)(JavaVM**, void**, void*) = nullptr;
    jint(JNICALL* getCreatedJavaVMs)(JavaVM**, jsize, jsize*) = nullptr;
    explicit operator bool() const { return createJavaVM && getCreatedJavaVMs; }
};
VmEntryPoints LoadVmLibrary();

// The jars of the application package's java/ folder, the class path used
// when none was set (java_class_path.cpp). From a zipped package they are
// copied out to the temporary cache first: the VM reads plain files.
std::vector<std::string> PackageJars();

// This thread's environment, attaching the thread when needed; starts the VM
// on first use. Without a VM: JavaException saying `subject` (a class name)
// was not found, and why.
JNIEnv* Env(std::string_view subject = {});
// This thread's environment if the VM runs, else null. Never starts it.
JNIEnv* EnvIfRunning();
const Classes& Cls();

// Turns a pending Java exception into JavaException with the throwable's
// toString(); nothing when none is pending.
void ThrowIfPending(JNIEnv* env);
// Raises a java.lang.RuntimeException with the text in the calling Java code.
void ThrowToJava(JNIEnv* env, const std::string& text);

jstring ToJava(JNIEnv* env, std::string_view utf8);
std::string FromJava(JNIEnv* env, jstring text);
// A local reference to the boxed value (null for monostate or a null object).
jobject Box(JNIEnv* env, const JavaValue& value);
JavaValue Unbox(JNIEnv* env, jobject value);
// A handle owning a new global reference to `local` (null stays null).
JavaObject Wrap(JNIEnv* env, jobject local);

// Native objects behind Java proxies, by the handle their Java proxy holds.
// A handle is a key, not an address, so a stale or foreign value finds
// nothing instead of freed memory.
int64_t RegisterProxy(std::shared_ptr<JavaProxy> proxy);
std::shared_ptr<JavaProxy> FindProxy(int64_t handle);
std::shared_ptr<JavaProxy> TakeProxy(int64_t handle);

// The natives of the bridge classes, registered once when the VM starts.
void RegisterNatives(JNIEnv* env, const Classes& cls);

// Local references made inside a scope are freed when it ends (threads the
// bridge attached never return to Java, so nothing else would free them).
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, jint capacity = 16);
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

}  // namespace jvm
}  // namespace engine
#endif
