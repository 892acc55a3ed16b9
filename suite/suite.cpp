/*
 * Reads a teacher's test suite from TOML text into Suite and SuiteTest values, and computes grades
 * from it. ParseSuite lets toml++ build a tree, and SuiteReader walks it: top-level keys first,
 * then the suite-wide limits into a defaults test, then each [[test]] table as a copy of those
 * defaults with its own values laid over them. Every check stops at the first fault and leaves one
 * message of the form "source:line: campo FIELD: why". PublicSuiteText checks the same text, then
 * removes the hidden tests and prints what is left. ReadSuite reads a file and names an untitled
 * suite after the file.
 */
#include "suite/suite.h"

#include <toml++/toml.h>

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <span>
#include <sstream>

#include "core/hex_text.h"
#include "core/machine_state.h"
#include "core/text.h"
#include "image/image_loader.h"
#include "suite/output_compare.h"

namespace tarvix {

namespace {

// The top-level keys accepted; their order is also the order of the list shown when an unknown key
// is found.
constexpr std::string_view kSuiteKeys[] = {
    "title",   "scale",       "max_steps",          "max_output",
    "compare", "ignore_case", "ignore_blank_lines", "test"};
// The keys accepted inside each [[test]] table; the suite-wide limit keys appear here too, so a
// test can override them.
constexpr std::string_view kTestKeys[] = {"name",
                                          "input",
                                          "output",
                                          "points",
                                          "registers",
                                          "memory",
                                          "expect_registers",
                                          "expect_memory",
                                          "expect_flags",
                                          "max_steps",
                                          "max_output",
                                          "compare",
                                          "ignore_case",
                                          "ignore_blank_lines",
                                          "feedback",
                                          "hidden"};

// Walks the parsed document; the first fault ends the walk with its message.
class SuiteReader {
public:
    // m_sourceName is a reference, so the reader must not outlive the string it was given;
    // ParseSuite keeps both in the same scope.
    explicit SuiteReader(const std::string& sourceName) : m_sourceName(sourceName) {}

    const std::string& Error() const { return m_error; }

    // Always returns false, so callers can write return Fail(...). A reported line of 0 is shown
    // as 1.
    bool Fail(const toml::source_region& where, const std::string& field, const std::string& why) {
        m_error = m_sourceName + ":" +
                  std::to_string(std::max<std::uint32_t>(where.begin.line, 1)) + ": campo " +
                  field + ": " + why;
        return false;
    }

    bool OnlyKnownKeys(const toml::table& table, const std::string& prefix,
                       std::span<const std::string_view> known) {
        // Builds the list of allowed keys as "a, b e c": no separator before the first, " e "
        // before the last, and commas elsewhere.
        for (auto&& [key, node] : table) {
            if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
                std::string list;
                for (std::size_t i = 0; i < known.size(); ++i) {
                    list += (i == 0                  ? ""
                             : i + 1 == known.size() ? " e "
                                                     : ", ") +
                            std::string(known[i]);
                }
                return Fail(key.source(), prefix + std::string(key.str()),
                            "chiave sconosciuta (si possono usare " + list + ")");
            }
        }
        return true;
    }

    bool Integer(const toml::node& node, const std::string& field, std::int64_t min,
                 std::int64_t max, std::int64_t& value) {
        // Only TOML integers are accepted; a float or a string fails here. The value is stored
        // even when the range check then fails.
        const toml::value<std::int64_t>* integer = node.as_integer();
        if (!integer) {
            return Fail(node.source(), field, "deve essere un numero intero");
        }
        value = integer->get();
        if (value < min || value > max) {
            return Fail(node.source(), field,
                        "il valore " + std::to_string(value) + " è fuori dall'intervallo da " +
                            std::to_string(min) + " a " + std::to_string(max));
        }
        return true;
    }

