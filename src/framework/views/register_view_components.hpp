#pragma once
// Makes the view component kinds nameable in scenes and templates:
//   "UIView", "UIAnimation" (field "animationType": "Enter" or "Exit"),
//   "Window" (field "windowManager": a reference to a window manager component),
//   "WindowManager", "GlobalWindowManager",
//   "AlertDialogWindow" (the Window fields, plus references to the part objects
//   "title", "message", "confirmButton", "neutralButton", "cancelButton").
namespace framework {

void RegisterViewComponents();

}  // namespace framework
