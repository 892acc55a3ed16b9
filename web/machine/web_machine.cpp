// The machine session as the page's script sees it: the same session, assembler, loader, listing
// rows and panel rules as the window, behind a small interface of numbers and strings. Text
// crosses as UTF-8 (JavaScript's strings); the machine's characters are Latin-1 bytes, and each is
// one UTF-16 unit in the page, so carets and offsets are the same numbers on both sides.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "assembler/image_writer.h"
#include "core/hex_text.h"
#include "core/machine_state.h"
#include "core/text.h"
#include "display/panel_state.h"
#include "editor/byte_directives.h"
#include "editor/instruction_help.h"
#include "editor/source_alignment.h"
#include "editor/source_tokens.h"
#include "image/image_loader.h"
#include "image/listing_labels.h"
#include "session/machine_session.h"
#include "suite/student_check.h"

namespace tarvix {

namespace {

using emscripten::val;

// Characters the machine cannot hold become '?', as in the window's boxes.
std::string ToMachine(const std::string& utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = lead;
        if (length == 2 && i + 1 < utf8.size()) {
            c = (lead & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
        }
        if (length == 4) {
            latin1 += "??";  // two UTF-16 units in the page: carets stay the same numbers
        } else {
            latin1 += length <= 2 && c <= 0xFF ? static_cast<char>(c) : '?';
        }
        i += length;
    }
    return latin1;
}

std::string ToPage(std::string_view latin1) {
    return Latin1ToUtf8(latin1);
}

const char* ColourName(LabelColour colour) {
    switch (colour) {
        case LabelColour::WindowText:
            return "text";
        case LabelColour::Black:
            return "black";
        case LabelColour::Blue:
            return "blue";
        case LabelColour::Red:
            return "red";
    }
    return "black";
}

// What the page names a value a student may edit: "register" (index 0-15), "pc", "sp" or
// "byte" (index the address).
std::optional<MachineSession::EditTarget> EditTargetOf(const std::string& kind, int index) {
    using Kind = MachineSession::EditTarget::Kind;
    const auto at = static_cast<std::uint16_t>(index);
    if (kind == "register" && index >= 0 && index < 16) {
        return MachineSession::EditTarget{Kind::Register, at};
    }
    if (kind == "pc") {
        return MachineSession::EditTarget{Kind::Pc, 0};
    }
    if (kind == "sp") {
        return MachineSession::EditTarget{Kind::Sp, 0};
    }
    if (kind == "byte" && index >= 0 && index < MemoryListing::kRows) {
        return MachineSession::EditTarget{Kind::Byte, at};
    }
    return std::nullopt;
}

val Label(const PanelLabel& label) {
    val shown = val::object();
    shown.set("text", label.text);
    shown.set("colour", std::string(ColourName(label.colour)));
    return shown;
}

}  // namespace

class WebMachine : private ListingObserver {
public:
    WebMachine() {
        m_state.SP = MachineState::kInitialSP;
        m_last.SP = MachineState::kInitialSP;
        ResetChangeMarks(m_state, m_last);
        m_session.Listing().SetObserver(this);
        m_session.SetHaltListener([this] { m_haltedInCommand = true; });
    }

    // Assembles the editor's text and, when it assembles, loads it as the window loads a compiled
    // image. The result: ok, the assembler's own report (its success line or its errors), and the
    // errors' lines and messages for the editor's marks.
    val Compile(const std::string& source) {
        const AssemblyResult result = AssembleSource(ToMachine(source));
        val answer = val::object();
        answer.set("ok", result.Ok());
        val errors = val::array();
        for (const AssemblyError& error : result.errors) {
            val mark = val::object();
            mark.set("line", static_cast<double>(error.line));
            mark.set("message", ToPage(error.message));
            errors.call<void>("push", mark);
        }
        answer.set("errors", errors);
        if (!result.Ok()) {
            answer.set("report", ToPage(FormatErrorReport(result)));
            return answer;
        }
        answer.set("report", ToPage(FormatSuccessLine(result)));
        const LoadResult loaded = m_session.LoadText(FormatImage(result));
        answer.set("loaded", loaded.Ok());
        m_changedAll = true;
        TakeLabelValuesAsShown();
        AlignWithSource(ToMachine(source));
        return answer;
    }

