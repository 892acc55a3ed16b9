/*
 * Lists each program label's address with the byte and word stored there, read again from the
 * referenced machine state on each refresh. SetLabels rebuilds the rows and remembers each
 * address. Show rewrites the cells, marks a value that differs from the last one shown, and then
 * records what it showed.
 */
#include "window/label_values_view.h"

#include <QHeaderView>
#include <QScrollBar>

#include "core/hex_text.h"
#include "resources/fonts.h"

namespace tarvix {

namespace {

// The label and address columns come first, then the value columns that LabelValueTexts fills.
constexpr int kColumns = 2 + kValueColumns;

}  // namespace

LabelValuesView::LabelValuesView(const MachineState& state, QWidget* parent)
    : QTableWidget(0, kColumns, parent), m_state(state) {
    setHorizontalHeaderLabels({QStringLiteral("Etichetta"), QStringLiteral("Ind."),
                               QStringLiteral("Byte"), QStringLiteral("Dec"), QStringLiteral("Car"),
                               QStringLiteral("Word"), QStringLiteral("Dec")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    SetScale(1);
}

QSize LabelValuesView::sizeHint() const {
    const QSize base = QTableWidget::sizeHint();
    // The width is the sum of the columns, which resize to their contents, plus room for a
    // vertical scroll bar and both frame edges.
    return QSize(
        horizontalHeader()->length() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
        base.height());
}

void LabelValuesView::SetScale(qreal scale) {
    setFont(FixedFont(16, scale));
    // The row height follows the scale: 18 pixels at 1, 27 at 1.5.
    verticalHeader()->setDefaultSectionSize(qRound(18 * scale));
}

void LabelValuesView::SetColours(const QColor& normal, const QColor& changed) {
    m_normal = normal;
    m_changed = changed;
    Show(false);
}

void LabelValuesView::SetLabels(const std::vector<ProgramLabel>& labels) {
    setRowCount(static_cast<int>(labels.size()));
    m_addresses.clear();
    // Recorded values start at zero; the unmarked Show below fills them without marking anything.
    m_shown.assign(labels.size(), {});
    for (int row = 0; row < rowCount(); ++row) {
        const ProgramLabel& label = labels[static_cast<std::size_t>(row)];
        m_addresses.push_back(label.address);
        setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(label.name)));
        setItem(row, 1, new QTableWidgetItem(QString::fromStdString(HexDigits(label.address, 4))));
        for (int column = 2; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(row, column, item);
        }
    }
    Show(false);
}

void LabelValuesView::Refresh() {
    Show(true);
}

void LabelValuesView::RefreshUnmarked() {
    Show(false);
}

void LabelValuesView::Show(bool markChanges) {
    for (int row = 0; row < rowCount(); ++row) {
        const std::uint16_t address = m_addresses[static_cast<std::size_t>(row)];
        const std::array<std::uint16_t, 2> now = {m_state.Memory[address],
                                                  m_state.ReadWord(address)};
        std::array<std::uint16_t, 2>& shown = m_shown[static_cast<std::size_t>(row)];
        const std::array<std::string, kValueColumns> texts = LabelValueTexts(m_state, address);
        for (int column = 0; column < kValueColumns; ++column) {
            // Columns before kWordHex compare the byte and the rest compare the word, so a byte
            // column is marked only when the byte itself changed.
            const bool isByte = column < kWordHex;
            const bool changed = markChanges && now[isByte ? 0 : 1] != shown[isByte ? 0 : 1];
            QTableWidgetItem* cell = item(row, 2 + column);
            const QString text = QString::fromLatin1(texts[static_cast<std::size_t>(column)]);
            if (cell->text() != text) {
                cell->setText(text);
            }
            // An invalid normal colour gives the default brush, which leaves the table's own text
            // colour.
            const QBrush brush = changed              ? QBrush(m_changed)
                                 : m_normal.isValid() ? QBrush(m_normal)
                                                      : QBrush();
            if (cell->foreground() != brush) {
                cell->setForeground(brush);
            }
        }
        // The values are recorded after every Show, marked or not, so the next marked refresh
        // compares against what this one displayed.
        shown = now;
    }
}

}  // namespace tarvix
