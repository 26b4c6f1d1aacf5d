// Conversions and error handling between the host and the VM.
#ifdef FERLOW_HAS_JNI
#include "engine/java/java_string.hpp"
#include "engine/java/jvm.hpp"

namespace engine {

// Runs when the last handle goes, on whatever thread that is, so EnvIfRunning may attach that
// thread first. With a null env the reference is not deleted.
JavaObject::Ref::~Ref() {
    if (JNIEnv* env = jvm::EnvIfRunning()) env->DeleteGlobalRef(object);
}

namespace jvm {

LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
    // On failure PushLocalFrame leaves an OutOfMemoryError pending, which ThrowIfPending turns
    // into the C++ exception.
    if (env->PushLocalFrame(capacity) != 0) {
        // No frame was pushed, so none may be popped: hand the error over
        // without constructing this object.
        ThrowIfPending(env);
        // Reached only if no error was pending; the constructor must not return normally without a
        // frame.
        throw JavaException("java.lang.OutOfMemoryError: no room for local references");
    }
}

namespace {
// Needs a clear exception state, since JNI allows hardly any call while an exception is pending;
// ThrowIfPending clears it first. Tries toString(), then the class name, then a fixed text, so a
// failing toString() still yields a message.
std::string DescribeThrowable(JNIEnv* env, jthrowable t) {
    const auto& c = Cls();
    auto text = static_cast<jstring>(env->CallObjectMethod(t, c.objectToString));
    if (env->ExceptionOccurred() || !text) {
        // toString() itself failed: fall back to the class name.
        env->ExceptionClear();
        auto cls = env->CallObjectMethod(t, c.objectGetClass);
        auto name = cls ? static_cast<jstring>(env->CallObjectMethod(cls, c.classGetName)) : nullptr;
        if (env->ExceptionOccurred() || !name) {
            env->ExceptionClear();
            return "java.lang.Throwable";
        }
        return FromJava(env, name);
    }
    std::string out = FromJava(env, text);
    // A natively attached thread has no Java caller whose return would free local references, so
    // this one is dropped by hand.
    env->DeleteLocalRef(text);
    return out;
}
}  // namespace

// Cheap when nothing is pending, so it can follow each JNI call that may throw. The throwable is
// cleared before its text is read, because reading it calls Java.
void ThrowIfPending(JNIEnv* env) {
    jthrowable t = env->ExceptionOccurred();
    if (!t) return;
    env->ExceptionClear();
    std::string text = DescribeThrowable(env, t);
    env->DeleteLocalRef(t);
    throw JavaException(text);
}

// Only marks the exception as pending; Java sees it once the native method returns. Call it with
// nothing else pending, as Guard checks.
void ThrowToJava(JNIEnv* env, const std::string& text) {
    const auto& c = Cls();
    jstring message = ToJava(env, text);
    auto error = message ? static_cast<jthrowable>(env->NewObject(c.runtimeException, c.runtimeExceptionInit, message))
                         : nullptr;
    // If even that failed (out of memory), the failure is already pending.
    if (error) env->Throw(error);
}

// Returns a local reference, or null with an OutOfMemoryError pending. The length is passed along,
// so a NUL inside the text survives.
jstring ToJava(JNIEnv* env, std::string_view utf8) {
    std::u16string utf16 = Utf8ToUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    return env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
}

// Null becomes an empty string, so callers cannot tell the two apart. The region call copies,
// leaving nothing to release.
std::string FromJava(JNIEnv* env, jstring text) {
    if (!text) return {};
    jsize n = env->GetStringLength(text);
    std::u16string utf16(static_cast<size_t>(n), u'\0');
    env->GetStringRegion(text, 0, n, reinterpret_cast<jchar*>(utf16.data()));
    return Utf16ToUtf8(utf16);
}

// Returns a new local reference. Null is also the proper result for monostate and an empty
// JavaObject, so only the pending check at the end tells failure from a null value.
jobject Box(JNIEnv* env, const JavaValue& value) {
    const auto& c = Cls();
    struct Boxer {
        JNIEnv* env;
        const Classes& c;
        jobject operator()(std::monostate) const { return nullptr; }
        jobject operator()(bool v) const { return env->CallStaticObjectMethod(c.boolean, c.booleanValueOf, v); }
        jobject operator()(int32_t v) const { return env->CallStaticObjectMethod(c.integer, c.integerValueOf, v); }
        jobject operator()(int64_t v) const {
            return env->CallStaticObjectMethod(c.longClass, c.longValueOf, static_cast<jlong>(v));
        }
        jobject operator()(double v) const {
            return env->CallStaticObjectMethod(c.doubleClass, c.doubleValueOf, v);
        }
        jobject operator()(const std::string& v) const { return ToJava(env, v); }
        jobject operator()(const JavaObject& v) const {
            // A fresh local reference lets the caller treat this result like the other boxes; the
            // handle keeps its global one.
            return v.IsNull() ? nullptr : env->NewLocalRef(v.Handle()->object);
        }
    };
    jobject boxed = std::visit(Boxer{env, c}, static_cast<const JavaValue::variant&>(value));
    ThrowIfPending(env);
    return boxed;
}

// A Character 'A' comes out as the int 65, a Float 1.5 as a double. Other Number classes, such as
// BigInteger, match no branch and stay objects.
JavaValue Unbox(JNIEnv* env, jobject value) {
    const auto& c = Cls();
    if (!value) return {};
    JavaValue out;
    if (env->IsInstanceOf(value, c.string)) {
        out = FromJava(env, static_cast<jstring>(value));
    } else if (env->IsInstanceOf(value, c.boolean)) {
        out = env->CallBooleanMethod(value, c.booleanValue) == JNI_TRUE;
    } else if (env->IsInstanceOf(value, c.longClass)) {
        out = static_cast<int64_t>(env->CallLongMethod(value, c.longValue));
    } else if (env->IsInstanceOf(value, c.character)) {
        out = static_cast<int32_t>(env->CallCharMethod(value, c.charValue));
    } else if (env->IsInstanceOf(value, c.integer) || env->IsInstanceOf(value, c.shortClass) ||
               env->IsInstanceOf(value, c.byteClass)) {
        // intValue was looked up on Number, so one method ID serves Integer, Short and Byte.
        out = static_cast<int32_t>(env->CallIntMethod(value, c.intValue));
    } else if (env->IsInstanceOf(value, c.doubleClass) || env->IsInstanceOf(value, c.floatClass)) {
        out = static_cast<double>(env->CallDoubleMethod(value, c.doubleValue));
    } else {
        out = Wrap(env, value);
    }
    ThrowIfPending(env);
    return out;
}

// The caller keeps ownership of `local`; the handle gets its own global reference, usable on other
// threads and after the frame ends.
JavaObject Wrap(JNIEnv* env, jobject local) {
    if (!local) return {};
    jobject global = env->NewGlobalRef(local);
    if (!global) {
        ThrowIfPending(env);
        throw JavaException("java.lang.OutOfMemoryError: no room for a global reference");
    }
    return JavaObject(std::make_shared<JavaObject::Ref>(global));
}

}  // namespace jvm
}  // namespace engine
#endif
