// The window's costs, offscreen: one step with its full view refresh, a full image loaded into
// the listing and shown, against the Qt-free loader alone on the same image, and a program's read
// of one character from a large input buffer.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "core/string_buffers.h"
#include "display/buffer_box.h"
#include "image/image_loader.h"
#include "session/session_buffers.h"
#include "window/buffer_boxes.h"
#include "window/program.h"

namespace {

using namespace tarvix;

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

void WriteFullImage(const QString& path) {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << "0000\r\n";
    // A loop of register arithmetic at the start, then a full memory of listed bytes.
    const char* loop[] = {"21 | LOOP: ADD R2, R1", "40 |", "14 |  XOR R1, R4", "45 |",
                          "10 |  PUSH R1",         "08 |", "10 |  POP R1",     "09 |",
                          "F8 |  BR LOOP",         "C1 |"};
    for (const char* line : loop) {
        out << line << "\r\n";
    }
    for (int i = 10; i < 0x10000; ++i) {
        out << (i % 4 == 0 ? "10 | DATA:  BYTE 10    ; a listed byte\r\n" : "3A | \r\n");
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString image = dir.filePath("full.exx");
    WriteFullImage(image);

    auto program = std::make_unique<TarvixProgram>();
    TMainForm& form = program->form;
    // Answer the start-up About box.
    QTimer::singleShot(50, &program->about, [&program] { program->about.done(1); });
    form.show();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 300) {
        QApplication::processEvents();
    }

    // Loading: the Qt-free loader alone, then the window's load with the listing shown, once into
    // an empty listing (the first compile after start-up or a close: the view lays its rows out)
    // and once over a loaded image (every later compile: the rows are only repainted).
    std::vector<double> loader;
    std::vector<double> first;
    std::vector<double> again;
    auto bare = std::make_unique<MachineState>();
    MemoryListing listing;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        LoadExecutableImage(image.toStdString(), *bare, listing);
        loader.push_back(t.nsecsElapsed() / 1e6);

        form.TBCloseClick();
        QApplication::processEvents();
        t.restart();
        form.LoadCompiledImage(image);
        QApplication::processEvents();
        first.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        form.LoadCompiledImage(image);
        QApplication::processEvents();
        again.push_back(t.nsecsElapsed() / 1e6);
    }
    const double loaderMedian = Percentile(loader, 0.5);
    for (const auto& [what, times] :
         {std::pair{"into an empty listing", &first}, std::pair{"over a loaded image", &again}}) {
        const double median = Percentile(*times, 0.5);
        std::printf(
            "load 65536-byte image: loader alone %.2f ms, into the window and shown, %s, %.2f ms "
            "(%.2fx)\n",
            loaderMedian, what, median, median / loaderMedian);
    }