    bool Count(const toml::node& node, const std::string& field, std::int64_t min, std::int64_t max,
               std::uint64_t& value) {
        // Callers pass a minimum of 0 or 1, so the value is never negative when cast to unsigned.
        std::int64_t count = 0;
        if (!Integer(node, field, min, max, count)) {
            return false;
        }
        value = static_cast<std::uint64_t>(count);
        return true;
    }

    bool Text(const toml::node& node, const std::string& field, std::string& latin1) {
        const toml::value<std::string>* text = node.as_string();
        if (!text) {
            return Fail(node.source(), field, "deve essere un testo tra virgolette");
        }
        char32_t refused = 0;
        // The first character above U+00FF stops the conversion, and its code point goes into the
        // message.
        std::optional<std::string> converted = Utf8ToLatin1(text->get(), refused);
        if (!converted) {
            return Fail(node.source(), field,
                        "il carattere U+" + FormatHex(refused, 4) +
                            " non esiste tra i caratteri a 8 bit della macchina (Latin-1, fino "
                            "a U+00FF)");
        }
        latin1 = std::move(*converted);
        return true;
    }

    bool Compare(const toml::node& node, const std::string& field, CompareMode& mode) {
        constexpr std::pair<std::string_view, CompareMode> kModes[] = {
            {"lines", CompareMode::Lines},
            {"exact", CompareMode::Exact},
            {"contains", CompareMode::Contains},
            {"regex", CompareMode::Regex}};
        // A value that is not a string fails with the same message as an unknown mode name.
        const toml::value<std::string>* text = node.as_string();
        for (const auto& [name, value] : kModes) {
            if (text && text->get() == name) {
                mode = value;
                return true;
            }
        }
        return Fail(node.source(), field,
                    "deve essere \"lines\", \"exact\", \"contains\" o \"regex\"");
    }

    bool Boolean(const toml::node& node, const std::string& field, bool& value) {
        const toml::value<bool>* flag = node.as_boolean();
        if (!flag) {
            return Fail(node.source(), field, "deve essere true o false");
        }
        value = flag->get();
        return true;
    }

    bool Flags(const toml::node& node, const std::string& field, FlagValues& flags) {
        const toml::table* table = Table(node, field, "{ Z = 1, C = 0 }");
        if (!table) {
            return false;
        }
        for (auto&& [key, value] : *table) {
            const std::string name(key.str());
            // Each flag takes true/false or 0/1. Flags not named in the table keep their nullopt,
            // which means they are not checked.
            std::optional<bool>* flag = name == "Z"   ? &flags.Z
                                        : name == "N" ? &flags.N
                                        : name == "C" ? &flags.C
                                        : name == "V" ? &flags.V
                                                      : nullptr;
            if (!flag) {
                return Fail(key.source(), field + "." + name,
                            "flag sconosciuto (si possono usare Z, N, C e V)");
            }
            if (const toml::value<bool>* boolean = value.as_boolean()) {
                *flag = boolean->get();
                continue;
            }
            std::int64_t bit = 0;
            if (!Integer(value, field + "." + name, 0, 1, bit)) {
                return false;
            }
            *flag = bit == 1;
        }
        return true;
    }

    const toml::table* Table(const toml::node& node, const std::string& field,
                             const char* example) {
        // On failure, Fail has already recorded the message, so callers only return false on a
        // null result.
        const toml::table* table = node.as_table();
        if (!table) {
            Fail(node.source(), field,
                 std::string("deve essere una tabella, per esempio ") + example);
        }
        return table;
    }