    // "Prova nel simulatore": the checked source assembled again (the same image the check ran)
    // and the suite's test started in the machine, PC ready to step. ok false with the message
    // when the suite or the source no longer reads.
    val TryTest(const std::string& suiteText, const std::string& suiteName,
                const std::string& source, int index) {
        val answer = val::object();
        answer.set("ok", false);
        std::string error;
        const std::optional<Suite> suite = ParseSuite(suiteText, suiteName, error);
        if (!suite) {
            answer.set("message", error);
            return answer;
        }
        const AssemblyResult assembled = AssembleSource(ToMachine(source));
        if (!assembled.Ok() || index < 0 ||
            static_cast<std::size_t>(index) >= suite->tests.size()) {
            answer.set("message", std::string("La prova non si può caricare: il programma o le "
                                              "prove non sono più quelli della verifica."));
            return answer;
        }
        const LoadResult loaded = StartTestInSession(m_session, FormatImage(assembled),
                                                     suite->tests[static_cast<std::size_t>(index)]);
        m_changedAll = true;
        TakeLabelValuesAsShown();
        AlignWithSource(ToMachine(source));
        answer.set("ok", loaded.Ok());
        answer.set("message", ToPage(loaded.message));
        return answer;
    }

    // An image made elsewhere (an .exx file): loaded as the window loads one, without a source.
    val LoadImage(const std::string& image) {
        const LoadResult loaded = m_session.LoadText(ToMachine(image));
        m_lineOfAddress.clear();
        m_changedAll = true;
        TakeLabelValuesAsShown();
        val answer = val::object();
        answer.set("ok", loaded.Ok());
        answer.set("message", ToPage(loaded.message));
        answer.set("line", static_cast<double>(loaded.line));
        return answer;
    }

    // The source line that produced the instruction at PC, 1-based; 0 when none did.
    int ExecutionLine() const {
        return m_state.PC < m_lineOfAddress.size() ? m_lineOfAddress[m_state.PC] : 0;
    }

    // An address typed into "Posiziona all'indirizzo", read as the window reads it: the address,
    // or -1 with the window's message.
    val ParseAddress(const std::string& text) const {
        val answer = val::object();
        const std::string typed = ToMachine(text);
        const std::optional<int> address = ParseHexInteger(typed);
        answer.set("address", address.value_or(-1));
        if (!address) {
            answer.set("message", ToPage(HexConversionError(typed)));
        }
        return answer;
    }

    // A string as one byte directive per character, lines ending in '\n' as the editor's do; the
    // page checks first that every character has a byte.
    std::string ByteDirectives(const std::string& text, bool terminator) const {
        std::string block = ByteDirectiveBlock(ToMachine(text), terminator);
        std::string lines;
        for (const char c : block) {
            if (c != '\r') {
                lines += c;
            }
        }
        return ToPage(lines);
    }

    // The coloured pieces of one source line as kind, start, length triples; kinds in the order
    // of SourceTokenKind.
    val Tokens(const std::string& line) const {
        val flat = val::array();
        for (const SourceToken& token : TokenizeSourceLine(ToMachine(line))) {
            flat.call<void>("push", static_cast<int>(token.kind));
            flat.call<void>("push", token.start);
            flat.call<void>("push", token.length);
        }
        return flat;
    }

    // The editor's tooltip over a character of a source line; "" for none.
    std::string HelpAt(const std::string& line, int column) const {
        return tarvix::HelpAt(ToMachine(line), column);
    }

    void Step() {
        m_haltedInCommand = false;
        m_session.Step();
    }
    bool StepBack() { return m_session.StepBack(); }
    bool CanStepBack() const { return m_session.CanStepBack(); }
    // A slice of a full-speed run: "go", "halted" or "breakpoint".
    std::string RunSlice(double milliseconds) {
        m_haltedInCommand = false;
        const auto end = m_session.RunSlice(
            std::chrono::milliseconds(static_cast<long long>(milliseconds)),
            // The slice's marks go, so that those of its last instruction show as a step's.
            [this] {
                ResetChangeMarks(m_state, m_last);
                TakeLabelValuesAsShown();
            });
        switch (end) {
            case MachineSession::SliceEnd::GoOn:
                return "go";
            case MachineSession::SliceEnd::Halted:
                return "halted";
            case MachineSession::SliceEnd::Breakpoint:
                return "breakpoint";
            case MachineSession::SliceEnd::AtGoal:
                return "goal";
        }
        return "go";
    }
    bool Halted() const { return m_session.Halted(); }

