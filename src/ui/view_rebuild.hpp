#pragma once
// Remakes the live views a view locator handed out from one template, from
// the template the resource service holds now (ferlow dev, after the
// template's file changed). Each clone is replaced where it stands: the new
// one takes the old one's parent, sibling index, active state and data
// context. A window also takes the old one's manager and place among its
// windows; it is created again (with the argument bundle the old one was
// created with) when the old one had been, so a scripted window's script
// runs its create moment afresh, and shown again when the old one was
// visible. The old window's state-changed and dismissed handlers move to the
// new one (a dialog waiting for its window waits on), and the old window is
// dismissed without them hearing. Main thread.
#include <string>
#include <vector>

namespace Script {

class FerlowUIViewLocator;

struct ViewRebuildResult {
    int rebuilt = 0;                  // views replaced
    std::vector<std::string> errors;  // one per view kept as it was, or made with an error
};

// The locator's cached template of `name` is forgotten first, so the load
// fetches it anew. A view whose template no longer loads, or no longer has
// the old view's kind of component, is kept as it was and named in errors.
ViewRebuildResult RebuildViews(FerlowUIViewLocator& locator, const std::string& name);

}  // namespace Script
