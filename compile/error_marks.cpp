#include "compile/error_marks.h"

#include <QStringView>

#include "compile/assembler_driver.h"

namespace tarvix {

std::vector<ErrorMark> ParseErrorMarks(const QString& output) {
    static const QString kMarker = QStringLiteral("ERROR AT LINE");
    std::vector<ErrorMark> marks;
    bool echoNext = false;
    qsizetype begin = 0;
    while (begin < output.size()) {
        qsizetype end = output.indexOf(QLatin1Char('\n'), begin);
        if (end < 0) {
            end = output.size();
        }
        // Lines end with LF, CR LF, or in a shown report with LF CR: the blanks go either side.
        const QString line = output.mid(begin, end - begin).trimmed();
        begin = end + 1;
        if (echoNext) {
            echoNext = false;
            continue;
        }
        if (!line.startsWith(kMarker)) {
            continue;
        }
        echoNext = true;
        const qsizetype colon = line.indexOf(QLatin1Char(':'), kMarker.size());
        const QString message = colon < 0 ? QString() : line.mid(colon + 1).trimmed();
        marks.push_back({ErrorLineNumber(line), message});
    }
    return marks;
}

}  // namespace tarvix
