package com.morvane.ferlow.engine;

/**
 * How platform code sends a string to a named method of a named scene object
 * in the host. Safe from any thread: delivery happens on the host's main thread.
 */
public final class HostMessages {
    private HostMessages() {}

    public static native void SendMessage(String objectName, String methodName, String message);
}
