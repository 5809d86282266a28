#pragma once

// Sizes given on a benchmark's command line, so growth can be measured:
// "--name=N" or "--name N", taken out of the arguments before the benchmark
// library reads them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace benchflags {

inline int takeSize(int& argc, char** argv, const char* name, int fallback) {
    const std::string flag = std::string("--") + name;
    int value = fallback;
    for (int i = 1; i < argc;) {
        const char* word = argv[i];
        const char* text = nullptr;
        int taken = 0;
        if (std::strncmp(word, flag.c_str(), flag.size()) == 0 && word[flag.size()] == '=') {
            text = word + flag.size() + 1;
            taken = 1;
        } else if (flag == word && i + 1 < argc) {
            text = argv[i + 1];
            taken = 2;
        }
        if (!taken) {
            ++i;
            continue;
        }
        char* end = nullptr;
        const long parsed = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || parsed < 1 || parsed > 100000000) {
            std::fprintf(stderr, "%s wants a whole number from 1 to 100000000, not \"%s\"\n", flag.c_str(), text);
            std::exit(2);
        }
        value = int(parsed);
        for (int j = i; j + taken <= argc; ++j) argv[j] = argv[j + taken];  // moves the closing null too
        argc -= taken;
    }
    return value;
}

}  // namespace benchflags