    bool Registers(const toml::node& node, const std::string& field,
                   std::vector<RegisterValue>& registers) {
        const toml::table* table = Table(node, field, "{ R1 = 5, PC = 0x0100 }");
        if (!table) {
            return false;
        }
        for (auto&& [key, value] : *table) {
            const std::string name(key.str());
            int index = -1;
            // Compares the key against RegisterName for each index up to kRegisterSP, so matching
            // is case-sensitive: "r1" is refused.
            for (int i = 0; i <= kRegisterSP; ++i) {
                if (RegisterName(i) == name) {
                    index = i;
                }
            }
            if (index < 0) {
                return Fail(key.source(), field + "." + name,
                            "registro sconosciuto (si possono usare R0-R15, PC e SP)");
            }
            std::int64_t word = 0;
            // Negative values from -0x8000 are kept in two's complement: -1 becomes 0xFFFF.
            if (!Integer(value, field + "." + name, -0x8000, 0xFFFF, word)) {
                return false;
            }
            registers.push_back({index, static_cast<std::uint16_t>(word)});
        }
        // Sorted by index, so the order of keys in the TOML text has no effect on the result.
        std::sort(registers.begin(), registers.end(),
                  [](const RegisterValue& a, const RegisterValue& b) { return a.index < b.index; });
        return true;
    }

    bool Memory(const toml::node& node, const std::string& field,
                std::vector<MemoryBlock>& blocks) {
        const toml::table* table = Table(node, field, "{ \"2000\" = [0x41, 0x42] }");
        if (!table) {
            return false;
        }
        // Different keys can name the same address, such as "200" and "0200"; the map catches them
        // and keeps each key to report overlaps later.
        std::map<std::uint32_t, const toml::key*> keys;
        for (auto&& [key, value] : *table) {
            const std::string name = field + "." + std::string(key.str());
            const std::optional<std::uint32_t> address = ParseHexField<4>(key.str());
            if (!address) {
                return Fail(key.source(), name,
                            "'" + std::string(key.str()) +
                                "' non è un indirizzo esadecimale di 1-4 cifre, come \"2000\"");
            }
            if (keys.count(*address)) {
                return Fail(
                    key.source(), name,
                    "l'indirizzo " + HexDigits(*address, 4) + " è già dato in questa tabella");
            }
            keys[*address] = &key;
            const toml::array* array = value.as_array();
            if (!array) {
                return Fail(value.source(), name,
                            "deve essere un elenco di byte, per esempio [0x41, 0x42]");
            }
            if (array->empty()) {
                return Fail(value.source(), name, "l'elenco è vuoto: scrivete almeno un byte");
            }
            // The 16-bit cast is safe because ParseHexField<4> allows at most four digits; the end
            // check below still uses the 32-bit address, so it cannot wrap.
            MemoryBlock block{static_cast<std::uint16_t>(*address), {}};
            for (std::size_t i = 0; i < array->size(); ++i) {
                std::int64_t byte = 0;
                if (!Integer((*array)[i], name + "[" + std::to_string(i + 1) + "]", -0x80, 0xFF,
                             byte)) {
                    return false;
                }
                block.bytes.push_back(static_cast<std::uint8_t>(byte));
            }
            // "FFFE" with three bytes reaches 0x10001 and is refused instead of wrapping around to
            // address 0.
            if (*address + block.bytes.size() > MachineState::kMemorySize) {
                return Fail(value.source(), name,
                            std::to_string(block.bytes.size()) + " byte da " +
                                HexDigits(*address, 4) + " vanno oltre l'indirizzo FFFF");
            }
            blocks.push_back(std::move(block));
        }
        std::sort(blocks.begin(), blocks.end(),
                  [](const MemoryBlock& a, const MemoryBlock& b) { return a.address < b.address; });
        // After sorting, checking adjacent blocks is enough to find any overlap: "2000" with four
        // bytes ends at 0x2004, which passes "2002", and the later block's key is the one
        // reported.
        for (std::size_t i = 1; i < blocks.size(); ++i) {
            const MemoryBlock& before = blocks[i - 1];
            if (before.address + before.bytes.size() > blocks[i].address) {
                const toml::key& key = *keys[blocks[i].address];
                return Fail(
                    key.source(), field + "." + std::string(key.str()),
                    "questi byte si sovrappongono a quelli da " + HexDigits(before.address, 4));
            }
        }
        return true;
    }

