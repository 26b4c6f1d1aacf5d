package com.morvane.ferlow.player;

/** The reply channel the host hands along with each request. */
public interface IntergrationInterface {
    void CallBack(String content);
}
