#pragma once
// Marks layout dirty and rebuilds it. A change to one rectangle's layout
// inputs dirties the highest ancestor reached through an unbroken chain of
// layout groups (every group on the way may resize), and the frame's UI pass
// rebuilds each dirty root once: element sizes bottom-up, then controllers
// top-down, width first, then height. Nothing marked: no work.
namespace engine {

class RectTransform;

class LayoutRebuilder {
public:
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Rebuilds the layout of `root` and everything below it now.
    static void Rebuild(RectTransform& root);
    // How many rebuilds ran in this process (tests and benchmarks compare it).
    static unsigned RebuildCount();
};

}  // namespace engine
