/*
 * Runs a student's program against the suite's tests that are not hidden, and reports the results.
 * LoadForCheck loads the image text into a throwaway headless machine and returns a copy of its
 * state; RunStudentCheck runs each visible test from that state with RunTest, adding up points.
 * StudentCheckHtml renders the results, and each failed test carries a "prova:" link with its
 * suite index. CheckLinkTest reads that index back, and StartTestInSession uses it to prepare an
 * interactive session as the test starts. Because links hold suite indices, hidden tests never
 * shift the numbering.
 */
#include "suite/student_check.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/text.h"
#include "image/image_loader.h"
#include "session/headless_machine.h"
#include "suite/result_text.h"

namespace tarvix {

namespace {

// Both TestHtml, which writes the link, and CheckLinkTest, which reads it, use this prefix, so
// changing it here changes both ends.
constexpr std::string_view kLinkPrefix = "prova:";
// Lines of output shown for a failed test: enough to see the mistake, few enough for the window
// to lay out at once.
constexpr std::size_t kRowsShown = 60;

std::string PointsText(std::int64_t points, std::int64_t of) {
    // The unit word follows only the maximum: "0 su 1 punto", but "1 su 2 punti".
    return std::to_string(points) + " su " + std::to_string(of) + (of == 1 ? " punto" : " punti");
}

std::string TestHtml(const SuiteTest& test, const CheckedTest& checked) {
    const TestResult& result = checked.result;
    const bool passed = result.outcome == TestOutcome::Passed;
    // A passed test gets only its heading line; a failed one adds details, the output table and
    // the feedback.
    std::string html = std::string("<div class=\"test ") + (passed ? "passed" : "failed") + "\">\n";
    html += "<p><b>" + Html(test.name) + "</b>: <span class=\"" + (passed ? "ok" : "keyword") +
            "\">" + OutcomeName(result.outcome) + "</span>, " +
            PointsText(result.points, test.points);
    if (!passed) {
        // checked.index is the index in the suite, which is what CheckLinkTest returns and
        // StartTestInSession's caller needs.
        html += " &#8212; <a href=\"" + std::string(kLinkPrefix) + std::to_string(checked.index) +
                "\">Prova nel simulatore</a>";
    }
    html += "</p>\n";
    if (passed) {
        return html + "</div>\n";
    }
    const std::string details = TestFailureDetails(test, result);
    if (!details.empty()) {
        // TestFailureDetails already returns safe text, so only escaping is left to do.
        html += "<pre class=\"details\">" + Escaped(details) + "</pre>\n";
    }
    // The output side by side wherever it was compared or cut short, a window of its lines.
    const bool outputCompared = test.output && result.outputDifference;
    // A run stopped by a limit shows its partial output even when the suite expects none. The
    // table is skipped only when there is neither output nor expected output to show.
    if (outputCompared || result.outcome == TestOutcome::OutputLimit ||
        result.outcome == TestOutcome::StepLimit) {
        if (!result.output.empty() || test.output) {
            html += SideBySide(test, result, kRowsShown);
        }
    }
    if (!test.feedback.empty()) {
        html += "<p class=\"feedback\">" + Html(test.feedback) + "</p>\n";
    }
    return html + "</div>\n";
}

}  // namespace

std::size_t StudentCheck::Passed() const {
    return static_cast<std::size_t>(std::count_if(tests.begin(), tests.end(), [](const auto& t) {
        return t.result.outcome == TestOutcome::Passed;
    }));
}

std::optional<MachineState> LoadForCheck(std::string_view imageText, std::string& error) {
    // The machine serves only to load the image; its state is returned by value, so it outlives
    // the machine freed at the end of the scope.
    const auto machine = std::make_unique<HeadlessMachine>(std::string());
    const LoadResult loaded = LoadImageText(imageText, machine->State(), machine->Listing());
    if (!loaded.Ok()) {
        // A conversion error quotes the image's own 8-bit text.
        error =
            loaded.status == LoadStatus::BadNumber ? Latin1ToUtf8(loaded.message) : loaded.message;
        // A line of 0 means the loader gave no line, so none is appended.
        if (loaded.line > 0) {
            error += ", riga " + std::to_string(loaded.line);
        }
        return std::nullopt;
    }
    return machine->State();
}

StudentCheck RunStudentCheck(const MachineState& loaded, const Suite& suite,
                             const std::function<void(std::size_t, std::size_t)>& progress,
                             const std::atomic<bool>* stop) {
    StudentCheck check;
    std::vector<std::size_t> visible;
    for (std::size_t t = 0; t < suite.tests.size(); ++t) {
        if (suite.tests[t].hidden) {
            ++check.hidden;
        } else {
            visible.push_back(t);
            // maxPoints counts only visible tests, so the student's total is measured against what
            // can be run here.
            check.maxPoints += suite.tests[t].points;
        }
    }
    // One machine is reused for every test; RunTest receives the loaded state each time.
    const auto machine = std::make_unique<HeadlessMachine>(std::string());
    for (const std::size_t t : visible) {
        TestResult result = RunTest(*machine, loaded, suite.tests[t], stop);
        // The stop flag is checked after RunTest returns, so a run that was cut short is dropped:
        // its partial result adds neither to tests nor to points.
        if (stop != nullptr && stop->load()) {
            check.stopped = true;
            break;
        }
        check.points += result.points;
        check.tests.push_back({t, std::move(result)});
        if (progress) {
            progress(check.tests.size(), visible.size());
        }
    }
    return check;
}

std::string StudentCheckHtml(const Suite& suite, const StudentCheck& check) {
    std::string html = "<div class=\"check\">\n";
    if (!suite.title.empty()) {
        html += "<h2>" + Html(suite.title) + "</h2>\n";
    }
    const std::size_t run = check.tests.size();
    // With no stop, every visible test is run and recorded, so run is 0 here only when there is no
    // visible test.
    if (run == 0 && !check.stopped) {
        html +=
            "<p class=\"total\">Nessuna prova da eseguire: le prove di questo file sono tutte "
            "nascoste.</p>\n";
    } else {
        html += "<p class=\"total\">Prove superate: " + std::to_string(check.Passed()) + " su " +
                std::to_string(run) + " &#8212; punti: " + std::to_string(check.points) + " su " +
                std::to_string(check.maxPoints) + "</p>\n";
    }
    if (check.stopped) {
        html +=
            "<p class=\"note\">Verifica interrotta: le prove mancanti non sono state "
            "eseguite.</p>\n";
    }
    if (check.hidden == 1) {
        html +=
            "<p class=\"note\">Una prova nascosta non è eseguita qui: la esegue solo il "
            "docente.</p>\n";
    } else if (check.hidden > 1) {
        html += "<p class=\"note\">" + std::to_string(check.hidden) +
                " prove nascoste non sono eseguite qui: le esegue solo il docente.</p>\n";
    }
    for (const CheckedTest& checked : check.tests) {
        html += TestHtml(suite.tests[checked.index], checked);
    }
    return html + "</div>\n";
}

std::optional<std::size_t> CheckLinkTest(std::string_view link) {
    // Only the whole rest must be decimal digits: "prova:", "prova:3x" and "prova:-1" all give
    // nullopt. The index is not checked against the suite's size.
    if (!link.starts_with(kLinkPrefix)) {
        return std::nullopt;
    }
    link.remove_prefix(kLinkPrefix.size());
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(link.data(), link.data() + link.size(), index);
    if (error != std::errc() || end != link.data() + link.size()) {
        return std::nullopt;
    }
    return index;
}

LoadResult StartTestInSession(MachineSession& session, std::string_view imageText,
                              const SuiteTest& test) {
    LoadResult loaded = session.LoadText(imageText);
    MachineState& state = session.State();
    // Registers and flags are cleared even when the load failed. PC and SP are not cleared here,
    // so they keep whatever the load set unless the test gives them.
    state.R.fill(0);
    state.Z = state.N = state.C = state.V = false;
    state.ChangeMarks.fill(false);
    if (!loaded.Ok()) {
        return loaded;
    }
    for (const RegisterValue& value : test.registers) {
        // kRegisterPC and kRegisterSP are indices of their own, so they are routed to their
        // fields; any other index falls into R.
        if (value.index == kRegisterPC) {
            state.PC = value.value;
        } else if (value.index == kRegisterSP) {
            state.SP = value.value;
        } else {
            state.R[static_cast<std::size_t>(value.index)] = value.value;
        }
    }
    for (const MemoryBlock& block : test.memory) {
        for (std::size_t i = 0; i < block.bytes.size(); ++i) {
            // The address is truncated to 16 bits; the suite reader already refuses blocks that
            // run past the end of memory.
            const auto address = static_cast<std::uint16_t>(block.address + i);
            state.Memory[address] = block.bytes[i];
            // The listing row is rebuilt for each byte written, so the disassembly shows the
            // test's data and not the image's.
            session.Listing().RebuildListingRow(address);
        }
    }
    // Output from the previous run is cleared before the test's input is set, which is given
    // through ToCrLf.
    session.Buffers().Clear();
    session.Buffers().SetInput(ToCrLf(test.input));
    session.SetStatus(RunStatus::Paused, state.PC);
    return loaded;
}

}  // namespace tarvix
