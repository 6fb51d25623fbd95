// The exports: report window showing and the clock check, lifecycle order.
#include "fixture.h"

#include "data/U_Datamodule_Library.h"
#include "data/helpers.h"
#include "db/sqlite_server.h"
#include "kit/U_Erro.h"
#include "module/exports.h"
#include "module/module.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "ui/application.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/localizer.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QApplication>
#include <QFile>
#include <QPointer>

#include <stdexcept>

using namespace moduletest;

namespace {

const std::string kTitle = "EST026 - Estoque Físico Valorizado";
const std::string kClockWarning = "Data/hora do servidor é muito diferente do computador local.";
// Dates are doubles counted in days, so a second is 1/86400 of one.
constexpr double kSecond = 1.0 / 86400.0;

// Tests with the module started and attached to a host connection, the state in which a host
// normally calls the report export.
class ReportExport : public ModuleTest {
protected:
    void SetUp() override
    {
        // Comes first because it sets the environment that startModule reads.
        ModuleTest::SetUp();
        startModule();
        host_ = openHost();
        DBSync(0, host_, 0);
    }
    // Workstation clock fixed; server clock = workstation + offset (days).
    void clocksApart(double offset)
    {
        // Noon is a half day, so adding 0.125 is exact in binary and the limit cases carry no
        // rounding. With offset 0.125 the server reads 15:00, with 0.25 it reads 18:00.
        const double local = db::makeDateTime(2026, 3, 10, 12, 0, 0);
        // Both lambdas copy their values, since they are called after this function has returned.
        est026::SetLocalClock([local] { return local; });
        db::sqlite::setServerClock([local, offset] { return local + offset; });
    }
    // Closed by the base TearDown, because openHost also records the handle there.
    db::ConnectionHandle host_ = db::kNoHandle;
};

// `offset` is in days, positive when the server is ahead. `shown` tells whether the report window
// opens; otherwise the clock warning appears in its place.
struct ClockCase {
    const char* label;
    double offset;
    bool shown;
};

} // namespace

