/*
 * Assembles source text in two passes into a byte image of up to 65536 bytes, with a listing text
 * per byte and a list of errors. Run splits the source into lines. FirstPass parses each line,
 * defines its labels at the current location, defines EQU constants whose values are already
 * known, and lets Place size the statement and move m_location on. After the first pass,
 * ResolveConstants works out the constants that use later names, ReportPendingNames words the
 * messages for ORG and SPACE, Encode writes the bytes of each statement that has not failed, and
 * AssignTexts attaches the source lines. m_symbols holds upper-case names, and each statement
 * keeps at most one error. Any error empties the bytes, the texts and the start address.
 */
#include "assembler/assembler.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <utility>

#include "core/hex_text.h"
#include "assembler/expression.h"
#include "assembler/operations.h"
#include "assembler/source_lexer.h"
#include "assembler/statement_parser.h"

namespace tarvix {

namespace {

// A constant runs from -kLargestConstant to +kLargestConstant, so it is symmetric about zero.
constexpr std::int64_t kLargestConstant = 0xFFFF;

// A value as a number is written in the source: a leading 0 before a letter, '-' if negative.
std::string HexValue(std::int64_t value) {
    const bool negative = value < 0;
    // The negation is done on the unsigned value, so the most negative int64 gives its magnitude
    // without signed overflow. For example, -10 gives magnitude 10, which is written as -0A.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = FormatHex(magnitude, 1);
    if (digits[0] > '9') {
        digits.insert(digits.begin(), '0');
    }
    return negative ? "-" + digits : digits;
}

// The low 16 bits, as the listing shows an address.
std::string Address4(std::int64_t address) {
    return HexDigits(static_cast<std::uint64_t>(address), 4);
}

// Keeps the low 16 bits, so negative values wrap: -1 gives 0xFFFF and 0x12345 gives 0x2345.
std::uint16_t Word(std::int64_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

// With a hint for the names that look like something else.
std::string UnknownName(std::string_view spelling) {
    std::string message = "nome sconosciuto " + Quoted(spelling);
    const std::string upper = ToUpper(spelling);
    // Catches names such as R16, R01 or R123: an R followed only by digits that IsRegisterName did
    // not accept. A lone "R" has size 1 and gets no hint.
    if (upper.size() > 1 && upper[0] == 'R' &&
        upper.find_first_not_of("0123456789", 1) == std::string::npos) {
        message += " (i registri sono R0-R15)";
    } else if (ParseHexField<4>(upper)) {
        // Only a name that could be a 16-bit number: the hint repeats the name whole.
        message += " (un numero esadecimale comincia con una cifra: 0" + upper + ")";
    }
    return message;
}

// Checked where a constant is defined and again when its value is worked out after the first pass.
std::string ConstantOutOfRange(std::string_view name, std::int64_t value) {
    return "costante " + Quoted(name) + " fuori dai limiti: vale " + HexValue(value) +
           ", ma una costante va da -0FFFF a 0FFFF";
}

// One entry per non-blank source line, failed lines included, so that their errors can be
// reported. text views the source passed to Run. address is the location at the start of the line
// and can pass 0xFFFF once the program overflows.
struct Statement {
    std::size_t line = 0;
    std::string_view text;
    ParsedLine parsed;
    std::int64_t address = 0;
    // The bytes the line takes up. It stays 0 for EQU, START, label-only lines, and any line that
    // failed before or during Place.
    std::int64_t size = 0;

    std::string error;
    // failed can be set with error left empty, when the message belongs to another line or is
    // written later from pendingName. Such a line is not counted in errorCount.
    bool failed = false;      // an error here or in a constant it uses
    std::string pendingName;  // ORG or SPACE used a name not known at their line

    bool Is(Directive directive) const { return parsed.directive == directive; }
};

// state is Unknown for an EQU constant whose value waits for later names. line is the defining
// line, used in the duplicate message and by ReportPendingNames.
struct Symbol {
    SymbolState state = SymbolState::Unknown;
    std::int64_t value = 0;
    std::size_t line = 0;
};

// Run moves m_result out, so each object assembles once. AssembleSource makes a fresh one for each
// call.
class Assembler {
public:
    AssemblyResult Run(std::string_view source);

private:
    void FirstPass(std::size_t line, std::string_view text);
    bool DefineName(Statement& st, std::string_view spelling, bool isConstant, std::int64_t value,
                    SymbolState state);
    void DefineConstant(Statement& st);
    void Place(Statement& st);
    bool PlacementValue(Statement& st, const Expression& expression, std::int64_t& value);
    void ResolveConstants();
    void ReportPendingNames();
    void Encode(Statement& st);
    void EncodeInstruction(Statement& st);
    bool BranchDisplacement(Statement& st, const Expression& expression,
                            std::uint8_t& displacement);
    bool Value(Statement& st, const Expression& expression, std::int64_t& value);
    bool ByteValue(Statement& st, const Expression& expression, std::uint8_t& byte);
    void Emit(std::int64_t address, std::uint8_t byte);
    void AssignTexts();

    // Only the first message on a statement is kept. Later calls still leave failed set and do not
    // overwrite it.
    void Fail(Statement& st, std::string message) {
        if (!st.failed) {
            st.error = std::move(message);
            st.failed = true;
        }
    }

    // $ stands for the statement's address cut to 16 bits. A name that is not in the table gives a
    // default-constructed SymbolValue.
    Evaluation Evaluate(const Statement& st, const Expression& expression) const {
        return tarvix::Evaluate(expression, st.address & 0xFFFF, [this](const std::string& name) {
            const auto found = m_symbols.find(name);
            if (found == m_symbols.end()) {
                return SymbolValue{};
            }
            return SymbolValue{found->second.state, found->second.value};
        });
    }

    std::vector<Statement> m_statements;
    std::unordered_map<std::string, Symbol> m_symbols;
    // Grows past 0x10000 if the program overflows. Run caps the image length, and m_tooLarge keeps
    // the overflow error down to one line.
    std::int64_t m_location = 0;
    bool m_tooLarge = false;
    std::size_t m_startLine = 0;  // the line of START, 0 before it
    AssemblyResult m_result;
};

AssemblyResult Assembler::Run(std::string_view source) {
    if (source.substr(0, 3) == "\xEF\xBB\xBF") {
        source.remove_prefix(3);  // a byte order mark left by another editor
    }
    std::size_t line = 1;
    std::size_t begin = 0;
    while (begin < source.size()) {
        std::size_t end = begin;
        while (end < source.size() && source[end] != '\r' && source[end] != '\n') {
            ++end;
        }
        FirstPass(line, source.substr(begin, end - begin));
        if (end < source.size() && source[end] == '\r' && end + 1 < source.size() &&
            source[end + 1] == '\n') {
            ++end;
        }
        begin = end + 1;
        ++line;
    }

    // The image runs from 0 to the highest location reached, capped at 0x10000. It starts
    // zero-filled, so the gaps left by SPACE and ORG, and any line that writes nothing, read as
    // zero.
    const std::int64_t length =
        std::min<std::int64_t>(m_location, static_cast<std::int64_t>(kMaxProgramBytes));
    m_result.bytes.assign(static_cast<std::size_t>(length), 0);
    m_result.texts.assign(static_cast<std::size_t>(length), {});

    // Constants must have their final states before ReportPendingNames looks them up and before
    // Encode evaluates operands that use them.
    ResolveConstants();
    ReportPendingNames();
    for (Statement& st : m_statements) {
        if (!st.failed) {
            Encode(st);
        }
    }
    AssignTexts();

    // Errors are walked in source order. Only the first kMaxReportedErrors are listed, but every
    // one is counted.
    for (const Statement& st : m_statements) {
        if (st.error.empty()) {
            continue;
        }
        if (m_result.errors.size() < kMaxReportedErrors) {
            std::string_view shown = st.text.substr(0, kMaxImageTextLength);
            m_result.errors.push_back({st.line, st.error, PrintableText(shown)});
        }
        ++m_result.errorCount;
    }
    if (!m_result.Ok()) {
        m_result.bytes.clear();
        m_result.texts.clear();
        m_result.startAddress = 0;
    }
    return std::move(m_result);
}

void Assembler::FirstPass(std::size_t line, std::string_view text) {
    ParsedLine parsed = ParseSourceLine(text);
    if (parsed.Blank()) {
        return;
    }
    Statement st;
    st.line = line;
    st.text = text;
    st.address = m_location;
    st.parsed = std::move(parsed);
    // Labels are defined even on a faulty line, so that its fault is not repeated where they
    // are used.
    for (std::string_view label : st.parsed.labels) {
        // Labels take the location cut to 16 bits. The loop stops at the first bad label, since
        // Fail would keep only that message anyway.
        if (!DefineName(st, label, false, m_location & 0xFFFF, SymbolState::Known)) {
            break;
        }
    }
    if (!st.parsed.error.empty()) {
        Fail(st, st.parsed.error);
    }
    // A line that already has an error is neither defined as a constant nor placed, so it takes no
    // space.
    if (!st.failed) {
        if (st.Is(Directive::Equ)) {
            DefineConstant(st);
        } else {
            Place(st);
        }
    }
    m_statements.push_back(std::move(st));
}

bool Assembler::DefineName(Statement& st, std::string_view spelling, bool isConstant,
                           std::int64_t value, SymbolState state) {
    // Names are compared in upper case, so "loop" and "LOOP" clash as a duplicate.
    const std::string name = ToUpper(spelling);
    const char* what = isConstant ? "costante" : "etichetta";
    if (IsRegisterName(name)) {
        Fail(st, Quoted(spelling) + " indica un registro: non si usa come " + what);
        return false;
    }
    if (FindOperation(name) != nullptr) {
        Fail(st, Quoted(spelling) + " indica un'operazione: non si usa come " + what);
        return false;
    }
    // The first definition stays in the table. The second line gets the error, which cites the
    // line of the first.
    const auto [it, inserted] = m_symbols.try_emplace(name);
    if (!inserted) {
        Fail(st, "nome " + Quoted(spelling) + " definito due volte: la prima volta alla riga " +
                     std::to_string(it->second.line));
        return false;
    }
    it->second = Symbol{state, value, st.line};
    return true;
}

// A constant whose value uses names further down is worked out after the first pass.
void Assembler::DefineConstant(Statement& st) {
    // Only labels and constants defined above, or resolved already, are Known here. A later name,
    // or a constant that failed, stores the symbol as Unknown and leaves it to ResolveConstants.
    const Evaluation e = Evaluate(st, st.parsed.operands[0].expression);
    const bool known = e.state == SymbolState::Known;
    if (!DefineName(st, st.parsed.constantName, true, e.value,
                    known ? SymbolState::Known : SymbolState::Unknown)) {
        return;
    }
    if (known && (e.value > kLargestConstant || e.value < -kLargestConstant)) {
        Fail(st, ConstantOutOfRange(st.parsed.constantName, e.value));
        // The name stays defined but Failed, so lines that use it fail silently instead of adding
        // an unknown-name error.
        m_symbols[ToUpper(st.parsed.constantName)].state = SymbolState::Failed;
    }
}

// Works out the size of a statement, moves the location on, and checks that the program fits.
void Assembler::Place(Statement& st) {
    // Instructions take their table length. BYTE takes one byte per operand, WORD two, and STRING
    // the bytes of its text. START and EQU take none.
    const ParsedLine& p = st.parsed;
    std::int64_t size = 0;
    if (p.operation != nullptr) {
        size = p.instruction->length;
    } else if (p.directive) {
        switch (*p.directive) {
            case Directive::Byte:
                size = static_cast<std::int64_t>(p.operands.size());
                break;
            case Directive::Word:
                size = 2 * static_cast<std::int64_t>(p.operands.size());
                break;
            case Directive::String:
                size = static_cast<std::int64_t>(p.operands[0].bytes.size());
                break;
            case Directive::Space: {
                std::int64_t count = 0;
                // Returning here leaves size 0 and m_location unchanged; the statement is already
                // failed.
                if (!PlacementValue(st, p.operands[0].expression, count)) {
                    return;
                }
                if (count < 0 || count > 0xFFFF) {
                    Fail(st, "SPACE richiede un numero di byte da 0 a 0FFFF, trovato " +
                                 HexValue(count));
                    return;
                }
                size = count;
                break;
            }
            case Directive::Org: {
                std::int64_t target = 0;
                if (!PlacementValue(st, p.operands[0].expression, target)) {
                    return;
                }
                if (target < 0 || target > 0xFFFF) {
                    Fail(st, "ORG richiede un indirizzo da 0 a 0FFFF, trovato " + HexValue(target));
                    return;
                }
                if (target < st.address) {
                    Fail(st, "ORG " + Address4(target) +
                                 " tornerebbe indietro: il programma ha raggiunto l'indirizzo " +
                                 Address4(st.address));
                    return;
                }
                // ORG fills the gap as statement size. For example, ORG 100 at address 40 gives
                // size 0C0, so m_location reaches 100.
                size = target - st.address;
                break;
            }
            case Directive::Start:
            case Directive::Equ:
                break;
        }
    }
    st.size = size;
    m_location += size;
    // Only the line that first crosses 0x10000 is reported. For example, SPACE 20 at FFF0 takes
    // m_location to 0x10010.
    if (m_location > static_cast<std::int64_t>(kMaxProgramBytes) && !m_tooLarge) {
        m_tooLarge = true;
        Fail(st, "il programma supera i 65536 byte: questa riga va oltre l'indirizzo 0FFFF");
    }
}

// ORG and SPACE decide where later lines go, so their values must be known at their own line.
bool Assembler::PlacementValue(Statement& st, const Expression& expression, std::int64_t& value) {
    const Evaluation e = Evaluate(st, expression);
    if (e.state == SymbolState::Known) {
        value = e.value;
        return true;
    }
    if (e.state == SymbolState::Unknown) {
        st.pendingName = e.missingName;  // reported once every name is known
    }
    st.failed = true;
    return false;
}

void Assembler::ReportPendingNames() {
    for (Statement& st : m_statements) {
        if (st.pendingName.empty()) {
            continue;
        }
        const std::string directive = st.Is(Directive::Org) ? "ORG" : "SPACE";
        const auto found = m_symbols.find(ToUpper(st.pendingName));
        if (found == m_symbols.end()) {
            st.error = UnknownName(st.pendingName);
        } else if (found->second.line >= st.line) {
            st.error = Quoted(st.pendingName) + " viene definito nelle righe seguenti, ma " +
                       directive + " richiede un valore noto sulla sua riga";
        } else {
            st.error = Quoted(st.pendingName) +
                       " dipende da un'etichetta delle righe seguenti, ma " + directive +
                       " richiede un valore noto sulla sua riga";
        }
    }
}

// Constants whose definitions use names from further down, worked out in dependency order:
// chains of any length cost no recursion, and whatever is left over goes round in a circle.
void Assembler::ResolveConstants() {
    std::vector<Statement*> pending;
    std::unordered_map<std::string, std::size_t> pendingIndex;
    for (Statement& st : m_statements) {
        if (st.Is(Directive::Equ) && !st.failed) {
            const std::string name = ToUpper(st.parsed.constantName);
            if (m_symbols[name].state == SymbolState::Unknown) {
                pendingIndex[name] = pending.size();
                pending.push_back(&st);
            }
        }
    }
    std::vector<std::size_t> waitingFor(pending.size(), 0);
    std::vector<std::vector<std::size_t>> dependents(pending.size());
    std::deque<std::size_t> ready;
    for (std::size_t p = 0; p < pending.size(); ++p) {
        // A name used twice counts twice in waitingFor and appears twice in dependents, so both
        // decrements arrive. X EQU X+1 waits on itself and is never ready.
        for (const Expression::Term& term : pending[p]->parsed.operands[0].expression.terms) {
            const auto found = pendingIndex.find(term.name);
            // Labels, Known constants and names that are not pending add no dependency. They are
            // read when the constant is evaluated.
            if (term.kind == Expression::Term::Kind::Name && found != pendingIndex.end()) {
                ++waitingFor[p];
                dependents[found->second].push_back(p);
            }
        }
        if (waitingFor[p] == 0) {
            ready.push_back(p);
        }
    }
    std::vector<bool> done(pending.size(), false);
    // Ready constants are taken first in, first out, starting in source order.
    while (!ready.empty()) {
        const std::size_t p = ready.front();
        ready.pop_front();
        done[p] = true;
        Statement& st = *pending[p];
        Symbol& symbol = m_symbols[ToUpper(st.parsed.constantName)];
        const Evaluation e = Evaluate(st, st.parsed.operands[0].expression);
        // The symbol is marked Failed first and becomes Known only on success, so its dependents
        // then see the failure and stay silent.
        symbol.state = SymbolState::Failed;
        if (e.state == SymbolState::Unknown) {
            Fail(st, UnknownName(e.missingName));
        } else if (e.state == SymbolState::Failed) {
            st.failed = true;  // the constant it uses has the error
        } else if (e.value > kLargestConstant || e.value < -kLargestConstant) {
            Fail(st, ConstantOutOfRange(st.parsed.constantName, e.value));
        } else {
            symbol.state = SymbolState::Known;
            symbol.value = e.value;
        }
        for (std::size_t d : dependents[p]) {
            if (--waitingFor[d] == 0) {
                ready.push_back(d);
            }
        }
    }
    // The leftovers are the constants in a cycle and those that depend on one, such as C in A EQU
    // B, B EQU A, C EQU A+1. All of them get the circle message.
    for (std::size_t p = 0; p < pending.size(); ++p) {
        if (!done[p]) {
            Statement& st = *pending[p];
            Fail(st, "impossibile calcolare il valore di " + Quoted(st.parsed.constantName) +
                         ": le sue definizioni EQU si richiamano in circolo");
            m_symbols[ToUpper(st.parsed.constantName)].state = SymbolState::Failed;
        }
    }
}

// Unknown gives the unknown-name message. Failed fails the line quietly, because the constant in
// use carries its own error.
bool Assembler::Value(Statement& st, const Expression& expression, std::int64_t& value) {
    const Evaluation e = Evaluate(st, expression);
    if (e.state == SymbolState::Known) {
        value = e.value;
        return true;
    }
    if (e.state == SymbolState::Unknown) {
        Fail(st, UnknownName(e.missingName));
    }
    st.failed = true;
    return false;
}

bool Assembler::ByteValue(Statement& st, const Expression& expression, std::uint8_t& byte) {
    std::int64_t value = 0;
    if (!Value(st, expression, value)) {
        return false;
    }
    // Accepts both signed and unsigned byte values. -1 is stored as 0xFF and 200 as 0xC8.
    if (value < -128 || value > 255) {
        Fail(st, "il valore " + HexValue(value) + " (#" + std::to_string(value) +
                     ") non sta in un byte: un byte va da -80 a 0FF (da #-128 a #255)");
        return false;
    }
    byte = static_cast<std::uint8_t>(value & 0xFF);
    return true;
}

// Writes past the image end, possible only after an overflow, are dropped.
void Assembler::Emit(std::int64_t address, std::uint8_t byte) {
    if (address >= 0 && address < static_cast<std::int64_t>(m_result.bytes.size())) {
        m_result.bytes[static_cast<std::size_t>(address)] = byte;
    }
}

// The operand kinds in the instruction table drive the encoding. The first byte holds RA in the
// high nibble and RB in the low nibble, or the displacement. The second byte is the opcode. Any
// remaining length holds the operand little-endian, so 1234 in a four-byte instruction gives 34
// 12. A failing operand returns before anything is written.
void Assembler::EncodeInstruction(Statement& st) {
    const ParsedLine& p = st.parsed;
    const InstructionInfo& info = *p.instruction;
    std::uint8_t fields = 0;   // RA * 16 + RB, or the displacement
    std::int64_t operand = 0;  // the word or byte after the instruction word
    for (std::size_t k = 0; k < p.operands.size(); ++k) {
        const Operand& op = p.operands[k];
        switch (info.operands[k]) {
            case OperandKind::None:
                break;
            case OperandKind::RegisterA:
                fields |= static_cast<std::uint8_t>(op.reg << 4);
                break;
            case OperandKind::RegisterB:
            case OperandKind::IndirectB:
                fields |= static_cast<std::uint8_t>(op.reg);
                break;
            case OperandKind::Word:
            case OperandKind::Address:
                if (!Value(st, op.expression, operand)) {
                    return;
                }
                break;
            case OperandKind::Byte: {
                std::uint8_t byte = 0;
                if (!ByteValue(st, op.expression, byte)) {
                    return;
                }
                operand = byte;
                break;
            }
            case OperandKind::Displacement:
                if (!BranchDisplacement(st, op.expression, fields)) {
                    return;
                }
                break;
        }
    }
    std::int64_t at = st.address;
    Emit(at++, fields);
    Emit(at++, static_cast<std::uint8_t>(info.opcode));
    for (int k = 2; k < info.length; ++k) {
        Emit(at++, static_cast<std::uint8_t>(Word(operand) >> (8 * (k - 2))));
    }
}

bool Assembler::BranchDisplacement(Statement& st, const Expression& expression,
                                   std::uint8_t& displacement) {
    std::int64_t target = 0;
    if (!Value(st, expression, target)) {
        return false;
    }
    // The processor adds the displacement to PC after the instruction word, 2 bytes on.
    const std::int64_t distance = Word(target) - st.address;
    // For example, an instruction at 100 with a target of 110 gives distance 16 and displacement
    // 14, stored as 0E. The accepted range of -128..127 is a distance of -126..+129.
    const std::int64_t wanted = distance - 2;
    if (wanted < -128 || wanted > 127) {
        Fail(st, "destinazione " + Quoted(expression.text) + " troppo lontana: dista " +
                     std::to_string(distance) +
                     " byte; un salto relativo arriva da -126 a +129 (per salti lunghi si usa "
                     "JMP)");
        return false;
    }
    if (st.address == 0xFFFD && Word(target) == 0xFFFF) {
        // The word ends on FFFE, the end of the ring of fetches: the processor goes on from 0000,
        // and from there the ring leads back to FFFE at most.
        Fail(st, "destinazione " + Quoted(expression.text) +
                     " irraggiungibile: un salto in FFFD prosegue da 0000, da dove un salto "
                     "relativo non arriva a FFFF (si usa JMP)");
        return false;
    }
    // Negative displacements keep their low byte: -2 becomes 0xFE.
    displacement = static_cast<std::uint8_t>(wanted & 0xFF);
    return true;
}

void Assembler::Encode(Statement& st) {
    const ParsedLine& p = st.parsed;
    if (p.operation != nullptr) {
        EncodeInstruction(st);
        return;
    }
    // A line with only labels emits nothing.
    if (!p.directive) {
        return;
    }
    std::int64_t at = st.address;
    switch (*p.directive) {
        case Directive::Byte:
            for (const Operand& op : p.operands) {
                std::uint8_t byte = 0;
                // A failing operand stops the line after the bytes already emitted. The image is
                // discarded in that case.
                if (!ByteValue(st, op.expression, byte)) {
                    return;
                }
                Emit(at++, byte);
            }
            break;
        case Directive::Word:
            for (const Operand& op : p.operands) {
                std::int64_t value = 0;
                if (!Value(st, op.expression, value)) {
                    return;
                }
                // Each word is stored low byte first: 1234 gives 34 12, and -1 gives FF FF.
                Emit(at++, static_cast<std::uint8_t>(Word(value) & 0xFF));
                Emit(at++, static_cast<std::uint8_t>(Word(value) >> 8));
            }
            break;
        case Directive::String:
            for (char c : p.operands[0].bytes) {
                Emit(at++, static_cast<std::uint8_t>(c));
            }
            break;
        case Directive::Start: {
            if (m_startLine != 0) {
                Fail(st,
                     "START compare due volte: la prima alla riga " + std::to_string(m_startLine));
                return;
            }
            // The line is recorded before its value is evaluated, so a START whose value fails
            // still counts as the first one.
            m_startLine = st.line;
            std::int64_t value = 0;
            if (Value(st, p.operands[0].expression, value)) {
                m_result.startAddress = Word(value);
            }
            break;
        }
        case Directive::Space:
        case Directive::Org:
        case Directive::Equ:
            break;  // the zero bytes are there already; constants have their values
    }
}

// The first byte of each statement carries its source line; a line with labels and no bytes of
// its own hands its labels on to the next line that has bytes.
void Assembler::AssignTexts() {
    std::string labels;
    for (const Statement& st : m_statements) {
        if (st.size > 0 && st.address < static_cast<std::int64_t>(m_result.texts.size())) {
            std::string text = labels;
            if (!text.empty() && !st.text.empty() && st.text[0] != ' ' && st.text[0] != '\t') {
                text += ' ';
            }
            text.append(st.text.substr(0, kMaxImageTextLength));
            text.resize(std::min(text.size(), kMaxImageTextLength));
            std::replace(text.begin(), text.end(), '\0', ' ');  // a NUL would end the image
            m_result.texts[static_cast<std::size_t>(st.address)] = std::move(text);
            labels.clear();
        } else if (!st.parsed.labels.empty() && labels.size() < kMaxImageTextLength) {
            if (!labels.empty()) {
                labels += ' ';
            }
            labels.append(
                st.text.substr(st.parsed.labelsBegin, st.parsed.labelsEnd - st.parsed.labelsBegin));
        }
    }
}

}  // namespace

// A fresh Assembler for each call, because Run moves its result out.
AssemblyResult AssembleSource(std::string_view source) {
    return Assembler().Run(source);
}

}  // namespace tarvix
