// The command line's conventions, shared by every subcommand: a bare `ferlow`
// prints the help, `--version`/`-V` the version, an unknown command or option
// is a usage error (status 2, one message on stderr, a suggestion when a known
// name is close), and `--` ends the options of `ferlow lua`.
#include "host/cli.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "host/commands.hpp"

#ifndef FERLOW_VERSION
#define FERLOW_VERSION "0.0.0"
#endif

namespace host {

namespace {

// RunCli refills this one vector, so a reference from ArgsAfterDoubleDash() stays valid but shows
// the words of the latest run.
std::vector<std::string>& TailArgs() {
    static std::vector<std::string> tail;
    return tail;
}

// Edit distance, for "did you mean": names are short, so the plain table is fine.
size_t Distance(const std::string& a, const std::string& b) {
    // Only one row of the table is kept: before pass i, row[j] is the distance from the first i -
    // 1 letters of a to the first j of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // The row is overwritten in place, so diag and up save the old values at j - 1 and j. For
        // "tst" and "test" the last cell comes to 1, the missing letter.
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// The closest candidate within two edits (or one that the word starts), else empty.
std::string Closest(const std::string& word, const std::vector<std::string>& candidates) {
    std::string best;
    // With a strict comparison, 3 admits distances 0 to 2, and on a tie the earlier candidate
    // stays.
    size_t best_d = 3;
    for (const auto& c : candidates) {
        size_t d = Distance(word, c);
        // "--log" is 6 edits from "--log-level" but starts it. This rule applies only while
        // nothing is found and leaves best_d at 3, so a later candidate within two edits still
        // wins.
        if (d < best_d || (best.empty() && word.size() >= 3 && c.rfind(word, 0) == 0)) {
            best = c;
            best_d = std::min(d, best_d);
        }
    }
    return best;
}

// Short names are included too, and the dashes CLI11 strips are put back, so entries compare
// directly with words as typed.
std::vector<std::string> LongNames(const CLI::App& cmd) {
    std::vector<std::string> names;
    for (const CLI::Option* o : cmd.get_options()) {
        for (const auto& l : o->get_lnames()) names.push_back("--" + l);
        for (const auto& s : o->get_snames()) names.push_back("-" + s);
    }
    return names;
}

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // Without a filter CLI11 lists only the subcommands already parsed, and this runs before
    // parsing.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

std::string CommandList(const CLI::App& app) {
    std::string list;
    // Names are padded to eight columns: "run" gets five spaces, and a name of eight or more
    // letters still gets one.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        list += "  " + sub->get_name() + std::string(sub->get_name().size() < 8 ? 8 - sub->get_name().size() : 1, ' ') +
                sub->get_description() + "\n";
    return list;
}

int UsageError(const std::string& who, const std::string& message, const std::string& suggestion,
               const std::string& helpHint) {
    std::cerr << who << ": " << message << "\n";
    if (!suggestion.empty()) std::cerr << "did you mean " << suggestion << "?\n";
    std::cerr << helpHint << "\n";
    return 2;
}

}  // namespace

const std::vector<std::string>& ArgsAfterDoubleDash() { return TailArgs(); }

namespace {
// The index is cast to framework::LogLevel and also accepted as a digit, so the order must follow
// that enum.
const char* const kLevelNames[] = {"all", "debug", "info", "warn", "error", "fatal", "off"};
}

// The callback keeps a reference to level, so level must outlive the parse; without the option it
// is left untouched.
void AddLogLevelOption(CLI::App* cmd, std::optional<framework::LogLevel>& level) {
    cmd->add_option_function<std::string>(
           "--log-level",
           [&level](const std::string& v) {
               for (int i = 0; i < 7; ++i)
                   if (v == kLevelNames[i] || v == std::to_string(i)) level = static_cast<framework::LogLevel>(i);
           },
           "Level of the framework's log and Logger from the start-up on: all, debug, info, warn, error, fatal, "
           "off or 0-6 (default: warn; Logger.Log writes at debug)")
        ->check(CLI::IsMember({"all", "debug", "info", "warn", "error", "fatal", "off", "0", "1", "2", "3", "4", "5",
                               "6"}));
}

int RunCli(int argc, char** argv) {
    CLI::App app{"ferlow: runs, packs and tests games written in Lua", "ferlow"};
    app.set_version_flag("-V,--version", std::string("ferlow ") + FERLOW_VERSION);
    app.require_subcommand(0, 1);
    // The commands' callbacks write here while app.parse() runs, so the command is already over
    // when parse() returns.
    int exitCode = 0;
    AddRunCommand(app, exitCode);
    AddPackCommand(app, exitCode);
    AddLuaCommand(app, exitCode);
    AddTestCommand(app, exitCode);
    AddNewCommand(app, exitCode);
    AddKeygenCommand(app, exitCode);
    AddDevCommand(app, exitCode);

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cout << app.help();
        return 0;
    }
    const CLI::App* command = nullptr;
    // Checked ahead of CLI11 so that an unknown command gets the command list and a suggestion. If
    // the first word is an option, command stays null.
    if (!args[0].empty() && args[0][0] != '-') {
        auto names = CommandNames(app);
        if (std::find(names.begin(), names.end(), args[0]) == names.end())
            return UsageError("ferlow", "unknown command " + args[0] + "\ncommands:\n" + CommandList(app),
                              Closest(args[0], names), "Run 'ferlow --help' for more.");
        command = app.get_subcommand(args[0]);
    }
    // Everything after the first `--` of `ferlow lua` belongs to the file,
    // whatever it looks like.
    TailArgs().clear();
    if (command && command->get_name() == "lua") {
        // For "lua a.lua -- -x" the tail becomes "-x" and CLI11 sees only "lua a.lua". The copy
        // comes first because erase drops those words.
        auto dd = std::find(args.begin() + 1, args.end(), "--");
        if (dd != args.end()) {
            TailArgs().assign(dd + 1, args.end());
            args.erase(dd, args.end());
        }
    }
    // parse() consumes its vector, so the words are kept in typed order for the error message
    // below.
    const std::vector<std::string> words = args;
    std::reverse(args.begin(), args.end());  // CLI11 takes the vector back to front
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests are ParseErrors too, so they must be caught before the general
        // handler, which would report them as usage errors.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        const std::string who = command ? "ferlow " + command->get_name() : "ferlow";
        const std::string hint = "Run '" + who + " --help' for the options.";
        std::string message = e.what(), suggestion;
        if (dynamic_cast<const CLI::ExtrasError*>(&e) && command) {
            // The first word that looks like an option the command lacks.
            const auto names = LongNames(*command);
            for (const auto& w : words) {
                // The value is cut off, so "--levl=3" is reported as "--levl". If no word
                // qualifies, CLI11's own message stays.
                std::string word = w.substr(0, w.find('='));
                if (word.size() < 2 || word[0] != '-' || word == "--" ||
                    std::find(names.begin(), names.end(), word) != names.end())
                    continue;
                message = "unknown option " + word;
                suggestion = Closest(word, names);
                break;
            }
        }
        return UsageError(who, message, suggestion, hint);
    }
    return exitCode;
}

}  // namespace host
