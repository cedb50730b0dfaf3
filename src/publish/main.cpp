/*
 * Hands the arguments after the program name to publish::Run and exits with its result.
 */
#include "publish/publish.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return quenvo::publish::Run(args, std::cout, std::cerr);
}
