// The one Java VM of the process: its settings, its lazy start and each
// thread's attachment.
#include <atomic>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/debug.hpp"
#include "engine/java/java_bridge.hpp"
#include "engine/java/jvm.hpp"

namespace engine {

namespace {

// The mutex guards the settings, `tried` and `reason`. `vm` is atomic so that running calls need
// no lock, and `classes` is filled before `vm` is published and not changed afterwards.
struct VmState {
    std::mutex mutex;
    std::vector<std::string> classPath;
    bool classPathSet = false;  // else the package's jars are used
    std::vector<std::string> options;
    // Set by the first start attempt, successful or not. From then on the settings are frozen and
    // no second attempt is made.
    bool tried = false;
    std::string reason;
#ifdef FERLOW_HAS_JNI
    std::atomic<JavaVM*> vm{nullptr};
    jvm::Classes classes{};
#endif
};

VmState& State() {
    static VmState state;
    return state;
}

}  // namespace

// Entries are checked before the state is touched, so a refused list leaves the old one in place.
// An empty list still counts as set and keeps the package's jars out.
bool JavaBridge::SetClassPath(std::vector<std::string> entries) {
    // Java reads an empty class path element as the current directory, so empty entries are
    // dropped.
    std::erase_if(entries, [](const std::string& e) { return e.empty(); });
    for (auto& e : entries)
        if (e.find(':') != std::string::npos) throw ArgumentException("Java class path entry contains ':': " + e);
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.tried) return false;
    s.classPath = std::move(entries);
    s.classPathSet = true;
    return true;
}

// Before the start this is only what SetClassPath stored; if nothing was set, creating the VM
// fills in the package's jars.
std::vector<std::string> JavaBridge::ClassPath() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.classPath;
}

// The options are not checked here. One the VM does not recognise makes the start fail, since
// CreateVm does not let it ignore them.
bool JavaBridge::SetVmOptions(std::vector<std::string> options) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.tried) return false;
    s.options = std::move(options);
    return true;
}

std::string JavaBridge::UnavailableReason() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.reason;
}

#ifndef FERLOW_HAS_JNI

// Marks the start as tried, so the setters refuse from here on just as they do in a build with
// JNI.
bool JavaBridge::Start() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.tried = true;
    s.reason = "built without Java support";
    return false;
}

bool JavaBridge::IsStarted() { return false; }

#else

// Leak checking at exit (sanitizer builds): the VM is never destroyed and
// keeps pointers where the checker does not look (the Java heap), so its
// allocations and those of the JDK's native libraries (zlib buffers of the
// jars it reads included) read as leaks. A leak rooted in the host's own code
// is still reported.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FERLOW_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(FERLOW_ASAN)
// The sanitizer runtime finds this hook by its name, hence the C linkage. Each line of the string
// is one pattern.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:/usr/lib/jvm/\nleak:libz.so.1\n";
}
#endif

// Thread checking (sanitizer builds): the VM synchronises in code the checker
// cannot see, so what it does through intercepted calls (memset, malloc,
// mutexes) is not checked.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FERLOW_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(FERLOW_TSAN)
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libjvm.so\n"; }
#endif