    // Stepping: each step with the panel refresh, the listing selection and the repaint it causes.
    std::vector<double> steps;
    for (int i = 0; i < 1500; ++i) {
        QElapsedTimer t;
        t.start();
        form.TBPlaySingleClick();
        // Paints what the step changed, as the event loop does between two ticks.
        QApplication::processEvents();
        steps.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf(
        "step with view refresh over %zu steps: median %.3f ms, 95th percentile %.3f ms, "
        "max %.3f ms\n",
        steps.size(), Percentile(steps, 0.5), Percentile(steps, 0.95), Percentile(steps, 1.0));
    if (qEnvironmentVariableIsSet("TARVIX_BENCH_PAINTS")) {
        auto timeRepaint = [](const char* what, QWidget* widget) {
            std::vector<double> t;
            for (int i = 0; i < 50; ++i) {
                QElapsedTimer timer;
                timer.start();
                widget->repaint();
                t.push_back(timer.nsecsElapsed() / 1e6);
            }
            std::printf("repaint %s: median %.3f ms\n", what, Percentile(t, 0.5));
        };
        struct PaintCounter : QObject {
            std::map<QString, int> counts;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Paint) {
                    counts[QString(o->metaObject()->className()) + " " + o->objectName()]++;
                }
                return false;
            }
        } counter;
        app.installEventFilter(&counter);
        for (int i = 0; i < 20; ++i) {
            form.TBPlaySingleClick();
            QElapsedTimer w;
            w.start();
            while (w.elapsed() < 20) {
                QApplication::processEvents();
            }
        }
        app.removeEventFilter(&counter);
        for (auto& [name, n] : counter.counts) {
            std::printf("  %s painted %d times in 20 steps\n", qPrintable(name), n);
        }
        timeRepaint("window", &form);
        timeRepaint("register panel", reinterpret_cast<QWidget*>(form.Panel));
        timeRepaint("listing", form.LBMemo->viewport());
        timeRepaint("editor", form.Memo->viewport());
        timeRepaint("toolbar", reinterpret_cast<QWidget*>(form.ToolBar1));
    }

    // Full speed: a long program run at "Massima" in the window, from the run command to its HALT
    // with every slice's refresh, against the core alone running the same image as tarvix-run
    // does (no window, a listing that takes the notices, string buffers).
    auto timeFullSpeed = [&](const char* file) {
        const QString image = QStringLiteral(TARVIX_BENCH_DATA "/") + QString::fromLatin1(file);
        auto alone = std::make_unique<MachineState>();
        MemoryListing aloneListing;
        LoadExecutableImage(image.toStdString(), *alone, aloneListing);
        StringBuffers aloneBuffers;
        IoChannel aloneIo(*alone, aloneBuffers);
        struct ListingNotices : MachineObserver {
            explicit ListingNotices(MemoryListing& listing) : listing(listing) {}
            void RebuildListingRow(std::uint16_t address) override {
                listing.RebuildListingRow(address);
            }
            void HaltExecuted() override {}
            MemoryListing& listing;
        } notices(aloneListing);
        Machine core(*alone, aloneIo, notices);
        QElapsedTimer t;
        t.start();
        const std::uint64_t instructions = core.Run(1'000'000'000);
        const double coreMs = t.nsecsElapsed() / 1e6;

        form.LoadCompiledImage(image);
        form.ComboBox1->setCurrentIndex(TMainForm::kFullSpeedItem);
        QApplication::processEvents();
        t.restart();
        form.TBPlayClick();
        while (form.Timer1->isActive()) {
            QApplication::processEvents();
        }
        const double windowMs = t.nsecsElapsed() / 1e6;
        std::printf(
            "%s at \"Massima\": %llu instructions, core alone %.0f ms (%.0f million a second), "
            "window %.0f ms (%.0f million a second, %.0f%% of the core)\n",
            file, static_cast<unsigned long long>(instructions), coreMs,
            instructions / coreMs / 1000, windowMs, instructions / windowMs / 1000,
            100 * coreMs / windowMs);
    };
    timeFullSpeed("register_loop.exx");
    timeFullSpeed("memory_loop.exx");

    // Characters through the window: the echo loop at "Massima" over 1 MB of input in lines of 40,
    // read from the input box and written to the output box, from the run command to the HALT.
    {
        QString input;
        constexpr int kSize = 1 << 20;
        input.reserve(kSize);
        for (int i = 0; i < kSize; ++i) {
            input += i % 40 == 39 ? QChar('\n') : QChar('a' + i % 26);
        }
        form.Memo2->clear();
        form.LoadCompiledImage(QStringLiteral(TARVIX_BENCH_DATA "/io_loop.exx"));
        form.Memo1->setPlainText(input);
        form.Memo1->SetCaret(0);
        form.ComboBox1->setCurrentIndex(TMainForm::kFullSpeedItem);
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        form.TBPlayClick();
        while (form.Timer1->isActive()) {
            QApplication::processEvents();
        }
        const double ms = t.nsecsElapsed() / 1e6;
        // Each line's break is two characters read and written.
        const double characters = kSize + kSize / 40.0;
        std::printf(
            "echo of 1 MB at \"Massima\": %.0f ms, %.3f us a character read and written "
            "(output %lld characters in the box)\n",
            ms, ms * 1000 / characters, static_cast<long long>(form.Memo2->Lines().size()));
    }

    // Reading input: one character at a time from the front of the shown input box, the caret
    // left at the end as a paste leaves it, each read shown in the box as a step shows it. In
    // lines, a read must cost the same whatever the size of the input; on one long line, the box
    // lays that line out again after every change.
    SessionBuffers buffers;
    BufferBoxes boxes(buffers, *form.Memo1, *form.Memo2);
    IoChannel io(*bare, buffers);
    auto makeInput = [](int size, int lineLength) {
        QString input;
        input.reserve(size);
        for (int i = 0; i < size; ++i) {
            input += lineLength > 0 && i % lineLength == lineLength - 1 ? QChar('\n')
                                                                        : QChar('a' + i % 26);
        }
        return input;
    };
    auto timeReads = [&](const char* what, int size, int lineLength, int reads) {
        form.Memo1->setPlainText(makeInput(size, lineLength));
        form.Memo1->SetCaret(form.Memo1->Lines().size());
        QApplication::processEvents();
        std::vector<double> t;
        for (int i = 0; i < reads; ++i) {
            QElapsedTimer timer;
            timer.start();
            boxes.TakeTyped();
            io.ReadInput(false);
            boxes.Show();
            QApplication::processEvents();
            t.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("read one input character, %s, %d reads: median %.3f ms, max %.3f ms\n", what,
                    reads, Percentile(t, 0.5), Percentile(t, 1.0));
    };
    timeReads("64 KB in lines of 40", 64 << 10, 40, 2000);
    timeReads("1 MB in lines of 40", 1 << 20, 40, 2000);
    timeReads("1 MB on one line", 1 << 20, 0, 200);

    // Typing: one key at the end of the input box and the box drawn again; then what the step
    // that follows adds, the box's text handed to the session (once a command, not once a key).
    auto timeTyping = [&](const char* what, int size, int lineLength, int keys) {
        form.Memo1->setPlainText(makeInput(size, lineLength));
        form.Memo1->SetCaret(form.Memo1->Lines().size());
        form.Memo1->setFocus();
        QApplication::processEvents();
        std::vector<double> typing;
        std::vector<double> handing;
        for (int i = 0; i < keys; ++i) {
            QElapsedTimer timer;
            timer.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(form.Memo1, &press);
            form.Memo1->viewport()->repaint();
            typing.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            boxes.TakeTyped();
            handing.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf(
            "type one character at the end, %s, %d keys: median %.3f ms, max %.3f ms; "
            "handed to the session: median %.3f ms\n",
            what, keys, Percentile(typing, 0.5), Percentile(typing, 1.0), Percentile(handing, 0.5));
    };
    timeTyping("1 MB in lines of 40", 1 << 20, 40, 200);
    timeTyping("1 MB on one line", 1 << 20, 0, 200);
    return 0;
}
