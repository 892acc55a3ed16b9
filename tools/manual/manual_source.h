#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvix {

// A picture of the manual, loaded from its file and registered under a name of its own, so that
// the layout never looks for files.
struct ManualImage {
    QString name;     // the resource name the rewritten Markdown uses
    QString caption;  // the alt text, shown under the picture
    QImage image;
};

struct ManualChapter {
    QString path;
    QString title;  // the text of its first line, "# Title"
};

// The manual's text: its chapters in order, as one Markdown text in which every chapter begins
// with a label paragraph ("Capitolo N") and its "# " title, and every picture reference names a
// loaded image. A picture that cannot be loaded becomes a note in the text, so that a missing
// screenshot never stops the manual from being built.
class ManualSource {
public:
    // Reads one chapter (UTF-8); pictures are looked for relative to the chapter's folder. False,
    // with the reason in error, when the file cannot be read or does not start with "# Title".
    bool AddChapter(const QString& path, QString& error);

    static QString ChapterLabel(int number);  // "Capitolo N", 1-based
    // Whether the chapters added from now on have their label: a card's one chapter has none.
    void SetChapterLabels(bool labels) { m_labels = labels; }

    const QString& Markdown() const { return m_markdown; }
    const QList<ManualChapter>& Chapters() const { return m_chapters; }
    const QList<ManualImage>& Images() const { return m_images; }
    // One line per picture that could not be used: "FILE (reason)".
    const QStringList& MissingImages() const { return m_missing; }

private:
    QString RewriteImages(const QString& markdown, const QString& folder);

    QString m_markdown;
    QList<ManualChapter> m_chapters;
    QList<ManualImage> m_images;
    QStringList m_missing;
    bool m_labels = true;
};

}  // namespace tarvix