    // The goal of the runs that follow: "none" (a run to the next breakpoint), "over" (the
    // return of the CALL at PC; false, and no goal, elsewhere), "out" (the return from the
    // current subroutine) or "address". See MachineSession::RunGoal.
    bool SetGoal(const std::string& kind, int address) {
        MachineSession::RunGoal goal;
        if (kind == "over") {
            goal = m_session.StepOverGoal();
        } else if (kind == "out") {
            goal = m_session.StepOutGoal();
        } else if (kind == "address") {
            goal = MachineSession::AddressGoal(static_cast<std::uint16_t>(address));
        }
        m_session.SetGoal(goal);
        return goal.kind != MachineSession::RunGoal::Kind::None;
    }
    bool AtGoal() const { return m_session.AtGoal(); }
    // The first address assembled from a source line (1-based), -1 for none.
    int AddressOfLine(int line) const {
        const auto found = std::find(m_lineOfAddress.begin(), m_lineOfAddress.end(), line);
        return line < 1 || found == m_lineOfAddress.end()
                   ? -1
                   : static_cast<int>(found - m_lineOfAddress.begin());
    }
    void ResetToStart() { m_session.ResetToStart(); }
    void Close() {
        m_session.Close();
        m_lineOfAddress.clear();
        m_changedAll = true;
        TakeLabelValuesAsShown();
    }
    double Executed() const { return static_cast<double>(m_session.Executed()); }

    void SetStatus(const std::string& status, int address) {
        static const std::pair<const char*, RunStatus> kNames[] = {
            {"none", RunStatus::None},
            {"running", RunStatus::Running},
            {"paused", RunStatus::Paused},
            {"breakpoint", RunStatus::AtBreakpoint},
            {"halted", RunStatus::Halted},
            {"back", RunStatus::SteppedBack},
            {"notCompiled", RunStatus::NotCompiled}};
        for (const auto& [name, value] : kNames) {
            if (status == name) {
                m_session.SetStatus(value, static_cast<std::uint16_t>(address));
            }
        }
    }
    std::string StatusText() const { return ToPage(m_session.StatusText()); }

    int PC() const { return m_state.PC; }
    int SP() const { return m_state.SP; }

    // The panel's 23 labels as a refresh leaves them: pc, ir, sp, the flags Z N C V, R0-R15.
    val Panel() {
        RefreshMachineView(m_state, m_last, m_content);
        return Labels();
    }

    val Labels() const {
        val labels = val::array();
        labels.call<void>("push", Label(m_content.pc));
        labels.call<void>("push", Label(m_content.ir));
        labels.call<void>("push", Label(m_content.sp));
        for (const PanelLabel& flag : m_content.flags) {
            labels.call<void>("push", Label(flag));
        }
        for (const PanelLabel& r : m_content.registers) {
            labels.call<void>("push", Label(r));
        }
        return labels;
    }
    void ForgetChanges() { ResetChangeMarks(m_state, m_last); }

    // R0-R15's decimal column signed or not; the labels as they are now shown.
    val SetSignedDecimals(bool on) {
        ShowSignedDecimals(m_last, m_content, on);
        return Labels();
    }

    // What the edit dialog needs of a value: its name ("R3", "il byte a 0010"), the value in
    // hexadecimal as offered, and the digits it takes. Null for a target that does not exist.
    val ValueToEdit(const std::string& kind, int index) const {
        const auto target = EditTargetOf(kind, index);
        if (!target) {
            return val::null();
        }
        val answer = val::object();
        answer.set("name", ToPage(target->Name()));
        answer.set("value", HexDigits(m_session.ValueOf(*target), target->Digits()));
        answer.set("digits", target->Digits());
        return answer;
    }
    // The value typed for a target, recorded for step back; false, and nothing changed, when the
    // text is not a value for it.
    bool EditValue(const std::string& kind, int index, const std::string& text) {
        const auto target = EditTargetOf(kind, index);
        if (!target) {
            return false;
        }
        const auto value = MachineSession::ParseEditedValue(ToMachine(text), *target);
        if (!value) {
            return false;
        }
        m_session.Edit(*target, *value);
        return true;
    }

