package com.morvane.ferlow.engine;

import java.lang.ref.Cleaner;
import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;

/**
 * The invocation handler behind every interface the host implements with a
 * native object. It holds one strong native reference to that object, dropped
 * when the proxy becomes unreachable, so the native side lives exactly as long
 * as the platform code keeps the proxy.
 */
final class NativeProxyHandler implements InvocationHandler {
    private static final Cleaner CLEANER = Cleaner.create();

    private final long handle;
    private final String interfaceName;

    private NativeProxyHandler(long handle, String interfaceName) {
        this.handle = handle;
        this.interfaceName = interfaceName;
    }

    /** Registers the release of the native reference for when the proxy is collected. */
    static void watch(Object proxy, long handle) {
        CLEANER.register(proxy, () -> release(handle));
    }

    static NativeProxyHandler create(long handle, String interfaceName) {
        return new NativeProxyHandler(handle, interfaceName);
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        // Identity methods never need the native side.
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "equals": return proxy == args[0];
                case "hashCode": return System.identityHashCode(proxy);
                default: return "NativeProxy[" + interfaceName + "]";
            }
        }
        Object result = invoke(handle, method.getName(), args == null ? new Object[0] : args);
        Class<?> type = method.getReturnType();
        // A call handed over to the main thread answers at once with nothing;
        // primitive results then read as their zero value.
        if (result == null && type.isPrimitive()) return zeroOf(type);
        return result;
    }

    private static Object zeroOf(Class<?> type) {
        if (type == boolean.class) return Boolean.FALSE;
        if (type == int.class) return 0;
        if (type == long.class) return 0L;
        if (type == double.class) return 0.0;
        if (type == float.class) return 0.0f;
        if (type == short.class) return (short) 0;
        if (type == byte.class) return (byte) 0;
        if (type == char.class) return (char) 0;
        return null;  // void
    }

    private static native Object invoke(long handle, String method, Object[] args);

    private static native void release(long handle);
}
