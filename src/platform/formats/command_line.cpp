#include "platform/formats/command_line.h"

namespace quenvo::formats {

std::string buildCommandLine(const std::string& program, const std::string& parameters) {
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
    std::size_t bcount = 0;
    std::size_t i = 0;
    while (i < parameters.size()) {
        const char c = parameters[i];
        if ((c == ' ' || c == '\t') && qcount == 0) {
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
        if (bcount % 2 == 0) {
            current.resize(current.size() - bcount / 2);
            ++qcount;
        } else {
            current.resize(current.size() - bcount / 2 - 1);
            current.push_back('"');
        }
        bcount = 0;
        ++i;
        while (i < parameters.size() && parameters[i] == '"') {
            if (++qcount == 3) {
                current.push_back('"');
                qcount = 0;
            }
            ++i;
        }
        if (qcount == 2) {
            qcount = 0;
        }
    }
    if (started) {
        arguments.push_back(current);
    }
    return arguments;
}

} // namespace quenvo::formats