    // The program's labels as name and address, in address order: the rows of the list of
    // values.
    val ProgramLabels() const {
        val labels = val::array();
        for (const ProgramLabel& label : m_session.Labels()) {
            val row = val::object();
            row.set("name", ToPage(label.name));
            row.set("address", label.address);
            labels.call<void>("push", row);
        }
        return labels;
    }
    // Each label's five values (byte hex, dec, char, word hex, dec) and, when marking, whether
    // each changed since the values were last taken: [texts..., changed...] a label. The values
    // are taken as shown.
    val LabelValues(bool markChanges) {
        const std::vector<ProgramLabel>& labels = m_session.Labels();
        m_labelShown.resize(labels.size());
        val rows = val::array();
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const std::uint16_t address = labels[i].address;
            const std::array<std::uint16_t, 2> now = {m_state.Memory[address],
                                                      m_state.ReadWord(address)};
            val row = val::array();
            for (const std::string& text : LabelValueTexts(m_state, address)) {
                row.call<void>("push", ToPage(text));
            }
            for (int column = 0; column < kValueColumns; ++column) {
                const int which = column < kWordHex ? 0 : 1;
                row.call<void>("push", markChanges && now[which] != m_labelShown[i][which]);
            }
            m_labelShown[i] = now;
            rows.call<void>("push", row);
        }
        return rows;
    }

    int RowCount() const { return m_session.Listing().RowCount(); }
    std::string Row(int address) const {
        return ToPage(
            m_session.Listing().DisplayText(static_cast<std::uint16_t>(address), m_state));
    }
    // The rows rebuilt since the last call as [first, last]; [-1] when the rows were replaced
    // (a load or a close); [] when none changed. A page redraws those of them in view.
    val ChangedRows() {
        val rows = val::array();
        if (m_changedAll) {
            rows.call<void>("push", -1);
        } else if (m_firstChanged <= m_lastChanged) {
            rows.call<void>("push", m_firstChanged);
            rows.call<void>("push", m_lastChanged);
        }
        m_changedAll = false;
        m_firstChanged = MemoryListing::kRows;
        m_lastChanged = -1;
        return rows;
    }

    void ToggleBreakpoint(int address) { m_session.Breakpoints().Toggle(address); }
    bool IsBreakpoint(int address) const { return m_session.Breakpoints().IsBreakpoint(address); }

    // What the student typed in the boxes, handed over before a command.
    void SetTypedInput(const std::string& lines, int caret) {
        m_session.Buffers().SetTypedInput(ToMachine(lines), static_cast<std::size_t>(caret));
    }
    void SetTypedOutput(const std::string& lines) {
        m_session.Buffers().SetTypedOutput(ToMachine(lines));
    }
    // What changed in the buffers since the last call, as the window's boxes take it.
    val TakeBufferChanges() {
        SessionBuffers& buffers = m_session.Buffers();
        const SessionBuffers::Changes changes = buffers.TakeChanges();
        val answer = val::object();
        if (changes.inputRewritten) {
            answer.set("input", ToPage(buffers.InputLines()));
        }
        answer.set("inputTaken", static_cast<double>(changes.inputLinesTaken));
        if (changes.caretMoved || changes.inputRewritten) {
            answer.set("inputCaret", static_cast<double>(buffers.InputLinesCaret()));
        }
        if (changes.outputRewritten) {
            answer.set("output", ToPage(buffers.OutputLines()));
        }
        answer.set("outputAppended", ToPage(changes.outputAppended));
        return answer;
    }

private:
    // The list of values starts unmarked from here.
    void TakeLabelValuesAsShown() {
        const std::vector<ProgramLabel>& labels = m_session.Labels();
        m_labelShown.resize(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            m_labelShown[i] = {m_state.Memory[labels[i].address],
                               m_state.ReadWord(labels[i].address)};
        }
    }