    // The suite's defaults, then the test's own values over them.
    bool Limits(const toml::table& table, const std::string& prefix, SuiteTest& test) {
        if (const toml::node* node = table.get("max_steps")) {
            if (!Count(*node, prefix + "max_steps", 1, kMaxStepsLimit, test.maxSteps)) {
                return false;
            }
        }
        if (const toml::node* node = table.get("max_output")) {
            if (!Count(*node, prefix + "max_output", 0, kMaxOutputLimit, test.maxOutput)) {
                return false;
            }
        }
        const toml::node* node = nullptr;
        // Each assignment-and-test reads one key only if the previous step succeeded; a missing
        // key counts as success.
        return (!(node = table.get("compare")) ||
                Compare(*node, prefix + "compare", test.compare.mode)) &&
               (!(node = table.get("ignore_case")) ||
                Boolean(*node, prefix + "ignore_case", test.compare.ignoreCase)) &&
               (!(node = table.get("ignore_blank_lines")) ||
                Boolean(*node, prefix + "ignore_blank_lines", test.compare.ignoreBlankLines));
    }

    // Each line of a regex test's output is a pattern: a bad one is the suite's fault, found here
    // and not once per student.
    bool Patterns(const toml::table& table, const std::string& prefix, const SuiteTest& test) {
        // Only regex mode with an expected output has patterns to check.
        if (test.compare.mode != CompareMode::Regex || !test.output) {
            return true;
        }
        const std::vector<TextLine> lines = SplitLines(*test.output);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string why = PatternError(lines[i].content, test.compare.ignoreCase);
            if (!why.empty()) {
                // table.get("output") is not null here, because test.output is set only when that
                // key exists.
                return Fail(table.get("output")->source(), prefix + "output",
                            "la riga " + std::to_string(i + 1) +
                                " non è un'espressione regolare valida (" + why + ")");
            }
        }
        return true;
    }

    bool Test(const toml::table& table, const std::string& prefix, SuiteTest& test) {
        // Unknown keys are refused before anything else is read, so a misspelt key is reported
        // ahead of any other fault.
        if (!OnlyKnownKeys(table, prefix, kTestKeys) || !Limits(table, prefix, test)) {
            return false;
        }
        const toml::node* name = table.get("name");
        if (!name) {
            return Fail(table.source(), prefix + "name", "manca il nome della prova");
        }
        const toml::value<std::string>* nameText = name->as_string();
        if (!nameText || nameText->get().empty()) {
            return Fail(name->source(), prefix + "name", "deve essere un testo non vuoto");
        }
        test.name = nameText->get();
        std::int64_t points = 0;
        if (const toml::node* node = table.get("points")) {
            if (!Integer(*node, prefix + "points", 0, kMaxTestPoints, points)) {
                return false;
            }
            test.points = points;
        }
        if (const toml::node* node = table.get("input")) {
            if (!Text(*node, prefix + "input", test.input)) {
                return false;
            }
        }
        if (const toml::node* node = table.get("output")) {
            // The optional is created before conversion, because Text writes into its string.
            test.output.emplace();
            if (!Text(*node, prefix + "output", *test.output)) {
                return false;
            }
        }
        if (const toml::node* node = table.get("feedback")) {
            // The feedback is kept as UTF-8 and not converted to Latin-1; it is shown only through
            // Html.
            const toml::value<std::string>* text = node->as_string();
            if (!text) {
                return Fail(node->source(), prefix + "feedback",
                            "deve essere un testo tra virgolette");
            }
            test.feedback = text->get();
        }
        const toml::node* node = nullptr;
        // The remaining keys are read in a fixed order, and Patterns runs last, after ignore_case
        // is known.
        if (!((!(node = table.get("hidden")) || Boolean(*node, prefix + "hidden", test.hidden)) &&
              (!(node = table.get("registers")) ||
               Registers(*node, prefix + "registers", test.registers)) &&
              (!(node = table.get("memory")) || Memory(*node, prefix + "memory", test.memory)) &&
              (!(node = table.get("expect_registers")) ||
               Registers(*node, prefix + "expect_registers", test.expectRegisters)) &&
              (!(node = table.get("expect_memory")) ||
               Memory(*node, prefix + "expect_memory", test.expectMemory)) &&
              (!(node = table.get("expect_flags")) ||
               Flags(*node, prefix + "expect_flags", test.expectFlags)) &&
              Patterns(table, prefix, test))) {
            return false;
        }
        // A test that checks nothing would give its points to any program that halts.
        if (!test.output && test.expectRegisters.empty() && test.expectMemory.empty() &&
            !test.expectFlags.Any()) {
            return Fail(table.source(), prefix + "output",
                        "la prova non controlla niente: servono output, expect_registers, "
                        "expect_memory o expect_flags");
        }
        // Blanks and line ends alone are found in any output.
        if (test.output && test.compare.mode == CompareMode::Contains &&
            test.output->find_first_not_of(" \t\r\n") == std::string::npos) {
            return Fail(table.get("output")->source(), prefix + "output",
                        "con compare = \"contains\" un testo vuoto si trova in qualunque uscita: "
                        "non controlla niente");
        }
        return true;
    }

