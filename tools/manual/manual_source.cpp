/*
 * Builds the manual's single Markdown text from chapter files. AddChapter reads a file, makes its
 * line ends "\n", checks for a "# Title" first line and passes the text through RewriteImages. It
 * then appends an optional "Capitolo N" label and the body to m_markdown. RewriteImages loads each
 * picture referenced outside fenced code into m_images under a generated name, and points the
 * reference at that name. A picture that fails to load goes into m_missing and becomes an italic
 * note. The order of AddChapter calls sets chapter numbers and image names.
 */
#include "tools/manual/manual_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

namespace tarvix {

namespace {

// A backslash goes before each character Markdown could read as markup, so a file name or caption
// shows as written: "a_b" becomes "a\_b".
QString EscapeMarkdown(const QString& text) {
    static const QString kSpecial = QStringLiteral("\\`*_[]()#+-!<>|~");
    QString escaped;
    for (const QChar c : text) {
        if (kSpecial.contains(c)) {
            escaped += QLatin1Char('\\');
        }
        escaped += c;
    }
    return escaped;
}

// Any line starting with three backticks or tildes counts, whatever follows or however long the
// fence.
bool IsFence(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"));
}

}  // namespace

QString ManualSource::ChapterLabel(int number) {
    return QStringLiteral("Capitolo %1").arg(number);
}

bool ManualSource::AddChapter(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the chapter %1: %2").arg(path, file.errorString());
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    // After this, splitting on '\n' here and in RewriteImages leaves no stray '\r' at a line's
    // end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    // "#Title" and a bare "# " both fail here.
    if (!firstLine.startsWith(QStringLiteral("# ")) || firstLine.mid(2).trimmed().isEmpty()) {
        error = QStringLiteral("the chapter %1 does not start with its title, a line \"# Title\"")
                    .arg(path);
        return false;
    }
    const QString title = firstLine.mid(2).trimmed();
    const QString body = RewriteImages(text, QFileInfo(path).absolutePath());
    // Appended before the label is made, so the label's number is this chapter's 1-based position,
    // counting chapters added without labels too.
    m_chapters.append({path, title});
    // The label is a paragraph of its own just before the title; the layout recognises the pair.
    if (m_labels) {
        m_markdown += ChapterLabel(static_cast<int>(m_chapters.size())) + QStringLiteral("\n\n");
    }
    m_markdown += body + QStringLiteral("\n\n");
    return true;
}

QString ManualSource::RewriteImages(const QString& markdown, const QString& folder) {
    // Captures the alt text and the target; the target may be in angle brackets and followed by a
    // quoted title. A target with spaces does not match and stays as written.
    static const QRegularExpression kImage(
        QStringLiteral(R"(!\[([^\]]*)\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\))"));
    QStringList lines = markdown.split(QLatin1Char('\n'));
    bool inCode = false;
    for (QString& line : lines) {
        if (IsFence(line)) {
            // Each fence line flips the state and is itself kept unchanged.
            inCode = !inCode;
            continue;
        }
        if (inCode || !line.contains(QStringLiteral("!["))) {
            continue;
        }
        QString rewritten;
        qsizetype from = 0;
        bool alone = true;
        for (auto match = kImage.globalMatch(line); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            // Stays true only when the match is the whole trimmed line, so one picture with
            // nothing else beside it.
            alone = alone && line.trimmed() == m.captured(0);
            rewritten += line.mid(from, m.capturedStart() - from);
            from = m.capturedEnd();
            const QString caption = m.captured(1);
            const QString target = m.captured(2);
            const QUrl url(target);
            // A file: URL gives its local path and a relative target is resolved against the
            // chapter's folder. Any other scheme gives an empty path, reported as "not a file".
            const QString file = url.isLocalFile()  ? url.toLocalFile()
                                 : url.isRelative() ? QDir(folder).absoluteFilePath(target)
                                                    : QString();
            QString reason;
            QImage image;
            if (file.isEmpty()) {
                reason = QStringLiteral("not a file");
            } else if (!QFileInfo::exists(file)) {
                reason = QStringLiteral("no such file");
            } else {
                QImageReader reader(file);
                image = reader.read();
                if (image.isNull()) {
                    reason = reader.errorString();
                }
            }
            if (image.isNull()) {
                m_missing.append(
                    QStringLiteral("%1 (%2)").arg(file.isEmpty() ? target : file, reason));
                rewritten += QStringLiteral("*(Immagine non disponibile: %1)*")
                                 .arg(EscapeMarkdown(QFileInfo(target).fileName()));
                // The original reference is not copied, because from has already moved past it.
                continue;
            }
            // Numbered from 1 across all chapters, so names stay unique in the whole manual: the
            // third picture loaded is "tarvix-manual-image:3".
            const QString name = QStringLiteral("tarvix-manual-image:%1").arg(m_images.size() + 1);
            m_images.append({name, caption, image});
            rewritten += QStringLiteral("![%1](%2)").arg(caption, name);
        }
        rewritten += line.mid(from);
        // A picture on a line of its own gets its alt text as a caption underneath.
        if (alone && !m_images.isEmpty() && rewritten.endsWith(m_images.last().name + u')') &&
            !m_images.last().caption.isEmpty()) {
            rewritten += QStringLiteral("\n\n") + EscapeMarkdown(m_images.last().caption);
        }
        line = rewritten;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tarvix
