package com.morvane.ferlow.player;

import com.morvane.ferlow.engine.HostMessages;

/**
 * Stands for the phone's platform code in tests. A request is "verb:payload";
 * the verb picks the behaviour, so one class covers every way platform code
 * may answer.
 */
public class Function4Orvyn {
    public Function4Orvyn() {}

    public int CalledByOrvyn3d(String request, IntergrationInterface callback) throws Exception {
        int colon = request.indexOf(':');
        String verb = colon < 0 ? request : request.substring(0, colon);
        String payload = colon < 0 ? "" : request.substring(colon + 1);
        switch (verb) {
            case "echo":  // answers before returning
                callback.CallBack(payload);
                return payload.codePointCount(0, payload.length());
            case "twice":  // answers twice through the same proxy
                callback.CallBack(payload + "#1");
                callback.CallBack(payload + "#2");
                return 2;
            case "later": {  // answers from a thread of its own after returning
                Thread t = new Thread(() -> callback.CallBack(payload), "platform-reply");
                t.setDaemon(true);
                t.start();
                return 3;
            }
            case "throw":
                throw new IllegalStateException(payload);
            case "checked":
                throw new java.io.IOException(payload);
            case "push": {  // "push:object/method/message", sent on the calling thread
                String[] p = payload.split("/", 3);
                HostMessages.SendMessage(p[0], p[1], p[2]);
                return 4;
            }
            case "pushlater": {  // the same, from a thread of its own
                String[] p = payload.split("/", 3);
                Thread t = new Thread(() -> HostMessages.SendMessage(p[0], p[1], p[2]), "platform-push");
                t.setDaemon(true);
                t.start();
                return 5;
            }
            case "hold":  // keeps the proxy until "drop" so tests can watch its lifetime
                held = callback;
                return 6;
            case "drop":
                held = null;
                System.gc();
                return 7;
            case "attached": {  // how many threads the host attached are alive in the VM
                int n = 0;
                for (Thread t : Thread.getAllStackTraces().keySet())
                    if (t.getName().equals("ferlow-native")) ++n;
                return n;
            }
            case "isnull":
                return callback == null ? 1 : 0;
            default:
                return -1;
        }
    }

    /** The same request, but answering with a text where callers expect an int. */
    public String CalledByOrvyn3dText(String request, IntergrationInterface callback) {
        return request;
    }

    private static volatile IntergrationInterface held;
}
