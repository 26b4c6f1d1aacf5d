// The native methods of the bridge classes: calls into JavaProxy objects, the
// release of their Java proxies, and messages from platform code to scene
// objects. No C++ exception may cross back into Java: each entry catches all.
#ifdef FERLOW_HAS_JNI
#include <mutex>
#include <unordered_map>

#include "engine/debug.hpp"
#include "engine/java/jvm.hpp"
#include "engine/main_thread.hpp"
#include "engine/messaging/scene_messenger.hpp"

namespace engine::jvm {

namespace {

// Java holds only the number; the strong reference sits here until release. Handles count up from
// 1 and are not reused, so a late release cannot hit a newer proxy.
struct ProxyTable {
    std::mutex mutex;
    std::unordered_map<int64_t, std::shared_ptr<JavaProxy>> proxies;
    int64_t next = 1;
};

ProxyTable& Proxies() {
    static ProxyTable table;
    return table;
}

// Runs the body and turns a C++ exception into a pending RuntimeException whose text starts with
// `what`. An exception already pending in Java is kept, since it is the earlier cause and no new
// object may be made while it is pending.
void Guard(JNIEnv* env, const char* what, auto&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        if (!env->ExceptionOccurred()) ThrowToJava(env, std::string(what) + ": " + DescribeException(e));
    } catch (...) {
        if (!env->ExceptionOccurred()) ThrowToJava(env, std::string(what) + ": unknown exception");
    }
}

// Arguments are converted on the calling thread, because local references are valid only there.
// The JavaValues hold copies or global references, so they can travel to the main thread.
jobject JNICALL ProxyInvoke(JNIEnv* env, jclass, jlong handle, jstring jmethod, jobjectArray jargs) {
    jobject result = nullptr;
    Guard(env, "native proxy", [&] {
        // This copy keeps the object alive through the call, even if Java releases the handle
        // meanwhile on another thread.
        std::shared_ptr<JavaProxy> proxy = FindProxy(handle);
        if (!proxy) throw InvalidOperationException("the native object of this proxy is gone");
        std::string method = FromJava(env, jmethod);
        std::vector<JavaValue> args;
        // A null array counts as no arguments.
        jsize n = jargs ? env->GetArrayLength(jargs) : 0;
        for (jsize i = 0; i < n; ++i) {
            jobject arg = env->GetObjectArrayElement(jargs, i);
            args.push_back(Unbox(env, arg));
            // Dropped in each round so that a long argument list does not pile up local
            // references.
            env->DeleteLocalRef(arg);
        }
        if (MainThread::IsCurrent()) {
            result = Box(env, proxy->Invoke(method, args));
            return;
        }
        // Platform code calling from its own thread: nothing above the bridge
        // is entered off the main thread, so the call is handed over.
        bool posted = MainThreadQueue::Instance().Post([proxy, method, args = std::move(args)] {
            // Runs after Java has had its answer and outside Guard, so a failure can only be
            // logged.
            try {
                proxy->Invoke(method, args);
            } catch (const std::exception& e) {
                Debug::LogError("Java proxy " + proxy->InterfaceName() + "." + method + ": " + DescribeException(e));
            }
        });
        if (!posted) Debug::LogWarning("Java proxy call " + method + " dropped: the main thread has shut down");
    });
    // Still null when the call was posted or when Guard left an exception pending.
    return result;
}

// Removes the table's reference, so a second release of the same handle finds nothing and does no
// harm. On the main thread the proxy's share is dropped right here.
void JNICALL ProxyRelease(JNIEnv* env, jclass, jlong handle) {
    Guard(env, "native proxy release", [&] {
        std::shared_ptr<JavaProxy> proxy = TakeProxy(handle);
        // The proxy's owner may hold main-thread state: let it go there. After
        // shutdown the post is refused and the proxy is freed here.
        if (proxy && !MainThread::IsCurrent()) MainThreadQueue::Instance().Post([proxy = std::move(proxy)]() mutable { proxy.reset(); });
    });
}

// Null strings arrive as empty ones. Send runs on the thread Java called from.
void JNICALL SendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring message) {
    Guard(env, "SendMessage", [&] {
        SceneMessenger::Send(FromJava(env, object), FromJava(env, method), FromJava(env, message));
    });
}

// Fails when the class has no native method of that name and signature; the VM's pending error
// then supplies the message.
void Register(JNIEnv* env, jclass cls, const JNINativeMethod* methods, jint count) {
    if (env->RegisterNatives(cls, methods, count) != JNI_OK) {
        ThrowIfPending(env);
        throw JavaException("RegisterNatives failed");
    }
}

}  // namespace

// The handle is drawn under the lock, so two threads cannot get the same one. The proxy stays
// alive until TakeProxy removes the entry.
int64_t RegisterProxy(std::shared_ptr<JavaProxy> proxy) {
    auto& t = Proxies();
    std::lock_guard lock(t.mutex);
    int64_t handle = t.next++;
    t.proxies.emplace(handle, std::move(proxy));
    return handle;
}

std::shared_ptr<JavaProxy> FindProxy(int64_t handle) {
    auto& t = Proxies();
    std::lock_guard lock(t.mutex);
    auto it = t.proxies.find(handle);
    return it == t.proxies.end() ? nullptr : it->second;
}

// The reference is moved out and returned, so a proxy destructor runs after the lock is gone;
// under it, a destructor that used the table would deadlock.
std::shared_ptr<JavaProxy> TakeProxy(int64_t handle) {
    auto& t = Proxies();
    std::lock_guard lock(t.mutex);
    auto it = t.proxies.find(handle);
    if (it == t.proxies.end()) return nullptr;
    auto proxy = std::move(it->second);
    t.proxies.erase(it);
    return proxy;
}

// Needs proxyHandler and hostMessages set, so LookUp calls it last. Names and signatures must
// match the Java declarations: "(J)V" takes a long, the handle, and returns nothing. The counts
// passed below must follow the arrays.
void RegisterNatives(JNIEnv* env, const Classes& cls) {
    static const JNINativeMethod proxy[] = {
        {const_cast<char*>("invoke"), const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
         reinterpret_cast<void*>(&ProxyInvoke)},
        {const_cast<char*>("release"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&ProxyRelease)},
    };
    static const JNINativeMethod messages[] = {
        {const_cast<char*>("SendMessage"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&SendMessage)},
    };
    Register(env, cls.proxyHandler, proxy, 2);
    Register(env, cls.hostMessages, messages, 1);
}

}  // namespace engine::jvm
#endif
