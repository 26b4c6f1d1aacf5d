package com.morvane.ferlow.player;

/** A class whose constructor without arguments throws, for the bridge's error path. */
public class FailingConstructor {
    public FailingConstructor() {
        throw new UnsupportedOperationException("not on this device");
    }
}
