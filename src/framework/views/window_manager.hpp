#pragma once
// Window managers: the component that owns a set of windows. Created windows
// are moved under the manager's object (so they draw on its canvas, the front
// window last) and leave it when they are dismissed. The global window manager
// is the one in the loaded scenes that takes every window without a manager
// of its own.
#include <memory>
#include <vector>

#include "engine/component.hpp"

namespace framework {

class IWindow;

class IWindowManager {
public:
    virtual ~IWindowManager() = default;
    // Takes the window in front of the others. Adding it twice does nothing.
    virtual void Add(IWindow& window) = 0;
    virtual bool Remove(IWindow& window) = 0;
    virtual bool Contains(const IWindow& window) const = 0;
    // Puts the window in front of the others (a window being shown).
    virtual void BringToFront(IWindow& window) = 0;
    // The front window that is visible, or null.
    virtual std::shared_ptr<IWindow> Current() const = 0;
    // The managed windows, back to front.
    virtual std::vector<std::shared_ptr<IWindow>> Windows() const = 0;
    virtual int Count() const = 0;
    // Dismisses every window without animation.
    virtual void Clear() = 0;
};

// True when the manager is absent or a destroyed engine object.
bool IsGone(const IWindowManager* manager);

class WindowManager : public engine::Cloneable<WindowManager, engine::Behaviour>, public IWindowManager {
public:
    WindowManager() = default;
    // A copy manages no windows.
    WindowManager(const WindowManager& other) : Cloneable(other) {}
    const char* TypeName() const override { return "WindowManager"; }

    void Add(IWindow& window) override;
    bool Remove(IWindow& window) override;
    bool Contains(const IWindow& window) const override;
    void BringToFront(IWindow& window) override;
    std::shared_ptr<IWindow> Current() const override;
    std::vector<std::shared_ptr<IWindow>> Windows() const override;
    int Count() const override { return static_cast<int>(Windows().size()); }
    void Clear() override;

private:
    // Drops entries whose window is gone.
    void Prune() const;
    mutable std::vector<std::weak_ptr<IWindow>> windows_;
};

class GlobalWindowManager : public engine::Cloneable<GlobalWindowManager, WindowManager> {
public:
    const char* TypeName() const override { return "GlobalWindowManager"; }
    // The first one on an active object in the loaded scenes of the current
    // engine, or null.
    static std::shared_ptr<GlobalWindowManager> Find();
};

}  // namespace framework