    // Which source line each row with source text came from, for the PC's line in the editor.
    void AlignWithSource(const std::string& source) {
        std::vector<std::string_view> lines;
        std::size_t start = 0;
        while (start <= source.size()) {
            std::size_t end = source.find('\n', start);
            if (end == std::string::npos) {
                end = source.size();
            }
            std::string_view line(source.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            lines.push_back(line);
            start = end + 1;
        }
        m_lineOfAddress = LineOfEachAddress(m_session.Listing(), lines);
    }

    void RowRebuilt(std::uint16_t address) override {
        m_firstChanged = std::min<int>(m_firstChanged, address);
        m_lastChanged = std::max<int>(m_lastChanged, address);
    }
    void RowRangeRebuilt(std::uint16_t first, std::uint16_t last) override {
        m_firstChanged = std::min<int>(m_firstChanged, first);
        m_lastChanged = std::max<int>(m_lastChanged, last);
    }
    void RowsReplaced() override { m_changedAll = true; }

    MachineState m_state;
    MachineSession m_session{m_state};
    LastShownValues m_last;
    PanelContent m_content;
    int m_firstChanged = MemoryListing::kRows;
    int m_lastChanged = -1;
    std::vector<int> m_lineOfAddress;
    // Per label, the byte and the word the list of values shows.
    std::vector<std::array<std::uint16_t, 2>> m_labelShown;
    bool m_changedAll = true;
    bool m_haltedInCommand = false;
};

// "Verifica con le prove": the suite's tests that are not hidden run on the source, as the grader
// runs them, in the page's worker; progress(done, total) after each test. The answer: the
// results' HTML, or the stage that failed ("suite", "assembly", "load") and its message.
val RunCheck(const std::string& suiteText, const std::string& suiteName, const std::string& source,
             val progress) {
    val answer = val::object();
    const auto fail = [&answer](const char* stage, const std::string& message) {
        answer.set("failed", std::string(stage));
        answer.set("message", message);
        return answer;
    };
    // Whatever a library throws ends this check with its words, never a worker that stops
    // without an answer.
    try {
        std::string error;
        std::optional<Suite> suite = ParseSuite(suiteText, suiteName, error);
        if (!suite) {
            return fail("suite", error);
        }
        if (suite->title.empty()) {
            // As the grader names an untitled suite: by its file.
            suite->title = std::filesystem::path(suiteName).stem().string();
        }
        const AssemblyResult assembled = AssembleSource(ToMachine(source));
        if (!assembled.Ok()) {
            const AssemblyError& first = assembled.errors.front();
            return fail("assembly", "riga " + std::to_string(first.line) + ": " +
                                        ToPage(first.message));
        }
        const std::optional<MachineState> loaded = LoadForCheck(FormatImage(assembled), error);
        if (!loaded) {
            return fail("load", error);
        }
        const StudentCheck check =
            RunStudentCheck(*loaded, *suite, [&progress](std::size_t done, std::size_t total) {
                progress(static_cast<double>(done), static_cast<double>(total));
            });
        answer.set("html", StudentCheckHtml(*suite, check));
        return answer;
    } catch (const std::exception& e) {
        return fail("broken", e.what());
    }
}

}  // namespace tarvix

EMSCRIPTEN_BINDINGS(tarvix) {
    emscripten::function("runCheck", &tarvix::RunCheck);
    using tarvix::WebMachine;
    emscripten::class_<WebMachine>("Machine")
        .constructor<>()
        .function("compile", &WebMachine::Compile)
        .function("loadImage", &WebMachine::LoadImage)
        .function("tryTest", &WebMachine::TryTest)
        .function("step", &WebMachine::Step)
        .function("stepBack", &WebMachine::StepBack)
        .function("canStepBack", &WebMachine::CanStepBack)
        .function("runSlice", &WebMachine::RunSlice)
        .function("halted", &WebMachine::Halted)
        .function("setGoal", &WebMachine::SetGoal)
        .function("atGoal", &WebMachine::AtGoal)
        .function("addressOfLine", &WebMachine::AddressOfLine)
        .function("resetToStart", &WebMachine::ResetToStart)
        .function("close", &WebMachine::Close)
        .function("executed", &WebMachine::Executed)
        .function("setStatus", &WebMachine::SetStatus)
        .function("statusText", &WebMachine::StatusText)
        .function("pc", &WebMachine::PC)
        .function("sp", &WebMachine::SP)
        .function("panel", &WebMachine::Panel)
        .function("forgetChanges", &WebMachine::ForgetChanges)
        .function("setSignedDecimals", &WebMachine::SetSignedDecimals)
        .function("valueToEdit", &WebMachine::ValueToEdit)
        .function("editValue", &WebMachine::EditValue)
        .function("programLabels", &WebMachine::ProgramLabels)
        .function("labelValues", &WebMachine::LabelValues)
        .function("rowCount", &WebMachine::RowCount)
        .function("row", &WebMachine::Row)
        .function("changedRows", &WebMachine::ChangedRows)
        .function("toggleBreakpoint", &WebMachine::ToggleBreakpoint)
        .function("isBreakpoint", &WebMachine::IsBreakpoint)
        .function("setTypedInput", &WebMachine::SetTypedInput)
        .function("setTypedOutput", &WebMachine::SetTypedOutput)
        .function("takeBufferChanges", &WebMachine::TakeBufferChanges)
        .function("executionLine", &WebMachine::ExecutionLine)
        .function("tokens", &WebMachine::Tokens)
        .function("helpAt", &WebMachine::HelpAt)
        .function("byteDirectives", &WebMachine::ByteDirectives)
        .function("parseAddress", &WebMachine::ParseAddress);
}
