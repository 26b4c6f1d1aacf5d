/*
 * Checks that an event's listener list stays consistent when it is changed or invoked from inside
 * a running call, and that listeners can be removed by examining the callable they hold.
 */
#include "engine/ui/ui_event.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::UIEvent;

TEST(UIEvent, ListenersMayRemoveListenersAndInvokeAgainWhileItRuns) {
    UIEvent<int> ev;
    std::string trace;
    int first = 0;
    first = ev.AddListener([&](int n) { trace += "a" + std::to_string(n); });
    ev.AddListener([&](int n) {
        trace += "b" + std::to_string(n);
        if (n == 1) {
            ev.RemoveListener(first);  // behind the running one
            ev.Invoke(2);              // the nested round must not shift the outer one
        }
    });
    ev.AddListener([&](int n) { trace += "c" + std::to_string(n); });
    // The outer round runs a1 and b1; b then removes a and starts a nested round, b2 and c2,
    // before the outer one finishes with c1.
    ev.Invoke(1);
    EXPECT_EQ(trace, "a1b1b2c2c1");
    EXPECT_EQ(ev.ListenerCount(), 2);
    trace.clear();
    ev.Invoke(3);
    EXPECT_EQ(trace, "b3c3");
}

TEST(UIEvent, RemoveListenersIfFindsListenersByTheirCallable) {
    struct Tagged {
        int tag;
        void operator()() const {}
    };
    UIEvent<> ev;
    ev.AddListener(Tagged{1});
    ev.AddListener([] {});
    ev.AddListener(Tagged{1});
    ev.AddListener(Tagged{2});
    const int removed = ev.RemoveListenersIf([](const std::function<void()>& f) {
        // target returns null when the function holds another type, so the plain lambda is passed
        // over and only the two with tag 1 match.
        const auto* t = f.target<Tagged>();
        return t && t->tag == 1;
    });
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(ev.ListenerCount(), 2);
    UIEvent<> copy(ev);  // a copied component starts without listeners
    EXPECT_EQ(copy.ListenerCount(), 0);
}

}  // namespace