TEST_F(ReportExport, ModalClockCheckAtTheLimit)
{
    // The limit is 0.125 day, which is three hours, and it still passes in both directions. One
    // second more is refused.
    const ClockCase cases[] = {
        {"same time", 0, true},
        {"server exactly 0.125 day ahead", 0.125, true},
        {"server exactly 0.125 day behind", -0.125, true},
        {"server 0.125 day and one second ahead", 0.125 + kSecond, false},
        {"server 0.125 day and one second behind", -0.125 - kSecond, false},
        {"six hours ahead", 0.25, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        clocksApart(c.offset);
        ui::MessageScript script;
        // While the warning is up, the window exists and is not shown.
        bool formUnshownDuringWarning = false;
        // Runs while the warning is up, the only moment at which the window can be seen created
        // but still hidden.
        script.onShow = [&](const ui::ShownMessage&) {
            auto* f = est026::UltimoRelatorio();
            formUnshownDuringWarning = f != nullptr && !f->isVisible();
        };
        QPointer<QWidget> created;
        // Has to exist before the export, because a modal call does not return until something
        // closes its window.
        ModalCloser closer;
        Ex_F_REstoqueFisicoValorizadoQuelmar(0, 1);
        if (c.shown) {
            ASSERT_EQ(closer.shown.size(), 1u);
            EXPECT_EQ(closer.shown[0], kTitle);
            EXPECT_TRUE(closer.wasVisible[0]);
            EXPECT_TRUE(script.shown().empty());
        } else {
            EXPECT_TRUE(closer.shown.empty());
            ASSERT_EQ(script.shown().size(), 1u);
            EXPECT_EQ(script.shown()[0].text, kClockWarning);
            EXPECT_EQ(script.shown()[0].icon, ui::MsgIcon::Warning);
            EXPECT_EQ(script.shown()[0].buttons, ui::BtnOk);
            EXPECT_TRUE(formUnshownDuringWarning);
        }
        // Freed before the call returned, in both cases.
        EXPECT_EQ(est026::UltimoRelatorio(), nullptr);
    }
}

TEST_F(ReportExport, ModalWithAnyNonZeroByteIsModal)
{
    clocksApart(0);
    ui::MessageScript script;
    ModalCloser closer;
    // Only the top bit is set, so comparing with 1 or testing the lowest bit would wrongly take
    // this as modeless.
    Ex_F_REstoqueFisicoValorizadoQuelmar(0, 0x80);
    ASSERT_EQ(closer.shown.size(), 1u);
    EXPECT_EQ(est026::UltimoRelatorio(), nullptr);
}

TEST_F(ReportExport, ModelessIgnoresTheClockButShowsAndKeepsTheWindow)
{
    // The same offset makes the modal call refuse to show the window.
    clocksApart(0.25); // six hours apart
    ui::MessageScript script;
    Ex_F_REstoqueFisicoValorizadoQuelmar(0, 0);
    auto* f = est026::UltimoRelatorio();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(f->windowTitle().toStdString(), kTitle);
    EXPECT_TRUE(script.shown().empty());
    // Owned by the application object: freed with it.
    QPointer<QWidget> watch(f);
    ui::Application::instance().destroyOwned();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(ReportExport, TwoModelessCallsKeepTwoWindowsAndRememberTheSecond)
{
    clocksApart(0);
    Ex_F_REstoqueFisicoValorizadoQuelmar(0, 0);
    // Guarded pointers again: had the second call freed the first window, `first` would be null
    // instead of dangling.
    QPointer<TF_REstoqueFisicoValorizadoQuelmar> first(est026::UltimoRelatorio());
    Ex_F_REstoqueFisicoValorizadoQuelmar(0, 0);
    QPointer<TF_REstoqueFisicoValorizadoQuelmar> second(est026::UltimoRelatorio());
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(est026::UltimoRelatorio(), second.data());
}

TEST_F(ModuleTest, FailingServerClockQueryLeavesTheExportInEveryMode)
{
    // Not synchronised, and the settings name no database: the clock query
    // has to open Data_Base by itself and cannot.
    setSetting("EST026_SERVER_NAME", demo().dir + "/missing.db");
    startModule();
    // The module stays started between the rounds, so the modal attempt also runs after an earlier
    // failure.
    for (const uint8_t modal : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(modal ? "modal" : "modeless");
        ui::MessageScript script;
        ModalCloser closer;
        EXPECT_THROW(Ex_F_REstoqueFisicoValorizadoQuelmar(0, modal), std::exception);
        EXPECT_TRUE(closer.shown.empty());
        EXPECT_TRUE(script.shown().empty());
        // No window is left behind, shown or not.
        EXPECT_EQ(est026::UltimoRelatorio(), nullptr);
        // UltimoRelatorio knows one window only. This search by title also finds a hidden window
        // that nothing refers to any more.
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->windowTitle().toStdString(), kTitle);
    }
}

TEST_F(ModuleTest, ReportBeforeDBSyncConnectsWithTheSettings)
{
    startModule();
    // Read once and given to both clocks, so the difference is exactly zero however long the test
    // takes.
    const double local = db::localNow();
    est026::SetLocalClock([local] { return local; });
    db::sqlite::setServerClock([local] { return local; });
    Ex_F_REstoqueFisicoValorizadoQuelmar(0, 0);
    ASSERT_NE(est026::UltimoRelatorio(), nullptr);
    EXPECT_TRUE(est026::UltimoRelatorio()->isVisible());
    EXPECT_TRUE(DataModule_Library->Database1().connected());
    // Connected but not attached: the module opened the connection from its settings, without a
    // host handle.
    EXPECT_FALSE(DataModule_Library->Database1().attached());
}

TEST_F(ModuleTest, LibExitFreesInCreationOrderClearingEachReferenceFirst)
{
    startModule();
    const db::ConnectionHandle h = openHost();
    DBSync(0, h, 0);
    // Index 4 is TF_Erro in the order checked below.
    if (est026::SharedObjects()[4].object) { // the error window handles exceptions from now on
        EXPECT_TRUE(ui::hasExceptionHandler());
    }

    struct Freed {
        std::string name;
        bool referenceClearedFirst;
    };
    std::vector<Freed> freed;
    // A copy taken before the release. Its pointers are dead after LibExit, so later checks fetch
    // the list again.
    const auto objects = est026::SharedObjects();
    ASSERT_EQ(objects.size(), 6u);
    const char* const order[] = {
        "TF_PesquisaGlobal", "TF_PesquisaGlobal2", "TF_PesquisaGlobal5", "TF_PesquisaGlobal5Report",
        "TF_Erro",           "TDataModule_Library"};
    std::vector<std::string> existing;
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i].name, order[i]);
        // A shared object may be absent. Only those present are expected in `freed`, in the same
        // relative order.
        if (!objects[i].object) continue;
        existing.push_back(objects[i].name);
        const size_t index = i;
        const std::string name = objects[i].name;
        // The signal fires while the object is being destroyed, and the lambda fetches the list
        // again at that moment, so a reference cleared only afterwards is recorded as false. Index
        // and name are copied because they change with each pass of the loop.
        QObject::connect(objects[i].object, &QObject::destroyed, [&freed, index, name] {
            const bool cleared = est026::SharedObjects()[index].object == nullptr &&
                (name != "TDataModule_Library" || DataModule_Library == nullptr);
            freed.push_back({name, cleared});
        });
    }
    // The data module exists at least; its database is attached to the host.
    ASSERT_FALSE(existing.empty());
    EXPECT_EQ(existing.back(), "TDataModule_Library");
    // The lower-case spelling is deliberate in effect: the name registered is "Data_Base", and the
    // lookup must find it regardless of case.
    ASSERT_NE(db::Session::defaultSession().findDatabase("data_base"), nullptr);

    LibExit();

    // Must hold before the loop, which uses the same index on both lists.
    ASSERT_EQ(freed.size(), existing.size());
    for (size_t i = 0; i < freed.size(); ++i) {
        EXPECT_EQ(freed[i].name, existing[i]);
        EXPECT_TRUE(freed[i].referenceClearedFirst) << freed[i].name;
    }
    for (const auto& o : est026::SharedObjects()) EXPECT_EQ(o.object, nullptr) << o.name;
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_FALSE(est026::ModuleStarted());
    EXPECT_FALSE(ui::hasExceptionHandler());
    // The database went with the data module; the host's connection stays open.
    EXPECT_EQ(db::Session::defaultSession().findDatabase("Data_Base"), nullptr);
    ASSERT_TRUE(db::Session::defaultSession().isValidHandle(h));
    EXPECT_NO_THROW(sessionNames(h));
    // After LibExit the exports refuse to run instead of touching freed objects.
    EXPECT_THROW(DBSync(0, h, 0), std::logic_error);
    EXPECT_THROW(Ex_F_REstoqueFisicoValorizadoQuelmar(0, 0), std::logic_error);
}

