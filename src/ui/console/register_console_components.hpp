#pragma once
// Registers the log console's scene component kinds: "Script.ConsoleOutput"
// and "Script.Common.Console.ConsoleScrollView" (see docs/console.md).

namespace Script {
void RegisterConsoleComponents();
}
