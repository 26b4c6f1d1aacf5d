#pragma once
// `ferlow`'s command line: every subcommand, the shared conventions and the
// exit statuses (docs/cli.md lists them).
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "framework/log_factory.hpp"

namespace host {

// Parses argv, runs the command and returns the process exit status.
int RunCli(int argc, char** argv);

// The words after the first `--` of `ferlow lua` (they go to the file's `arg`).
const std::vector<std::string>& ArgsAfterDoubleDash();

// `--log-level NAME|0-6` on a command; sets `level` when given.
void AddLogLevelOption(CLI::App* cmd, std::optional<framework::LogLevel>& level);

}  // namespace host