TEST_F(ModuleTest, StartCreatesTheSharedObjectsAndTheDateFormat)
{
    // Overwrites a format left by an earlier start, so the value checked below has to come from
    // this one.
    est026::SetShortDateFormat("");
    startModule();
    const auto objects = est026::SharedObjects();
    EXPECT_NE(objects.back().object, nullptr);
    EXPECT_EQ(objects.back().object, static_cast<QObject*>(DataModule_Library));
    // Owned by the application object, never shown.
    EXPECT_EQ(DataModule_Library->parent(), ui::Application::instance().owner());
    EXPECT_EQ(est026::ShortDateFormat(), "dd/mm/yyyy");
    // No "traducaodevexpress.ini" beside the executable: the localizer stays off.
    if (!QFile::exists(QString::fromStdString(ui::localizerFilePath()))) {
        EXPECT_FALSE(DataModule_Library->cxLocalizer().active());
    }
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main().activeLanguage(), 1);
    EXPECT_EQ(est026::FormatShortDate(db::makeDate(2026, 2, 3)), "03/02/2026");
    // A second start changes nothing.
    QObject* dm = DataModule_Library;
    est026::StartModule();
    EXPECT_EQ(static_cast<QObject*>(DataModule_Library), dm);
}

TEST(ModuleFormat, ShortDateFormatTokens)
{
    // Day and month have one digit each, which separates dd from d and mm from m: 09/01/2007
    // against 9/1/07.
    const double d = db::makeDate(2007, 1, 9);
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", "09/01/2007"},
        {"d/m/yy", "9/1/07"},
        {"yyyy-mm-dd", "2007-01-09"},
        {"dd.mm.yyyy", "09.01.2007"},
    };
    // The format is shared by the whole process, so it is put back for later tests.
    const std::string saved = est026::ShortDateFormat();
    for (const auto& c : cases) {
        est026::SetShortDateFormat(c.format);
        EXPECT_EQ(est026::FormatShortDate(d), c.expected) << c.format;
    }
    est026::SetShortDateFormat(saved);
}