namespace {

// Threads the bridge attached leave the VM when they end. The process's
// first thread is left alone: it only ends with the process.
struct ThreadAttachment {
    // Null means the bridge did not attach this thread, or must not detach it.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
// Its destructor runs as the thread ends, which is when a native thread has to leave the VM.
thread_local ThreadAttachment t_attachment;

// How Java sees the threads the bridge attached.
constexpr const char* kAttachedThreadName = "ferlow-native";

// On Linux the first thread's ID equals the process ID.
bool IsProcessMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// Trades a local class reference for a global one. The local dies with its frame, while the global
// also keeps the class loaded, on which the cached method IDs depend.
jclass GlobalClass(JNIEnv* env, jclass local) {
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

jclass FindSystem(JNIEnv* env, const char* name) {
    jclass c = env->FindClass(name);
    jvm::ThrowIfPending(env);
    return GlobalClass(env, c);
}

// Method IDs, unlike local references, may be used from any thread. A wrong name or signature
// throws here, at start, rather than at the first call.
jmethodID Method(JNIEnv* env, jclass c, const char* name, const char* sig, bool isStatic = false) {
    jmethodID m = isStatic ? env->GetStaticMethodID(c, name, sig) : env->GetMethodID(c, name, sig);
    jvm::ThrowIfPending(env);
    return m;
}

// Defines the bridge's own classes in the system class loader, so the
// platform code on the class path sees them as if they were on it too.
void DefineBridgeClasses(JNIEnv* env, jvm::Classes& c) {
    // The exception ends in Start, which records its text as the reason there is no VM.
    if (jvm::kEmbeddedClassCount == 0) throw JavaException("the bridge classes were not built");
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jvm::ThrowIfPending(env);
    jmethodID getSystem = Method(env, loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;", true);
    jobject loader = env->CallStaticObjectMethod(loaderClass, getSystem);
    jvm::ThrowIfPending(env);
    for (size_t i = 0; i < jvm::kEmbeddedClassCount; ++i) {
        const auto& ec = jvm::kEmbeddedClasses[i];
        // DefineClass resolves the superclass at once through the loader, so an embedded class
        // that extends another has to come after it in the table.
        jclass defined = env->DefineClass(ec.name, loader, reinterpret_cast<const jbyte*>(ec.bytes),
                                          static_cast<jsize>(ec.size));
        jvm::ThrowIfPending(env);
        std::string_view name(ec.name);
        // Only the end of the name is compared, so the package may change but these three class
        // names may not. Other classes are defined and need no handle.
        if (name.ends_with("/Bridge")) c.bridge = GlobalClass(env, defined);
        else if (name.ends_with("/NativeProxyHandler")) c.proxyHandler = GlobalClass(env, defined);
        else if (name.ends_with("/HostMessages")) c.hostMessages = GlobalClass(env, defined);
        else env->DeleteLocalRef(defined);
    }
    if (!c.bridge || !c.proxyHandler || !c.hostMessages) throw JavaException("the bridge classes are incomplete");
}

// Fills the table Cls() hands out. Classes come before the methods looked up on them, and the
// bridge classes before their own methods. Any missing piece throws, and the start fails as a
// whole.
void LookUp(JNIEnv* env, jvm::Classes& c) {
    c.object = FindSystem(env, "java/lang/Object");
    c.string = FindSystem(env, "java/lang/String");
    c.klass = FindSystem(env, "java/lang/Class");
    c.runtimeException = FindSystem(env, "java/lang/RuntimeException");
    c.boolean = FindSystem(env, "java/lang/Boolean");
    c.integer = FindSystem(env, "java/lang/Integer");
    c.shortClass = FindSystem(env, "java/lang/Short");
    c.byteClass = FindSystem(env, "java/lang/Byte");
    c.longClass = FindSystem(env, "java/lang/Long");
    c.doubleClass = FindSystem(env, "java/lang/Double");
    c.floatClass = FindSystem(env, "java/lang/Float");
    c.number = FindSystem(env, "java/lang/Number");
    c.character = FindSystem(env, "java/lang/Character");
    c.objectToString = Method(env, c.object, "toString", "()Ljava/lang/String;");
    c.objectGetClass = Method(env, c.object, "getClass", "()Ljava/lang/Class;");
    c.classGetName = Method(env, c.klass, "getName", "()Ljava/lang/String;");
    c.runtimeExceptionInit = Method(env, c.runtimeException, "<init>", "(Ljava/lang/String;)V");
    c.booleanValueOf = Method(env, c.boolean, "valueOf", "(Z)Ljava/lang/Boolean;", true);
    c.booleanValue = Method(env, c.boolean, "booleanValue", "()Z");
    c.integerValueOf = Method(env, c.integer, "valueOf", "(I)Ljava/lang/Integer;", true);
    // Looked up on Number, as are longValue and doubleValue, so that Unbox can use one ID for
    // several box types.
    c.intValue = Method(env, c.number, "intValue", "()I");
    c.longValueOf = Method(env, c.longClass, "valueOf", "(J)Ljava/lang/Long;", true);
    c.longValue = Method(env, c.number, "longValue", "()J");
    c.doubleValueOf = Method(env, c.doubleClass, "valueOf", "(D)Ljava/lang/Double;", true);
    c.doubleValue = Method(env, c.number, "doubleValue", "()D");
    c.charValue = Method(env, c.character, "charValue", "()C");
    DefineBridgeClasses(env, c);
    c.bridgeConstruct = Method(env, c.bridge, "construct", "(Ljava/lang/String;)Ljava/lang/Object;", true);
    c.bridgeCallInt =
        Method(env, c.bridge, "callInt", "(Ljava/lang/Object;Ljava/lang/String;[Ljava/lang/Object;)I", true);
    c.bridgeProxy = Method(env, c.bridge, "proxy", "(Ljava/lang/String;J)Ljava/lang/Object;", true);
    // Binds the native methods before the VM is published, so no proxy can call one that is still
    // unbound.
    jvm::RegisterNatives(env, c);
}

// The package's jars, less any whose path the class path cannot carry.
std::vector<std::string> DefaultClassPath() {
    // A path such as "/a:b/x.jar" would be read as the two entries "/a" and "b/x.jar". Here it is
    // left out with a warning instead of an exception, so one odd path does not cost the whole VM.
    std::vector<std::string> jars = jvm::PackageJars();
    std::erase_if(jars, [](const std::string& jar) {
        if (jar.find(':') == std::string::npos) return false;
        Debug::LogWarning("Java class path: left out " + jar + " (its path contains ':')");
        return true;
    });
    return jars;
}

// Called by Start with the mutex held, so nothing in here may call back into functions that lock
// it, such as Start or ClassPath: the mutex is not recursive. Throws on failure, and returns only
// once the class table is complete.
JavaVM* CreateVm(VmState& s) {
    const jvm::VmEntryPoints entry = jvm::LoadVmLibrary();
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jsize existing = 0;
    // Someone else in the process may have made the VM already: share it.
    if (entry.getCreatedJavaVMs(&vm, 1, &existing) == JNI_OK && existing > 0) {
        // A shared VM keeps the class path and options it was made with; the settings in `s` are
        // not applied to it.
        if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10) == JNI_EDETACHED)
            vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        if (!env) throw JavaException("could not attach to the running Java VM");
    } else {
        // Stored rather than used directly, so that ClassPath() reports what the VM was given.
        if (!s.classPathSet) s.classPath = DefaultClassPath();
        std::string cp = "-Djava.class.path=";
        // {"a.jar", "b.jar"} becomes "-Djava.class.path=a.jar:b.jar".
        for (size_t i = 0; i < s.classPath.size(); ++i) cp += (i ? ":" : "") + s.classPath[i];
        // -Xrs: the host owns SIGINT/SIGTERM/SIGHUP for its clean quit.
        std::vector<std::string> texts{cp, "-Xrs"};
        texts.insert(texts.end(), s.options.begin(), s.options.end());
        std::vector<JavaVMOption> options(texts.size());
        // The options point into the strings of `texts`, so `texts` must not change from here
        // until the VM has been created.
        for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = texts[i].data();
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_10;
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
        // An unknown option fails the start instead of being dropped silently.
        args.ignoreUnrecognized = JNI_FALSE;
        jint rc = entry.createJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
        if (rc != JNI_OK) throw JavaException("JNI_CreateJavaVM failed with code " + std::to_string(rc));
        // Creating the VM attaches the calling thread, so it needs detaching at its end like any
        // other.
        if (!IsProcessMainThread()) t_attachment.vm = vm;
    }
    // Frees the local references left over from the lookups; what LookUp keeps is global. The 64
    // is reserved room, not a hard limit.
    jvm::LocalFrame frame(env, 64);
    LookUp(env, s.classes);
    return vm;
}

}  // namespace

// The acquire load pairs with the release store below: a thread that sees the VM here also sees
// the filled class table. This lets Env call Start each time without taking the lock.
bool JavaBridge::Start() {
    auto& s = State();
    if (s.vm.load(std::memory_order_acquire)) return true;
    std::lock_guard lock(s.mutex);
    // A thread that waited for the lock while another was starting the VM gets that attempt's
    // result.
    if (s.tried) return s.vm.load() != nullptr;
    // Set before the attempt, so that a failure is final too.
    s.tried = true;
    try {
        // Published only after CreateVm has returned; until then IsStarted is false and
        // EnvIfRunning gives null.
        s.vm.store(CreateVm(s), std::memory_order_release);
        Debug::Log("Java VM started");
        return true;
    } catch (const std::exception& e) {
        s.reason = e.what();
        Debug::LogWarning("No Java VM: " + s.reason);
        return false;
    }
}

// Only looks, and does not start the VM.
bool JavaBridge::IsStarted() { return State().vm.load(std::memory_order_acquire) != nullptr; }

namespace jvm {

namespace {
// A thread that already has an env keeps it, and whoever attached it stays responsible for
// detaching it. Only an attachment made here is recorded in t_attachment.
JNIEnv* Attached(JavaVM* vm) {
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10);
    if (rc == JNI_OK) return env;
    // The null group puts the thread in the VM's default thread group.
    JavaVMAttachArgs args{JNI_VERSION_10, const_cast<char*>(kAttachedThreadName), nullptr};
    if (rc == JNI_EDETACHED && vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) == JNI_OK) {
        if (!IsProcessMainThread()) t_attachment.vm = vm;
        return env;
    }
    throw JavaException("could not attach this thread to the Java VM");
}
}  // namespace

// Starts the VM if needed and attaches the thread. Without a VM the message reads like a missing
// class: "java.lang.ClassNotFoundException: a.b.C (no Java VM: the bridge classes were not
// built)".
JNIEnv* Env(std::string_view subject) {
    if (!JavaBridge::Start()) {
        std::string text = "java.lang.ClassNotFoundException: ";
        text += subject.empty() ? std::string_view("(no class)") : subject;
        throw JavaException(text + " (no Java VM: " + JavaBridge::UnavailableReason() + ")");
    }
    return Attached(State().vm.load(std::memory_order_acquire));
}

// For clean-up code such as the destructor of JavaObject::Ref: it does not start a VM just to free
// something, and a failed attachment becomes null instead of an exception.
JNIEnv* EnvIfRunning() {
    JavaVM* vm = State().vm.load(std::memory_order_acquire);
    if (!vm) return nullptr;
    try {
        return Attached(vm);
    } catch (const JavaException&) {
        return nullptr;
    }
}

// Takes no lock, so use it only after Start has succeeded or, during the start, on the starting
// thread.
const Classes& Cls() { return State().classes; }

}  // namespace jvm

#endif

}  // namespace engine
