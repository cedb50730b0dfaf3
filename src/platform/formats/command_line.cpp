/*
 * Builds and parses Windows-style command lines: buildCommandLine quotes the program path,
 * splitCommandLineArguments walks the parameter text one character at a time, tracking quoting and
 * pending backslashes, and joinCommandLineArguments writes the matching quoting so that splitting
 * its output gives the same arguments back.
 */
#include "platform/formats/command_line.h"

namespace quenvo::formats {

std::string buildCommandLine(const std::string& program, const std::string& parameters) {
    // A path already holding a mark is taken as quoted by the caller; one without is wrapped even
    // when it has no blanks.
    std::string line = program.find('"') != std::string::npos ? program : "\"" + program + "\"";
    if (!parameters.empty()) {
        line += ' ';
        line += parameters;
    }
    return line;
}

std::vector<std::string> splitCommandLineArguments(const std::string& parameters) {
    std::vector<std::string> arguments;
    std::string current;
    bool started = false;
    // qcount is 1 inside quoting and 0 outside between characters; a run of marks counts
    // through 2 and 3 as CommandLineToArgvW does.
    int qcount = 0;
    // Counts the backslashes just pushed into current, so that a following mark can take back the
    // half, or half plus one, that escaping consumed.
    std::size_t bcount = 0;
    std::size_t i = 0;
    while (i < parameters.size()) {
        const char c = parameters[i];
        if ((c == ' ' || c == '\t') && qcount == 0) {
            // Only a started argument is pushed, so runs of blanks give no empty arguments, while
            // a quoted empty pair still gives one.
            if (started) {
                arguments.push_back(current);
                current.clear();
                started = false;
            }
            bcount = 0;
            ++i;
            continue;
        }
        started = true;
        if (c == '\\') {
            current.push_back(c);
            ++bcount;
            ++i;
            continue;
        }
        if (c != '"') {
            current.push_back(c);
            bcount = 0;
            ++i;
            continue;
        }
        // Example: after a, two backslashes then a mark leave a and one backslash and open
        // quoting; three backslashes then a mark leave a, one backslash and a literal mark.
        if (bcount % 2 == 0) {
            current.resize(current.size() - bcount / 2);
            ++qcount;
        } else {
            current.resize(current.size() - bcount / 2 - 1);
            current.push_back('"');
        }
        bcount = 0;
        ++i;
        // Each further mark counts on; reaching 3 adds one literal mark and resets. Example:
        // inside quoting (1), two marks reach 3, giving a literal mark and ending the quoting.
        while (i < parameters.size() && parameters[i] == '"') {
            if (++qcount == 3) {
                current.push_back('"');
                qcount = 0;
            }
            ++i;
        }
        // A run ending on 2, such as two marks outside quoting, opens and closes quoting with
        // nothing added.
        if (qcount == 2) {
            qcount = 0;
        }
    }
    if (started) {
        arguments.push_back(current);
    }
    return arguments;
}

std::string joinCommandLineArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        // The address comparison puts a blank before every argument but the first, even when equal
        // arguments repeat.
        if (&argument != &arguments.front()) {
            text += ' ';
        }
        // An empty argument falls through to quoting and is written as two marks, so that it
        // survives splitting.
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            text += argument;
            continue;
        }
        text += '"';
        std::size_t backslashes = 0;
        for (const char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a mark are doubled and the mark escaped; others are literal.
            text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            text += c;
        }
        // Backslashes before the closing mark are doubled so that it stays a closing mark.
        text.append(backslashes * 2, '\\');
        text += '"';
    }
    return text;
}

} // namespace quenvo::formats
