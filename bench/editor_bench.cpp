// The source editor on a 10,000-line program: the first colouring of the whole text, one
// keystroke's re-colouring, the colouring's lexing alone, and the alignment of listing rows with
// source lines. Run offscreen; see bench/README.md.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "editor/source_alignment.h"
#include "editor/source_editor.h"
#include "editor/source_highlighter.h"
#include "editor/source_tokens.h"
#include "assembler/assembler.h"

using namespace tarvix;

namespace {

constexpr int kBlocks = 1000;  // of 10 lines each

// A program like the students' own, in short loops so that it assembles: labels, comments,
// characters, texts and numbers on most lines.
std::string TenThousandLines() {
    std::string source;
    for (int i = 0; i < kBlocks; ++i) {
        const std::string n = std::to_string(i);
        source += "; block " + n + ": a loop over the counter\n";
        source += "L" + n + ":    LDI     #" + n + ", R1        ; counter\n";
        source += "        LDIB    'a', R2\n";
        source += "        ADD     R1, R2\n";
        source += "        INC     R1\n";
        source += "        INC     R1              ; twice\n";
        source += "        DEC     R3\n";
        source += "        BNZ     L" + n + "\n";
        source += "        STRING  \"text " + n + "; not a comment\"\n";
        source += "        BYTE    0D, 0A, 00\n";
    }
    return source;
}

const std::string& Source() {
    static const std::string source = TenThousandLines();
    return source;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// An editor with the program in it: the window's plain one, or the source editor.
std::unique_ptr<QPlainTextEdit> Editor(bool sourceEditor = true) {
    std::unique_ptr<QPlainTextEdit> editor;
    if (sourceEditor) {
        editor = std::make_unique<SourceEditor>();
    } else {
        editor = std::make_unique<QPlainTextEdit>();
    }
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setPlainText(QString::fromLatin1(Source()));
    editor->resize(800, 600);
    return editor;
}

void BM_FirstHighlight(benchmark::State& state) {
    auto editor = Editor();
    SourceHighlighter highlighter(editor->document());
    for (auto _ : state) {
        highlighter.rehighlight();
    }
    state.SetItemsProcessed(state.iterations() * editor->document()->blockCount());
}
BENCHMARK(BM_FirstHighlight)->Unit(benchmark::kMillisecond);

// A character typed in the middle of the program and taken back with Backspace: two keystrokes
// an iteration. In the plain editor the window has today (0), in the source editor (1), and in
// the source editor with the colouring (2): the differences are the marks' and the colouring's.
void BM_Keystroke(benchmark::State& state) {
    auto editor = Editor(state.range(0) != 0);
    std::unique_ptr<SourceHighlighter> highlighter;
    if (state.range(0) == 2) {
        highlighter = std::make_unique<SourceHighlighter>(editor->document());
        highlighter->rehighlight();
    }
    QTextCursor cursor(editor->document()->findBlockByNumber(5001));
    cursor.movePosition(QTextCursor::EndOfBlock);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x"));
        cursor.deletePreviousChar();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TokenizeAllLines(benchmark::State& state) {
    const std::vector<std::string_view> lines = Lines(Source());
    for (auto _ : state) {
        for (std::string_view line : lines) {
            benchmark::DoNotOptimize(TokenizeSourceLine(line));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_TokenizeAllLines)->Unit(benchmark::kMillisecond);

// The image's rows against the program (0) and against a program they do not fit (1): every
// row then looks for its line in vain.
void BM_AlignRows(benchmark::State& state) {
    const AssemblyResult result = AssembleSource(Source());
    if (!result.Ok()) {
        state.SkipWithError("the generated program does not assemble");
        return;
    }
    std::vector<std::string_view> rows;
    for (const std::string& text : result.texts) {
        if (!text.empty()) {
            rows.push_back(text);
        }
    }
    std::string other = Source();  // in small letters, which no row matches
    for (char& c : other) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::vector<std::string_view> lines = Lines(state.range(0) == 0 ? Source() : other);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AlignRowsToLines(rows, lines));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_AlignRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
