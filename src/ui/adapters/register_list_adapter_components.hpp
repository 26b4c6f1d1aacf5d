#pragma once
// Registers ListViewBindingAdapter and GridViewBindingAdapter as scene
// component kinds, with their settings as serialised fields.

namespace framework {
void RegisterListAdapterComponents();
}
