#pragma once
// Each subcommand adds itself to the root command; its callback stores the
// process exit status in `exitCode`.
#include <CLI/CLI.hpp>

namespace host {

void AddRunCommand(CLI::App& root, int& exitCode);
void AddPackCommand(CLI::App& root, int& exitCode);
void AddLuaCommand(CLI::App& root, int& exitCode);
void AddTestCommand(CLI::App& root, int& exitCode);
void AddNewCommand(CLI::App& root, int& exitCode);
void AddKeygenCommand(CLI::App& root, int& exitCode);
void AddDevCommand(CLI::App& root, int& exitCode);

// Registers the component kinds of every layer with the engine's registry,
// so scenes and templates can name them. Idempotent.
void RegisterAllComponents();

}  // namespace host
