/*
 * Builds a fresh CLI app for each call, registers the pack and keygen commands on it, parses the
 * arguments and returns what the run printed and its status.
 */
#pragma once
// Runs `ferlow ARGS...` in-process with every subcommand, capturing its exit
// status, stdout and stderr.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "host/commands.hpp"

namespace host_test {

struct CommandRun {
    int exitCode = -1;
    std::string out, err;
};

inline CommandRun Ferlow(std::vector<std::string> args) {
    // CLI parsing takes the first argument as the program name.
    args.insert(args.begin(), "ferlow");
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so that vector must not change from here until
    // parsing is over.
    for (auto& a : args) argv.push_back(a.data());
    CLI::App app{"ferlow"};
    CommandRun run;
    host::AddPackCommand(app, run.exitCode);
    host::AddKeygenCommand(app, run.exitCode);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    app.parse(static_cast<int>(argv.size()), argv.data());
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

}  // namespace host_test
