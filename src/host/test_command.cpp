// `ferlow test [DIR|FILE...] [--app APP] [--junit FILE]`: every *_test.lua
// file, each in a fresh host process (`ferlow lua` of this executable), so a
// file that fails, hangs or crashes cannot take the others down. One line per
// file, then a summary; JUnit XML on request; status 0 only when all pass.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "host/cli.hpp"
#include "host/commands.hpp"

// Handed to posix_spawn, so each child host inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace host {

namespace {

// What the command line asked for, shared by all the files of one run. Empty strings mean not
// given: `app` is then searched per file, `dataDir` is made per file and no report is written for
// `junit`. `timeout` is in seconds and applies to each file separately.
struct TestOptions {
    std::vector<std::string> paths;
    std::string app;
    bool noStart = false;
    std::string junit;
    std::string dataDir;
    std::optional<framework::LogLevel> logLevel;
    double timeout = 60;
};

// An empty `outcome` is what makes a finished file count as passed. Its wording matters too: the
// JUnit report treats an outcome starting with "exit" as a failure and the rest as errors.
struct FileResult {
    std::string file;
    bool passed = false;
    std::string outcome;  // "exit 1", "crashed (signal 11)", "timed out after 60 s"
    std::string output;   // what the file wrote, stdout and stderr together
    double seconds = 0;
};

constexpr const char* kSuffix = "_test.lua";

bool IsTestFile(const fs::path& p) {
    const std::string name = p.filename().string();
    // The name must be longer than the suffix, so "a_test.lua" is a test while a file called just
    // "_test.lua" is not.
    return name.size() > std::strlen(kSuffix) && name.ends_with(kSuffix);
}

// Files in the order given; a folder adds its *_test.lua files, sorted, from
// every level below it (hidden folders and build output skipped).
std::vector<std::string> FindTests(const std::vector<std::string>& paths, std::string& problem) {
    // On a path that does not exist, `problem` is set and the list comes back empty, so the caller
    // must look at `problem` before it concludes that there are no tests.
    std::vector<std::string> out;
    for (const auto& given : paths) {
        std::error_code ec;
        // A file named outright is taken whatever its name; the suffix counts only in the folder
        // search. A file given twice is run twice.
        if (fs::is_regular_file(given, ec)) {
            out.push_back(given);
            continue;
        }
        if (!fs::is_directory(given, ec)) {
            problem = given + ": no such file or folder";
            return {};
        }
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(given, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const std::string name = it->path().filename().string();
            // Only entries below the given folder are tested by name, so a search that starts at
            // "." or at a folder called "build" still runs.
            if (it->is_directory(ec) && (name.starts_with(".") || name == "build" || name == "StreamingAssets")) {
                // Without this the iterator would still descend into the folder; `continue` alone
                // skips just the entry itself.
                it.disable_recursion_pending();
                continue;
            }
            // Normalizing keeps the printed names short: "./a/x_test.lua" becomes "a/x_test.lua".
            if (it->is_regular_file(ec) && IsTestFile(it->path())) found.push_back(it->path().lexically_normal().string());
        }
        // Directory iteration has no defined order, so sorting keeps runs comparable. Each folder
        // is sorted by itself, which preserves the order of the arguments.
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

// The package a test belongs to when --app is not given: the nearest folder
// holding an app.json, from the test's own folder up.
std::string FindPackage(const std::string& file) {
    std::error_code ec;
    // The path is made absolute first, as a relative one would run out of parents at the working
    // directory.
    for (fs::path dir = fs::absolute(file, ec).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "app.json", ec)) return dir.string();
        // The parent of the root is the root itself, so without this stop the loop would never end
        // when no app.json is found.
        if (dir == dir.root_path()) break;
    }
    return {};
}

// Asks Linux for the path of the running executable, so the children are the same program as this
// one.
std::string Self() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("ferlow") : p.string();
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs one file in a child `ferlow lua`, its output into a file of `scratch`.
FileResult RunOne(const std::string& file, const TestOptions& o, const fs::path& scratch, int index) {
    // Builds the child's command line, spawns it with its output redirected, polls until it ends
    // or the time is up, and turns the wait status into an outcome. `index` keeps the scratch
    // names of different files apart.
    FileResult r;
    r.file = file;
    std::vector<std::string> args = {Self(), "lua", file};
    const std::string app = o.app.empty() ? FindPackage(file) : o.app;
    if (!app.empty()) {
        args.insert(args.end(), {"--app", app});
        // Without a package there is nothing to start, so --start is passed only together with
        // --app.
        if (!o.noStart) args.push_back("--start");
    }
    // Each file gets data of its own unless told where to keep it.
    const fs::path data = o.dataDir.empty() ? scratch / ("data-" + std::to_string(index)) : fs::path(o.dataDir);
    args.insert(args.end(), {"--data-dir", data.string()});
    if (o.logLevel) args.insert(args.end(), {"--log-level", std::to_string(static_cast<int>(*o.logLevel))});
    std::vector<char*> argv;
    // `argv` points into the strings of `args`, so `args` must not change from here until the
    // spawn. The null entry after the loop ends the list, as posix_spawn requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path out = scratch / ("out-" + std::to_string(index) + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Runs after standard output is opened, in the order added. Both descriptors then share one
    // file position, so the two streams land in the file in the order written and do not overwrite
    // each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // A test that reads its input sees the end of file at once instead of waiting for the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const auto began = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, hence strerror on the result. `passed` keeps
    // its default of false on this path.
    if (spawned != 0) {
        r.outcome = std::string("could not start: ") + std::strerror(spawned);
        return r;
    }
    int status = 0;
    bool timed_out = false;
    // Polled, so a file that hangs is stopped after the time-out.
    for (auto delay = std::chrono::microseconds(200);;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() - began > std::chrono::duration<double>(o.timeout)) {
            // The second waitpid blocks until the killed child is gone, which reaps it and leaves
            // no zombie behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            timed_out = true;
            break;
        }
        std::this_thread::sleep_for(delay);
        // The wait doubles from 200 microseconds (400, 800, up to 12800) and then stays at 20000.
        // Short tests are noticed quickly, while long ones cost few wake-ups.
        delay = std::min(delay * 2, std::chrono::microseconds(20000));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    r.output = ReadAll(out);
    // Tested first, because a child killed for its time-out also reports a signal and would
    // otherwise be listed as crashed.
    if (timed_out) r.outcome = fmt::format("timed out after {} s", o.timeout);
    else if (WIFSIGNALED(status)) r.outcome = fmt::format("crashed (signal {})", WTERMSIG(status));
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) r.outcome = fmt::format("exit {}", WEXITSTATUS(status));
    r.passed = r.outcome.empty();
    return r;
}

