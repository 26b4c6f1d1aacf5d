package com.morvane.ferlow.engine;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.lang.reflect.Proxy;

/** Reflection helpers for the native bridge: loading, constructing, method lookup, proxies. */
final class Bridge {
    private Bridge() {}

    /** Public methods by class, looked up once per class (getMethods() copies on every call). */
    private static final ClassValue<Method[]> METHODS = new ClassValue<Method[]>() {
        @Override
        protected Method[] computeValue(Class<?> type) {
            return type.getMethods();
        }
    };

    static Class<?> load(String className) throws ClassNotFoundException {
        return Class.forName(className, true, ClassLoader.getSystemClassLoader());
    }

    /** A new object of the class made with its public constructor without arguments. */
    static Object construct(String className) throws Throwable {
        Class<?> type = load(className);
        try {
            return type.getConstructor().newInstance();
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    /**
     * The public instance method of the object's class named {@code name} that
     * takes the given arguments and returns {@code returnType}.
     */
    static Method resolve(Object target, String name, Object[] args, Class<?> returnType)
            throws NoSuchMethodException {
        Class<?> type = target.getClass();
        boolean named = false;
        Method wrongType = null;
        for (Method m : METHODS.get(type)) {
            if (!m.getName().equals(name) || Modifier.isStatic(m.getModifiers())) continue;
            named = true;
            if (!accepts(m.getParameterTypes(), args)) continue;
            if (m.getReturnType() == returnType) return m;
            wrongType = m;
        }
        if (wrongType != null) {
            throw new NoSuchMethodException(type.getName() + "." + name + " returns "
                    + wrongType.getReturnType().getName() + ", not " + returnType.getName());
        }
        throw new NoSuchMethodException(named
                ? "no overload of " + type.getName() + "." + name + " takes " + describe(args)
                : "no method " + name + " in " + type.getName());
    }

    /** Calls the int method resolve() finds; the method's own exception passes through as is. */
    static int callInt(Object target, String name, Object[] args) throws Throwable {
        Method m = resolve(target, name, args, int.class);
        // A public method declared by a non-public class (a lambda, a private
        // nested class) is only callable once made accessible.
        m.trySetAccessible();
        try {
            return (Integer) m.invoke(target, args);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    private static boolean accepts(Class<?>[] params, Object[] args) {
        if (params.length != args.length) return false;
        for (int i = 0; i < params.length; ++i) {
            Class<?> p = params[i];
            if (args[i] == null) {
                if (p.isPrimitive()) return false;
            } else if (p.isPrimitive()) {
                if (args[i].getClass() != boxOf(p)) return false;
            } else if (!p.isInstance(args[i])) {
                return false;
            }
        }
        return true;
    }

    private static Class<?> boxOf(Class<?> primitive) {
        if (primitive == int.class) return Integer.class;
        if (primitive == long.class) return Long.class;
        if (primitive == boolean.class) return Boolean.class;
        if (primitive == double.class) return Double.class;
        if (primitive == float.class) return Float.class;
        if (primitive == short.class) return Short.class;
        if (primitive == byte.class) return Byte.class;
        if (primitive == char.class) return Character.class;
        return Void.class;
    }

    private static String describe(Object[] args) {
        StringBuilder b = new StringBuilder("(");
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) b.append(", ");
            b.append(args[i] == null ? "null" : args[i].getClass().getName());
        }
        return b.append(")").toString();
    }

    /** A proxy implementing the interface whose calls go to the native object behind handle. */
    static Object proxy(String interfaceName, long handle) throws ClassNotFoundException {
        Class<?> type = load(interfaceName);
        if (!type.isInterface()) throw new IllegalArgumentException(interfaceName + " is not an interface");
        Object proxy = Proxy.newProxyInstance(type.getClassLoader(), new Class<?>[] {type},
                NativeProxyHandler.create(handle, interfaceName));
        NativeProxyHandler.watch(proxy, handle);
        return proxy;
    }
}