TEST(ModuleClock, RelogiosConferemCountsWholeMilliseconds)
{
    // One second before midnight, so adding 0.125 lands at 02:59:59 on the next day and the whole
    // dates must be compared, not just the times.
    const double local = db::makeDateTime(2026, 3, 10, 23, 59, 59);
    const double ms = kSecond / 1000.0;
    // Three hours are 10,800,000 ms. An extra 0.4 ms does not count as a whole one and passes,
    // while 2 ms gives 10,800,002 and fails. Whole milliseconds also absorb the tiny rounding of
    // local + offset. One full day fails although the time of day is the same.
    const struct {
        const char* label;
        double offset;
        bool ok;
    } cases[] = {
        {"+0.125", 0.125, true},
        {"-0.125", -0.125, true},
        {"+0.125 + 1 s", 0.125 + kSecond, false},
        {"-0.125 - 1 s", -0.125 - kSecond, false},
        {"+0.125 + 0.4 ms", 0.125 + 0.4 * ms, true},
        {"+0.125 + 2 ms", 0.125 + 2 * ms, false},
        {"-0.125 - 2 ms", -0.125 - 2 * ms, false},
        {"one day", 1.0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(est026::RelogiosConferem(local + c.offset, local), c.ok) << c.label;
}

TEST(ModuleExports, RefuseToRunBeforeTheStart)
{
    // Holds after other tests as well, because the ModuleTest TearDown calls LibExit.
    ASSERT_FALSE(est026::ModuleStarted());
    EXPECT_THROW(DBSync(0, 1, 0), std::logic_error);
    EXPECT_THROW(Ex_F_REstoqueFisicoValorizadoQuelmar(0, 1), std::logic_error);
    // Unlike the other exports, LibExit accepts a module that is not started; TearDown relies on
    // this after tests that called it themselves.
    EXPECT_NO_THROW(LibExit());
}

TEST_F(ModuleTest, DBSyncInstallsTheErrorWindowAsTheExceptionHandler)
{
    startModule();
    // Fatal on null, since the checks below dereference the pointer.
    ASSERT_NE(F_Erro, nullptr);
    EXPECT_EQ(est026::SharedObjects()[4].object, static_cast<QObject*>(F_Erro));
    EXPECT_FALSE(F_Erro->isVisible());
    // Loaded: the application object's default handling.
    EXPECT_FALSE(ui::hasExceptionHandler());

    const db::ConnectionHandle h = openHost();
    DBSync(0, h, 0);
    ASSERT_TRUE(ui::hasExceptionHandler());

    // Modal windows and message boxes are recorded apart, which shows that the error window took
    // the exception and no plain box did.
    ui::ModalScript modal;
    ui::MessageScript messages;
    const std::string failure = "ORA-01476: divisor is equal to zero";
    // guarded returns false when the function threw; the exception itself goes to the installed
    // handler.
    EXPECT_FALSE(ui::guarded([&] { throw std::runtime_error(failure); }));
    // The error window translated and showed it; no default box.
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].objectName, "F_Erro");
    // The original text is kept unchanged next to the text the window displays.
    EXPECT_EQ(F_Erro->mensagemTecnica(), failure);
    EXPECT_FALSE(F_Erro->memoText().empty());
    EXPECT_TRUE(messages.shown().empty());
    // The silent abort reaches nobody.
    EXPECT_FALSE(ui::guarded([] { ui::abortSilently(); }));
    // Still the one window from the first failure.
    EXPECT_EQ(modal.shown().size(), 1u);
}