std::string XmlEscape(const std::string& s) {
    std::string out;
    // Read as unsigned so that bytes of 0x80 and above do not turn negative and match the control
    // character test; UTF-8 sequences pass through unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // XML 1.0 allows no other control characters.
                if (c < 0x20 && c != '\n' && c != '\t' && c != '\r') out += "\xEF\xBF\xBD";  // U+FFFD
                else out += static_cast<char>(c);
        }
    }
    return out;
}

// Throws when the report cannot be opened or written, and the caller turns that into status 1. For
// example, three files ending with "", "exit 1" and "timed out after 60 s" give tests 3, failures
// 1, errors 1.
void WriteJunit(const std::string& path, const std::vector<FileResult>& results, double seconds) {
    size_t failures = 0, errors = 0;
    for (auto& r : results)
        if (!r.passed) (r.outcome.rfind("exit", 0) == 0 ? failures : errors)++;
    std::ofstream xml(path, std::ios::binary | std::ios::trunc);
    if (!xml) throw std::runtime_error(path + ": cannot write the JUnit report");
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml << fmt::format("<testsuites tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n", results.size(),
                       failures, errors, seconds);
    xml << fmt::format("  <testsuite name=\"ferlow test\" tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n",
                       results.size(), failures, errors, seconds);
    for (auto& r : results) {
        const fs::path p(r.file);
        xml << fmt::format("    <testcase classname=\"{}\" name=\"{}\" file=\"{}\" time=\"{:.3f}\"", XmlEscape(p.parent_path().string()),
                           XmlEscape(p.filename().string()), XmlEscape(r.file), r.seconds);
        if (r.passed) {
            xml << ">\n      <system-out>" << XmlEscape(r.output) << "</system-out>\n    </testcase>\n";
            continue;
        }
        // Must use the same rule as the count at the top, or the totals would not match the
        // elements.
        const char* kind = r.outcome.rfind("exit", 0) == 0 ? "failure" : "error";
        xml << fmt::format(">\n      <{} message=\"{}\">{}</{}>\n    </testcase>\n", kind, XmlEscape(r.outcome),
                           XmlEscape(r.output), kind);
    }
    xml << "  </testsuite>\n</testsuites>\n";
    // Output is buffered, so a full disk may show up only at this flush.
    if (!xml.flush()) throw std::runtime_error(path + ": cannot write the JUnit report");
}

