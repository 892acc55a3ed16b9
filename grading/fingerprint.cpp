/*
 * Reduces a submission to two 64-bit hashes so that copies can be found. SourceFingerprint
 * tokenizes each line with Tokens and replaces every label and EQU constant with a placeholder
 * numbered in order of definition. It then joins the tokens with spaces and the lines with
 * newlines and hashes the result with FNV-1a. ImageFingerprint hashes the loaded memory eight
 * bytes at a time, seeded with the start address.
 */
#include "grading/fingerprint.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "suite/output_compare.h"

namespace tarvix {

namespace {

// FNV-1a: enough to tell apart the few hundred programs of a class.
std::uint64_t Hash(std::string_view bytes, std::uint64_t hash = 0xCBF29CE484222325u) {
    for (const char c : bytes) {
        // The byte goes through unsigned char so that a byte above 127 is not sign-extended before
        // the xor.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    }
    return hash;
}

bool NameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool NamePart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A line in tokens: names upper-cased, quoted characters kept as they are, blanks and the comment
// dropped.
std::vector<std::string> Tokens(std::string_view line) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    // A ';' outside quotes starts the comment; a ';' inside quotes is consumed by the quote branch
    // and kept.
    while (at < line.size() && line[at] != ';') {
        const char c = line[at];
        if (c == ' ' || c == '\t') {
            ++at;
        } else if (c == '\'' || c == '"') {
            const std::size_t end = line.find(c, at + 1);
            // An unclosed quote takes the rest of the line, ';' included.
            const std::size_t stop = end == std::string_view::npos ? line.size() : end + 1;
            tokens.emplace_back(line.substr(at, stop - at));
            at = stop;
        } else if (NamePart(c)) {
            std::string token;
            // Names and numbers alike are gathered here: "loop1:" gives "LOOP1" and ":".
            for (; at < line.size() && NamePart(line[at]); ++at) {
                token += static_cast<char>(std::toupper(static_cast<unsigned char>(line[at])));
            }
            tokens.push_back(std::move(token));
        } else {
            // Any other character is a token of its own, such as "," or "(".
            tokens.emplace_back(1, c);
            ++at;
        }
    }
    return tokens;
}

}  // namespace

std::uint64_t SourceFingerprint(std::string_view source) {
    std::vector<std::vector<std::string>> lines;
    std::map<std::string, std::string> own;  // a label or constant, and the name it is given
    for (const TextLine& line : SplitLines(source)) {
        std::vector<std::string> tokens = Tokens(line.content);
        if (tokens.empty()) {
            continue;
        }
        const bool label = tokens.size() >= 2 && tokens[1] == ":";
        const bool constant = tokens.size() >= 2 && tokens[1] == "EQU";
        // Every token has at least one character, so tokens[0][0] is safe. NameStart keeps a
        // leading number out, and only a name's first definition gets a placeholder.
        if ((label || constant) && NameStart(tokens[0][0]) && !own.count(tokens[0])) {
            // The first name becomes "#0" and the second "#1". A source's "#0" would be two tokens
            // joined as "# 0 ", so it never matches a placeholder.
            own.emplace(tokens[0], "#" + std::to_string(own.size()));
        }
        lines.push_back(std::move(tokens));
    }
    if (lines.empty()) {
        return 0;
    }
    std::string normal;
    for (const std::vector<std::string>& tokens : lines) {
        for (const std::string& token : tokens) {
            const auto renamed = own.find(token);
            // Renaming happens only after every line has been read, so a label used before its
            // definition is replaced too.
            normal += (renamed != own.end() ? renamed->second : token) + " ";
        }
        // Line breaks stay in the hashed text, so "A B" on one line differs from A and B on two
        // lines.
        normal += "\n";
    }
    return Hash(normal);
}

std::uint64_t ImageFingerprint(const MachineState& state) {
    // Eight bytes a step: every loaded program is hashed, 64 KiB each.
    std::uint64_t hash = 0xCBF29CE484222325u ^ state.StartAddress;
    for (std::size_t at = 0; at < state.Memory.size(); at += 8) {
        std::uint64_t word = 0;
        // The word's value depends on the host's byte order.
        std::memcpy(&word, state.Memory.data() + at, sizeof word);
        hash = (hash ^ word) * 0x100000001B3u;
        // Folding the high bits down spreads their effect, since multiplying alone only carries
        // upward.
        hash ^= hash >> 29;
    }
    return hash;
}

}  // namespace tarvix
