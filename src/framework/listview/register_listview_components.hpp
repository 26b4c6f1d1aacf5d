#pragma once
// Registers the list's own scene component kinds ("ChildSizeElement").

namespace framework::listview {
void RegisterListViewComponents();
}
