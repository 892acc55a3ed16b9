/*
 * Builds the manual's PDF from the command line. Options are parsed first, then each chapter is
 * loaded into one ManualSource in the order given, and pictures that could not be found are
 * reported. The index terms, title page, code font and PDF metadata are then gathered and passed,
 * with the card flag, to a single WriteManual call. Any failure prints one message and exits with
 * 1; warnings are printed without changing the exit status.
 */
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <cstdio>

#include "tools/manual/manual_layout.h"
#include "tools/manual/manual_source.h"

namespace {

// Both errors and "warning:" lines go through here, prefixed with the tool's name, so only the
// return value tells them apart.
void Complain(const QString& text) {
    std::fprintf(stderr, "tarvix-manual: %s\n", qPrintable(text));
}

// The project's own fixed-pitch font when given, so that code and the box drawings of the
// chapters look the same on every build machine.
QString MonoFamily(const QString& fontFile) {
    // An empty path skips loading. A font file that loads but yields no family falls through to
    // the warning and the fallback family.
    if (!fontFile.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(fontFile);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            return families.first();
        }
        Complain(QStringLiteral("warning: cannot load the font %1; using DejaVu Sans Mono")
                     .arg(fontFile));
    }
    return QStringLiteral("DejaVu Sans Mono");
}

QImage Logo(const QString& file) {
    // No logo option gives a null image, the same result as a picture that fails to read.
    if (file.isEmpty()) {
        return {};
    }
    QImageReader reader(file);
    reader.setScaledSize(QSize(512, 512));  // an SVG is drawn at this size, a bitmap scaled
    QImage logo = reader.read();
    // A failed read only warns: the null image is still returned and the build goes on.
    if (logo.isNull()) {
        Complain(QStringLiteral("warning: no logo on the title page: %1: %2")
                     .arg(file, reader.errorString()));
    }
    return logo;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A build tool: it never shows a window, and must run where there is no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created only after the platform variable is set, because the platform plugin is chosen when
    // the application object is built.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tarvix-manual"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lays the manual's Markdown chapters out into one PDF, with a title page, a table of "
        "contents and page numbers. Each chapter starts with a line \"# Title\"; pictures are "
        "looked for relative to their chapter, and a missing one leaves a note in its place."));
    parser.addHelpOption();
    const QCommandLineOption output({"o", "output"}, "The PDF to write.", "FILE");
    const QCommandLineOption title("title", "The title on the first page.", "TEXT", "Tarvix");
    const QCommandLineOption subtitle("subtitle", "The line under the title.", "TEXT");
    const QCommandLineOption edition("edition", "A small line at the foot of the first page.",
                                     "TEXT");
    const QCommandLineOption logo("logo", "A picture (SVG or bitmap) for the first page.", "FILE");
    const QCommandLineOption monoFont("mono-font", "A font file for code.", "FILE");
    const QCommandLineOption author("author", "The PDF's author.", "TEXT");
    const QCommandLineOption subject("subject", "The PDF's subject.", "TEXT");
    const QCommandLineOption language("language", "The language of the text (BCP 47).", "TAG",
                                      "it-IT");
    const QCommandLineOption index(
        "index", "The terms of an analytical index at the end: one a line, \"term | alias\".",
        "FILE");
    const QCommandLineOption card(
        "card",
        "A reference card: the chapters alone, in smaller type, with no title page, "
        "contents or chapter labels.");
    parser.addOptions(
        {output, title, subtitle, edition, logo, monoFont, author, subject, language, index, card});
    parser.addPositionalArgument("chapters", "The chapters, in order.", "CHAPTER.md...");
    // Handles --help itself and stops the program on options it does not know.
    parser.process(app);

    // Checked before any chapter is read, so a bad command line writes nothing.
    if (!parser.isSet(output) || parser.positionalArguments().isEmpty()) {
        Complain(QStringLiteral("give the output with -o FILE and at least one chapter"));
        return 1;
    }
    tarvix::ManualSource source;
    // In card mode the chapters get no "Capitolo" label lines.
    source.SetChapterLabels(!parser.isSet(card));
    for (const QString& chapter : parser.positionalArguments()) {
        QString error;
        // The first chapter that fails stops the build, and chapters after it are not read.
        if (!source.AddChapter(chapter, error)) {
            Complain(error);
            return 1;
        }
    }
    // Asked for only after every chapter is added, so it covers them all. Each missing picture is
    // a warning, not an error.
    for (const QString& missing : source.MissingImages()) {
        Complain(QStringLiteral("warning: picture left out, a note stands in its place: %1")
                     .arg(missing));
    }
    QList<tarvix::IndexTerm> terms;
    if (parser.isSet(index)) {
        QString error;
        if (!tarvix::ReadIndexTerms(parser.value(index), terms, error)) {
            Complain(error);
            return 1;
        }
    }
    // The defaults apply here: the title "Tarvix" when none is given, and empty subtitle and
    // edition lines.
    const tarvix::TitlePage titlePage{parser.value(title), parser.value(subtitle),
                                      parser.value(edition), Logo(parser.value(logo))};
    QString error;
    QStringList warnings;
    // The braced argument holds the metadata (author, subject, language tag, defaulting to
    // "it-IT"), then the index terms, which stay empty without --index, then the card flag.
    if (!tarvix::WriteManual(source, titlePage, MonoFamily(parser.value(monoFont)),
                             parser.value(output), error,
                             {{parser.value(author), parser.value(subject), parser.value(language)},
                              terms,
                              parser.isSet(card)},
                             &warnings)) {
        Complain(error);
        return 1;
    }
    // Layout warnings are printed only once the PDF has been written, and the tool still returns
    // 0.
    for (const QString& warning : warnings) {
        Complain(QStringLiteral("warning: ") + warning);
    }
    return 0;
}