// Takes the options by value because it adds the default path to them. Returns 2 for a bad path
// and 1 for failed tests, no tests found or an unwritable report.
int RunTests(TestOptions o) {
    if (o.paths.empty()) o.paths.push_back(".");
    std::string problem;
    auto files = FindTests(o.paths, problem);
    if (!problem.empty()) {
        std::cerr << "ferlow test: " << problem << "\n";
        return 2;
    }
    // Finding nothing counts as a failure, so a wrong folder in a CI job does not look like
    // success.
    if (files.empty()) {
        std::cerr << "ferlow test: no *_test.lua files found\n";
        return 1;
    }
    std::error_code ec;
    // The process id gives runs that go on at the same time separate folders; the removal below
    // clears what an earlier process with the same id may have left.
    fs::path scratch = fs::temp_directory_path(ec) / fmt::format("ferlow-test-{}", getpid());
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    const auto began = std::chrono::steady_clock::now();
    std::vector<FileResult> results;
    size_t failed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        FileResult r = RunOne(files[i], o, scratch, static_cast<int>(i));
        if (r.passed) {
            std::cout << fmt::format("PASS {} ({:.2f} s)\n", r.file, r.seconds);
        } else {
            ++failed;
            std::cout << fmt::format("FAIL {} ({}, {:.2f} s)\n", r.file, r.outcome, r.seconds);
            std::istringstream lines(r.output);
            for (std::string line; std::getline(lines, line);) std::cout << "    " << line << "\n";
        }
        // Flushed after each file so that progress shows even when the output goes to a pipe.
        std::cout << std::flush;
        results.push_back(std::move(r));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << fmt::format("{} passed, {} failed ({} files, {:.2f} s)\n", files.size() - failed, failed, files.size(),
                             seconds);
    // Can be removed before the report is written, since each result already holds its output in
    // memory.
    fs::remove_all(scratch, ec);
    if (!o.junit.empty()) {
        try {
            WriteJunit(o.junit, results, seconds);
        } catch (const std::exception& e) {
            std::cerr << "ferlow test: " << e.what() << "\n";
            return 1;
        }
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

// The callback shares ownership of the options, which keeps the fields that CLI11 fills alive
// until the command runs.
void AddTestCommand(CLI::App& root, int& exitCode) {
    auto o = std::make_shared<TestOptions>();
    auto* cmd = root.add_subcommand("test", "Run every *_test.lua file, each in a fresh host");
    cmd->add_option("PATHS", o->paths, "Test files, or folders to search for *_test.lua (default: .)");
    cmd->add_option("--app", o->app,
                    "The package the tests run against (default: the nearest folder with an app.json above each file)");
    cmd->add_flag("--no-start", o->noStart, "Load the package's folders and bundles only; do not run its start-up");
    cmd->add_option("--junit", o->junit, "Write a JUnit XML report to FILE");
    cmd->add_option("--data-dir", o->dataDir, "Writable data folder for every file (default: a fresh one per file)");
    // Zero and negative values are rejected while parsing, so the polling loop has a positive
    // limit.
    cmd->add_option("--timeout", o->timeout, "Stop a file that runs longer than this many seconds (default 60)")
        ->check(CLI::PositiveNumber);
    AddLogLevelOption(cmd, o->logLevel);
    cmd->callback([o, &exitCode] { exitCode = RunTests(*o); });
}

}  // namespace host