    bool Document(const toml::table& root, Suite& suite) {
        if (!OnlyKnownKeys(root, "", kSuiteKeys)) {
            return false;
        }
        if (const toml::node* title = root.get("title")) {
            const toml::value<std::string>* text = title->as_string();
            if (!text) {
                return Fail(title->source(), "title", "deve essere un testo tra virgolette");
            }
            suite.title = text->get();
        }
        if (const toml::node* scale = root.get("scale")) {
            // scale must be between 1 and kMaxScale; when the key is absent, Suite's own default
            // stays.
            if (!Integer(*scale, "scale", 1, kMaxScale, suite.scale)) {
                return false;
            }
        }
        // The built-in limits first, then any suite-wide keys over them; each test then starts as
        // a copy.
        SuiteTest defaults;
        defaults.maxSteps = kDefaultMaxSteps;
        defaults.maxOutput = kDefaultMaxOutput;
        if (!Limits(root, "", defaults)) {
            return false;
        }
        const toml::node* tests = root.get("test");
        const toml::array* list = tests ? tests->as_array() : nullptr;
        // A missing "test" key, one that is not an array, and an empty array all give the same
        // message.
        if (!list || list->empty()) {
            return Fail(tests ? tests->source() : root.source(), "test",
                        "servono una o più prove, ciascuna scritta come [[test]]");
        }
        std::map<std::string, std::uint32_t> lines;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string prefix = "test[" + std::to_string(i + 1) + "].";
            const toml::table* table = (*list)[i].as_table();
            if (!table) {
                // The field name drops the prefix's trailing dot, for example "test[2]".
                return Fail((*list)[i].source(), prefix.substr(0, prefix.size() - 1),
                            "una prova deve essere una tabella [[test]]");
            }
            SuiteTest test = defaults;
            if (!Test(*table, prefix, test)) {
                return false;
            }
            // The map keeps each name's table line, so a duplicate name is reported together with
            // where it was first used.
            const auto [at, added] = lines.emplace(test.name, table->source().begin.line);
            if (!added) {
                return Fail(table->get("name")->source(), prefix + "name",
                            "il nome \"" + test.name + "\" è già usato dalla prova della riga " +
                                std::to_string(at->second));
            }
            suite.tests.push_back(std::move(test));
        }
        return true;
    }

private:
    const std::string& m_sourceName;
    std::string m_error;
};

}  // namespace

std::string RegisterName(int index) {
    // kRegisterPC and kRegisterSP get their own names; every other index is printed as R followed
    // by its number.
    if (index == kRegisterPC) {
        return "PC";
    }
    if (index == kRegisterSP) {
        return "SP";
    }
    return "R" + std::to_string(index);
}

