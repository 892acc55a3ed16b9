#include "editor/source_alignment.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "assembler/assembler.h"

namespace tarvix {

namespace {

bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;  // the image keeps tabs and turns NUL into a blank
}

// The text as rows and lines are compared: runs of blanks as one blank, none at the ends.
std::string CompareKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    bool pendingBlank = false;
    for (char c : text) {
        if (IsBlank(c)) {
            pendingBlank = !key.empty();
            continue;
        }
        if (pendingBlank) {
            key += ' ';
            pendingBlank = false;
        }
        key += c;
    }
    return key;
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameByte(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// How many characters of a key its leading "NAME:" labels take, with the blank after them.
std::size_t LabelsLength(std::string_view key) {
    std::size_t labels = 0;
    while (labels < key.size() && IsNameStart(key[labels])) {
        std::size_t at = labels;
        while (at < key.size() && IsNameByte(key[at])) {
            ++at;
        }
        if (at < key.size() && key[at] == ' ') {
            ++at;
        }
        if (at >= key.size() || key[at] != ':') {
            break;
        }
        ++at;
        if (at < key.size() && key[at] == ' ') {
            ++at;
        }
        labels = at;
    }
    return labels;
}

struct Keyed {
    explicit Keyed(std::string_view text) : key(CompareKey(text)), labels(LabelsLength(key)) {}
    // The key after its labels.
    std::string_view Statement() const { return std::string_view(key).substr(labels); }

    std::string key;
    std::size_t labels = 0;
};

// The row's statement is the line's, and the labels the row carries end with the line's own.
bool SameStatement(const Keyed& row, const Keyed& line) {
    if (row.Statement() != line.Statement() || !row.key.ends_with(line.key)) {
        return false;
    }
    const std::size_t before = row.key.size() - line.key.size();
    return before == 0 || row.key[before - 1] == ' ';
}

// A row cut by the image (or by the listing's own limit) ends inside its line's statement.
bool CutStatement(const Keyed& row, const Keyed& line) {
    const std::string_view statement = line.Statement();
    return statement.size() > row.Statement().size() && statement.starts_with(row.Statement());
}

// A cut row is looked up by this much of its statement; a statement cut shorter than this (labels
// handed on took nearly the whole text) is not matched.
constexpr std::size_t kCutLookup = 16;

using LineIndex = std::unordered_map<std::string_view, std::vector<int>>;

// The first line from `next` on, of those listed under key, that `matches` accepts; -1 if none.
template <typename Matches>
int FirstFrom(const LineIndex& index, std::string_view key, int next, Matches matches) {
    const auto it = index.find(key);
    if (it == index.end()) {
        return -1;
    }
    for (auto c = std::lower_bound(it->second.begin(), it->second.end(), next);
         c != it->second.end(); ++c) {
        if (matches(*c)) {
            return *c;
        }
    }
    return -1;
}

}  // namespace

std::vector<int> AlignRowsToLines(const std::vector<std::string_view>& rowTexts,
                                  const std::vector<std::string_view>& sourceLines) {
    std::vector<Keyed> lines;
    lines.reserve(sourceLines.size());
    for (std::string_view text : sourceLines) {
        lines.emplace_back(text.substr(0, kMaxImageTextLength));
    }
    // Lines by statement and by the start of it, each list in line order, so that a row finds its
    // next line without a walk over every line between: a source that no longer fits its image
    // costs no more than one that does.
    LineIndex byStatement;
    LineIndex byStart;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string_view statement = lines[i].Statement();
        if (!statement.empty()) {
            byStatement[statement].push_back(i);
        }
        if (statement.size() > kCutLookup) {
            byStart[statement.substr(0, kCutLookup)].push_back(i);
        }
    }

    std::vector<int> result(rowTexts.size(), 0);
    int next = 0;  // the first line a row may take
    for (std::size_t r = 0; r < rowTexts.size(); ++r) {
        const Keyed row(rowTexts[r]);
        const std::string_view statement = row.Statement();
        if (statement.empty()) {
            continue;
        }
        int found = FirstFrom(byStatement, statement, next,
                              [&](int i) { return SameStatement(row, lines[i]); });
        if (statement.size() >= kCutLookup) {
            const int cut = FirstFrom(byStart, statement.substr(0, kCutLookup), next,
                                      [&](int i) { return CutStatement(row, lines[i]); });
            if (cut >= 0 && (found < 0 || cut < found)) {
                found = cut;
            }
        }
        if (found >= 0) {
            result[r] = found + 1;
            next = found + 1;
        }
    }
    return result;
}

std::vector<int> LineOfEachAddress(const MemoryListing& listing,
                                   const std::vector<std::string_view>& sourceLines) {
    std::vector<std::uint16_t> addresses;
    std::vector<std::string> texts;
    for (int address = 0; address < listing.RowCount(); ++address) {
        std::string text = listing.ListingText(static_cast<std::uint16_t>(address));
        if (!text.empty()) {
            addresses.push_back(static_cast<std::uint16_t>(address));
            texts.push_back(std::move(text));
        }
    }
    const std::vector<int> found =
        AlignRowsToLines(std::vector<std::string_view>(texts.begin(), texts.end()), sourceLines);
    std::vector<int> lines(MemoryListing::kRows, 0);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        lines[addresses[i]] = found[i];
    }
    return lines;
}

}  // namespace tarvix
