/*
 * Support for the window tests: it forwards SQL to a shared demo, shows the window ready for
 * typing, plays keystrokes and records what the window's query sent. A test usually calls
 * recordOpens on a shown window, types, then inspects Sent.
 */
#include "fixture.h"

#include "db/db.h"
#include "ui/guard.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace rwtest {

namespace {
const testsupport::AreaDemo kDemo{"est026-rw", 600};
}

testsupport::SharedDemo& demo() { return kDemo.demo(); }
void exec(const std::string& sql) { kDemo.exec(sql); }
std::string scalar(const std::string& sql) { return kDemo.scalar(sql); }

Recorder::Recorder()
{
    // The handler holds this, so the Recorder must stay in place until its destructor resets the
    // handler.
    ui::setExceptionHandler([this](const std::exception& e) { seen.emplace_back(e.what()); });
}

Recorder::~Recorder() { ui::resetExceptionHandler(); }

std::unique_ptr<TF_REstoqueFisicoValorizadoQuelmar> shownWindow()
{
    demo();
    auto w = std::make_unique<TF_REstoqueFisicoValorizadoQuelmar>();
    w->show();
    w->activateWindow();
    // Focus events reach a field only in an active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->edt_empresa->setFocus();
    QApplication::processEvents();
    return w;
}

void typeAndLeave(QWidget* field, const std::string& text)
{
    field->setFocus();
    QApplication::processEvents();
    // Selecting first makes typing replace the old text. Empty text needs Delete, as typing
    // nothing would leave the old content.
    if (auto* e = qobject_cast<QLineEdit*>(field)) {
        e->selectAll();
        if (text.empty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, QString::fromStdString(text));
    }
    QTest::keyClick(field, Qt::Key_Tab);
    QApplication::processEvents();
}

bool Sent::sectionOn(const std::string& name) const { return sql.find("/*" + name + "(I)*/") != std::string::npos; }

void recordOpens(TF_REstoqueFisicoValorizadoQuelmar& w, Sent& sent)
{
    // Sent is held by reference and must outlive the hook. Each open overwrites the SQL and
    // parameters, while opens keeps adding up.
    w.Q_Linha->afterOpen = [&sent](db::Query& q) {
        sent.sql = q.sqlText();
        sent.params.clear();
        for (int i = 0; i < q.paramCount(); ++i) {
            std::string n = q.param(i).name();
            // Names are stored in upper case, so look them up that way.
            std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
            sent.params[n] = q.param(i).value().toString();
        }
        ++sent.opens;
    };
}

} // namespace rwtest