std::int64_t Suite::MaxPoints() const {
    // Sums every test, hidden ones included, unlike StudentCheck::maxPoints.
    return std::accumulate(tests.begin(), tests.end(), std::int64_t{0},
                           [](std::int64_t sum, const SuiteTest& t) { return sum + t.points; });
}

std::int64_t Suite::GradeHundredths(std::int64_t points) const {
    const std::int64_t max = MaxPoints();
    // With no scale or no points possible, the grade is 0, which also avoids dividing by zero.
    if (scale == 0 || max == 0) {
        return 0;
    }
    // Points and scale are bounded (a million a test, a thousand tests at most in practice):
    // the product stays far inside 64 bits.
    return (2 * points * scale * 100 + max) / (2 * max);
}

std::string FormatHundredths(std::int64_t hundredths, char decimalPoint) {
    // 100 plus the remainder always has three digits, so dropping the first leaves two zero-padded
    // ones: 778 gives "78" and "7.78", and 5 gives "05" and "0.05".
    const std::string cents = std::to_string(100 + hundredths % 100).substr(1);
    return std::to_string(hundredths / 100) + decimalPoint + cents;
}

std::optional<Suite> ParseSuite(std::string_view text, const std::string& sourceName,
                                std::string& error) {
    SuiteReader reader(sourceName);
    Suite suite;
    try {
        // toml::parse reports bad TOML by throwing, which the catch below turns into a message
        // with line and column.
        const toml::table root = toml::parse(text, std::string_view(sourceName));
        if (reader.Document(root, suite)) {
            return suite;
        }
        error = reader.Error();
    } catch (const toml::parse_error& e) {
        const toml::source_position& at = e.source().begin;
        error = sourceName + ":" + std::to_string(std::max<std::uint32_t>(at.line, 1)) +
                ": TOML non valido alla colonna " + std::to_string(at.column) + " (" +
                std::string(e.description()) + ")";
    }
    return std::nullopt;
}

std::optional<std::string> PublicSuiteText(std::string_view text, const std::string& sourceName,
                                           std::string& error) {
    // The full validation runs first, so the parse below reads text that has already parsed once.
    if (!ParseSuite(text, sourceName, error)) {
        return std::nullopt;
    }
    toml::table root = toml::parse(text, std::string_view(sourceName));
    if (toml::array* tests = root["test"].as_array()) {
        // Walks backwards so that erasing a test does not shift the indices still to be visited.
        for (std::size_t i = tests->size(); i-- > 0;) {
            const toml::table* test = (*tests)[i].as_table();
            const toml::node* hidden = test ? test->get("hidden") : nullptr;
            // After validation, hidden is always a boolean; value_or only reads it.
            if (hidden && hidden->value_or(false)) {
                tests->erase(tests->begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    const toml::array* left = root["test"].as_array();
    // A suite whose tests are all hidden gives an error instead of a public suite without tests.
    if (!left || left->empty()) {
        error = sourceName +
                ": tutte le prove sono nascoste: la suite per gli studenti non ne "
                "avrebbe nessuna";
        return std::nullopt;
    }
    std::ostringstream out;
    // The text is written anew from the tree, not copied from the input.
    out << root << "\n";
    return out.str();
}

std::optional<Suite> ReadSuite(const std::filesystem::path& path, std::string& error) {
    std::string text;
    if (!ReadFileBytes(path, text)) {
        error = Utf8FromPath(path) + ": impossibile leggere il file";
        return std::nullopt;
    }
    std::optional<Suite> suite = ParseSuite(text, Utf8FromPath(path), error);
    if (suite && suite->title.empty()) {
        // Only a successfully parsed suite without a title gets the file name without its
        // extension.
        suite->title = Utf8FromPath(path.stem());
    }
    return suite;
}

}  // namespace tarvix
