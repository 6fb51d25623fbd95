#include "fixture.h"

#include "db/db.h"
#include "ui/guard.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace searchtest {

namespace {
const testsupport::AreaDemo kDemo{"est026-search", 300};
}

testsupport::SharedDemo& demo() { return kDemo.demo(); }
void exec(const std::string& sql) { kDemo.exec(sql); }
std::string scalar(const std::string& sql) { return kDemo.scalar(sql); }

std::vector<std::string> rows(const std::string& sql)
{
    demo();
    db::Query q("Data_Base");
    q.setSqlText(sql);
    q.open();
    std::vector<std::string> out;
    for (q.first(); !q.eof(); q.next()) {
        std::string line;
        for (int i = 0; i < q.fieldCount(); ++i) line += (i ? "|" : "") + q.field(i).displayText();
        out.push_back(line);
    }
    return out;
}

namespace {
// Waits (up to 400 rounds of 5 ms) until the dialog shows, then runs fn and
// closes the dialog if fn left it open.  Each round schedules the next one
// with its own copy of what it needs: nothing refers to itself.
void quandoVisivel(QPointer<QDialog> d, std::function<void()> fn, int tentativas)
{
    if (!d) return;
    if (!d->isVisible()) {
        if (tentativas < 400) QTimer::singleShot(5, [d, fn, tentativas] { quandoVisivel(d, fn, tentativas + 1); });
        return;
    }
    d->activateWindow();
    if (!QTest::qWaitForWindowActive(d.data(), 1000)) ADD_FAILURE() << "the dialog did not become active";
    fn();
    if (d && d->isVisible()) d->reject();
}
} // namespace

void quandoAberto(QDialog* dialog, std::function<void()> fn)
{
    QPointer<QDialog> d(dialog);
    QTimer::singleShot(0, [d, fn] { quandoVisivel(d, fn, 0); });
}

void tecla(QWidget* w, int key, int modifiers)
{
    QTest::keyClick(w, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
}

void digita(QWidget* edit, const std::string& text)
{
    auto* e = qobject_cast<QLineEdit*>(edit);
    ASSERT_NE(e, nullptr);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // Typed character by character where plain, set at once otherwise
    // (line breaks and other control characters).
    const QString t = QString::fromStdString(text);
    bool plano = true;
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) plano = false;
    if (plano && t.size() < 200)
        QTest::keyClicks(e, t);
    else
        e->insert(t);
}

ErrosCapturados::ErrosCapturados()
{
    ui::setExceptionHandler([this](const std::exception& e) { mensagens.push_back(e.what()); });
}

ErrosCapturados::~ErrosCapturados() { ui::resetExceptionHandler(); }

} // namespace searchtest
