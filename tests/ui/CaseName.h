#pragma once

#include <cctype>
#include <string>

namespace uitest {

// A test-name-safe form of a case's description ("pop to root" → "pop_to_root").
inline std::string caseName(const std::string& description) {
    std::string out;
    for (char c : description) {
        const bool word = std::isalnum(static_cast<unsigned char>(c));
        if (word) out += c;
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "case" : out;
}

}  // namespace uitest
