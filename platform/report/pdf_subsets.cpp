// Subset tags on the font names of PDF files Qt writes.
#include "report/pdf_subsets_p.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>

#include "text/atomic_file.h"

#include <string_view>
#include <utility>
#include <vector>

namespace report {

bool tagFontSubsets(const QString& fileName)
{
    // `in` and `out` name the same file: the source is read here while the tagged copy is written
    // aside, and an early return skips the commit, which leaves the original in place.
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) return false;
    try {
        text::AtomicFile out(QFile::encodeName(fileName).toStdString());
        if (!tagFontSubsets(in, out)) return false;
        // Closed before the commit puts the copy under the same name, since some platforms refuse
        // to replace a file that is still open.
        in.close();
        out.commit();
        return true;
    } catch (const text::FileError&) {
        return false;
    }
}

bool tagFontSubsets(QIODevice& in, text::AtomicFile& out)
{
    constexpr qint64 kBlock = qint64(1) << 20;
    QHash<QByteArray, QByteArray> tagged; // "LiberationSans" -> "QSAAAA+LiberationSans"
    qint64 firstBaseFont = -1; // offset of the first "/BaseFont /" line
    {
        QByteArray buf; // whole lines only, read from offset `bufPos`
        qint64 bufPos = 0;
        bool end = false;
        while (!end) {
            const QByteArray more = in.read(kBlock);
            end = more.isEmpty();
            buf += more;
            qsizetype upto = buf.size();
            // Only whole lines are scanned. The tail after the last newline stays in `buf` for the
            // next block, so a marker cut by a block boundary is still found. At the end of input
            // the remainder is taken even without a newline.
            if (!end) {
                const qsizetype nl = buf.lastIndexOf('\n');
                if (nl < 0) continue;
                upto = nl + 1;
            }
            const std::string_view text(buf.constData(), static_cast<std::size_t>(upto));
            auto atLineStart = [&](std::size_t i) { return i == 0 || text[i - 1] == '\n'; };
            auto lineAt = [&](std::size_t i) {
                const std::size_t e = text.find('\n', i);
                return text.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i);
            };
            for (std::size_t i = text.find("/FontName /"); i != std::string_view::npos;
                 i = text.find("/FontName /", i + 1)) {
                if (!atLineStart(i)) continue;
                const std::string_view rest = lineAt(i).substr(11);
                const QByteArray name = QByteArray(rest.data(), static_cast<qsizetype>(rest.size())).trimmed();
                // A tag is six characters and a plus sign: in "QSAAAA+LiberationSans" the plus is
                // at index 6 and the plain name starts at 7. Other names are not recorded.
                if (name.indexOf('+') == 6) tagged.insert(name.mid(7), name);
            }
            if (firstBaseFont < 0)
                for (std::size_t i = text.find("/BaseFont /"); i != std::string_view::npos;
                     i = text.find("/BaseFont /", i + 1))
                    if (atLineStart(i)) {
                        // `i` counts from the start of `buf`, so `bufPos` is added to get the
                        // offset in the file.
                        firstBaseFont = bufPos + static_cast<qint64>(i);
                        break;
                    }
            buf.remove(0, upto);
            bufPos += upto;
        }
    }
    if (tagged.isEmpty() || firstBaseFont < 0) return false;
    if (!in.seek(0)) return false;
    auto put = [&out](const QByteArray& bytes) {
        out.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    std::vector<std::pair<qint64, qint64>> inserts; // old position, bytes added there
    qint64 added = 0;
    // Maps an offset in the old file to the new one by adding the bytes inserted before it.
    // Tagging "LiberationSans" adds 7, so with two such lines ahead of it an object at 5000 moves
    // to 5014, while one ahead of both keeps its offset.
    auto shifted = [&](qint64 oldPos) {
        qint64 d = 0;
        for (const auto& [at, n] : inserts)
            if (at < oldPos) d += n;
        return oldPos + d;
    };
    // Copies exactly the bytes before the first font name, which leaves `in` at the start of that
    // line for readLine() below.
    for (qint64 left = firstBaseFont; left > 0;) {
        const QByteArray block = in.read(std::min(left, kBlock));
        if (block.isEmpty()) return false;
        put(block);
        left -= block.size();
    }
    // Each line is written out whatever the state; the state only decides whether it is changed
    // first.
    enum { Body, XrefHead, XrefRows, AfterXref, StartXref } state = Body;
    qint64 rows = 0;
    while (!in.atEnd()) {
        // Taken before the line is read, so it is the line's start in the old file, the scale the
        // cross-reference offsets use.
        const qint64 pos = in.pos();
        QByteArray line = in.readLine();
        switch (state) {
        case Body:
            if (line.startsWith("/BaseFont /")) {
                QByteArray name = line.mid(11).trimmed();
                auto it = tagged.constFind(name);
                if (it != tagged.constEnd()) {
                    QByteArray rest = line.mid(11 + name.size());
                    line = "/BaseFont /" + it.value() + rest;
                    inserts.emplace_back(pos, it.value().size() - name.size());
                    added += it.value().size() - name.size();
                }
            } else if (line == "xref\n" || line == "xref\r\n") {
                state = XrefHead;
            }
            break;
        case XrefHead: {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            // A header such as "0 25" announces 25 rows; one without two parts counts as none.
            rows = parts.size() == 2 ? parts[1].toLongLong() : 0;
            state = rows > 0 ? XrefRows : AfterXref;
            break;
        }
        case XrefRows: {
            // Character 17 of a row is its type. Only 'n' rows hold an object's offset, so the
            // others pass unchanged.
            if (line.size() >= 18 && line.at(17) == 'n') {
                const qint64 old = line.left(10).toLongLong();
                // Padding to ten digits keeps the row's length, so 0000005000 becomes 0000005014
                // and the table itself doesn't grow.
                line = QByteArray::number(shifted(old)).rightJustified(10, '0') + line.mid(10);
            }
            if (--rows == 0) state = AfterXref;
            break;
        }
        case AfterXref:
            if (line.startsWith("startxref")) state = StartXref;
            break;
        case StartXref: {
            const qint64 old = line.trimmed().toLongLong();
            line = QByteArray::number(shifted(old)) + "\n";
            state = AfterXref;
            break;
        }
        }
        put(line);
    }
    if (added == 0) return false;
    out.flush();
    return true;
}

} // namespace report
