// The report window's saved filter sets, on both engines (opening a set
// runs the panel's leave validations against the database): every control
// saved and opened again in the three languages; dates relative to the day
// of the run; bad files refused naming their line with nothing filled;
// names that never leave the folder; and a set saved in the window run by
// est026-report --filters printing the window's report.
#include "plant.h"

#include "kit/DateEdit.h"
#include "out_folder.h"
#include "reports/EstoqueOpcoes.h"
#include "reports/FiltrosSalvos.h"
#include "reports/U_FiltrosSalvos.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

using namespace drill;

namespace {

// The user's configuration folder of one test: a fresh $XDG_CONFIG_HOME.
class ConfigFolder {
public:
    // The old value is kept together with whether it was set at all, because qgetenv gives an
    // empty array both for an unset variable and for one set to nothing.
    ConfigFolder() : old_(qgetenv("XDG_CONFIG_HOME")), had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        // The variable belongs to the whole process, so an object of this class must be built
        // before the test saves or lists a set. A tool started with a copy of the environment
        // inherits it as well.
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    // The body of the destructor runs before the members are destroyed, so the variable points
    // back to its old value before the temporary folder is removed.
    ~ConfigFolder()
    {
        if (had_)
            qputenv("XDG_CONFIG_HOME", old_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString path() const { return dir_.path(); }
    // Only builds the path; the file need not exist yet. "mensal" gives
    // est026/filtros/mensal.filtros under the temporary folder.
    QString setFile(const std::string& name) const
    {
        return QDir(path()).filePath(QStringLiteral("est026/filtros/") + QString::fromStdString(name) + ".filtros");
    }

private:
    // QTemporaryDir removes the folder with everything in it when it is destroyed, so no set
    // passes from one test to the next.
    QTemporaryDir dir_;
    QByteArray old_;
    bool had_;
};

// Every control of the panel as it stands: texts, boxes, options, dates
// (with their time of day), the names shown beside the codes, age bands.
std::map<std::string, std::string> snapshot(const TF_REstoqueFisicoValorizadoQuelmar& w)
{
    // Keyed by object name, so two snapshots compare as a whole with == or control by control, and
    // a failure can name the control that differs.
    std::map<std::string, std::string> s;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        const std::string name = c->objectName().toStdString();
        // Widgets without a name would overwrite each other under one key, and the names starting
        // with "qt_" are the inner parts that Qt gives its own widgets.
        if (name.empty() || name.rfind("qt_", 0) == 0) continue;
        // The first cast that fits decides the entry, and a widget of another kind leaves none. A
        // line edit's enabled state and a label's hidden state are part of the value, so a set
        // that restores the text but not the state still differs. isVisibleTo answers as if the
        // window were on screen, so the window need not be shown.
        if (auto* d = qobject_cast<TDateEdit*>(c))
            s[name] = d->Date() ? std::to_string(*d->Date()) : "-";
        else if (auto* e = qobject_cast<QLineEdit*>(c))
            s[name] = e->text().toStdString() + (e->isEnabled() ? "" : " (off)");
        else if (auto* m = qobject_cast<QPlainTextEdit*>(c))
            s[name] = m->toPlainText().toStdString();
        else if (auto* b = qobject_cast<QCheckBox*>(c))
            s[name] = b->isChecked() ? "yes" : "no";
        else if (auto* l = qobject_cast<QLabel*>(c))
            s[name] = l->text().toStdString() + (l->isVisibleTo(&w) ? "" : " (hidden)");
    }
    // Radio buttons have no branch in the loop above, so the chosen option is recorded here by its
    // index.
    s["rdgOpcoesAnaliticoSintetico"] = std::to_string(w.rdgOpcoesAnaliticoSintetico->ItemIndex());
    std::string bands;
    // The bands are a plain member of the window and not a widget, so the loop cannot find them.
    // {15, 45} is recorded as "15,45,".
    for (int b : w.FaixasIdade) bands += std::to_string(b) + ",";
    s["FaixasIdade"] = bands;
    return s;
}

// Stands for a user who types and then leaves the field. setText alone does not emit
// editingFinished, so the leave step is called by hand.
void typeInto(TF_REstoqueFisicoValorizadoQuelmar& w, QLineEdit* field, const std::string& text)
{
    field->setText(QString::fromStdString(text));
    w.SaiDoCampo(field);
}

std::string firstValue(const Plant& p, const std::string& sql)
{
    const auto rows = plainRows(p, sql);
    // Gives an empty string for no rows and for NULL alike. The NULL check matters because MAX and
    // MIN over no rows still return one row, holding NULL.
    return rows.empty() || !rows[0][0] ? std::string() : *rows[0][0];
}

// Codes of the plant that the panel's validations know.
struct Codes {
    std::string almoxarifado, linha, produto, conservacao, camara, contrato, mix;
};

Codes codesOf(const Plant& p)
{
    // Shorthand for a table's name as this plant's engine needs it written, so the SQL below
    // serves both engines.
    auto t = [&](const char* s, const char* n) { return table(p, s, n); };
    Codes c;
    c.almoxarifado = firstValue(p,
                                "SELECT MAX(\"CODIGO_ALMOXARIFADO\") FROM " + t("NORVA_MAT", "ALMOXARIFADO") +
                                    " WHERE \"CODIGO_EMPRESA\" = 1 AND \"ATIVO\" = 1");
    // Product, line and conservation type come from one joined row, so the three filters agree
    // with each other and can be typed together. The row is the middle one by product code: of 9
    // rows, index 4. With no products, at() throws and the test fails there.
    const auto produto = plainRows(p,
                                   "SELECT P.\"CODIGO_PRODUTO\", L.\"CODIGO_LINHA\", P.\"ID_TIPO_CONSERVACAO\" FROM " +
                                       t("NORVA_VEN", "PRODUTO") + " P JOIN " + t("NORVA_VEN", "LINHA") +
                                       " L ON L.\"SEQUENCIAL_LINHA\" = P.\"SEQUENCIAL_LINHA\" ORDER BY 1");
    c.produto = *produto.at(produto.size() / 2)[0];
    c.linha = *produto.at(produto.size() / 2)[1];
    c.conservacao = *produto.at(produto.size() / 2)[2];
    c.camara = firstValue(p, "SELECT MIN(\"CODIGO_CAMARA\") FROM " + t("NORVA_MAT", "CAMARA"));
    c.contrato = firstValue(
        p, "SELECT MIN(\"ID_ORDEM_VENDA\") FROM " + t("NORVA_VEN", "ORDEM_VENDA") + " WHERE \"CODIGO_EMPRESA\" = 1");
    c.mix = firstValue(p, "SELECT MIN(\"ID_PRODUTO_MIX\") FROM " + t("NORVA_VEN", "PRODUTO_MIX"));
    return c;
}

// Panels a user leaves: every control changed from its default, in two
// sets (a base date and a period with the analytic form; the ageing report
// with its bands and days of its own), and the defaults.
void everyControl(TF_REstoqueFisicoValorizadoQuelmar& w, const Codes& c)
{
    // The codes go through typeInto so that each one is validated on leaving its field; boxes,
    // memos and dates are set directly.
    typeInto(w, w.Edt_Almoxarifado, c.almoxarifado);
    typeInto(w, w.edLinha, c.linha);
    typeInto(w, w.edCamara, c.camara);
    typeInto(w, w.edContrato, c.contrato);
    typeInto(w, w.edtConservacao, c.conservacao);
    typeInto(w, w.EdtProduto, c.produto);
    w.ckbMixProduto->setChecked(true);
    typeInto(w, w.edtMixProduto, c.mix);
    w.MemoSIF->setPlainText("226\n3250");
    w.chkTendal->setChecked(false);
    w.chkSubProduto->setChecked(false);
    w.ckbDataBase->setChecked(true);
    // The time of day is set on purpose: a set that kept only the date would open at another
    // moment, and the snapshot would show it.
    w.edtDataBase->SetDate(db::makeDateTime(2026, 12, 1, 18, 30, 0));
    w.Chk_Periodo->setChecked(true);
    w.DT_Inicial->SetDate(db::makeDate(2026, 10, 1));
    w.DT_Final->SetDate(db::makeDate(2026, 11, 30));
    typeInto(w, w.EdtDiasEstoqueIni, "5"); // the final days are the period's, worked out by the run
    w.edtEspecieMovimento->setPlainText("PRD\nDEV");
    w.chkListarSomenteCaixasDisponivel->setChecked(true);
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
}

void ageing(TF_REstoqueFisicoValorizadoQuelmar& w, const Codes&)
{
    // Unlike everyControl, this panel sets no period, so both the first and the last day are typed
    // here.
    typeInto(w, w.Edt_Almoxarifado, "0");
    // In the chamber field -1 is a value of its own, the report's "<Sem Câmara>", and must come
    // back as -1 and not as an empty field.
    typeInto(w, w.edCamara, "-1");
    typeInto(w, w.edContrato, "-1");
    typeInto(w, w.EdtDiasEstoqueIni, "3");
    typeInto(w, w.EdtDiasEstoqueFim, "700");
    w.chkMiudos->setChecked(false);
    w.ckbListarCaixasProducaoBloqueada->setChecked(true);
    w.ckbFaixasIdade->setChecked(true);
    // The bands are given to the window's member directly, as no control used here holds them.
    w.FaixasIdade = {15, 45};
}

// Nothing is typed, so the saved set describes an untouched panel. Opening it over a scrambled one
// must still bring every recorded control back to its default.
void defaults(TF_REstoqueFisicoValorizadoQuelmar&, const Codes&) { }

// Another panel, so that opening a set shows it sets every control.
void scramble(TF_REstoqueFisicoValorizadoQuelmar& w)
{
    // The values differ from those of the panels under test in at least one control, so a control
    // that opening leaves alone keeps its value from here and shows up in the comparison.
    typeInto(w, w.edCamara, "-1");
    w.MemoSIF->setPlainText("999");
    w.chkDesossa->setChecked(false);
    w.Chk_Periodo->setChecked(true);
    w.DT_Inicial->SetDate(db::makeDate(2020, 1, 1));
    w.DT_Final->SetDate(db::makeDate(2020, 1, 31));
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
    w.ckbListarCaixasProducaoBloqueada->setChecked(true);
}

// The stock at two moments with the totals by warehouse and chamber.
void comparison(TF_REstoqueFisicoValorizadoQuelmar& w, const Codes&)
{
    typeInto(w, w.Edt_Almoxarifado, "0");
    w.ckbDataBase->setChecked(true);
    // Dates count in days, so the fraction is the time: 0.75 is 18:00 and 0.25 below is 06:00. The
    // two moments differ in both day and hour, so swapping or truncating them would be noticed.
    w.edtDataBase->SetDate(db::makeDate(2020, 1, 31) + 0.75);
    w.ckbCompararCom->setChecked(true);
    w.edtDataComparacao->SetDate(db::makeDate(2020, 2, 29) + 0.25);
    w.ckbTotaisAlmoxarifado->setChecked(true);
}

// Indexed by language - 1, with the languages numbered 1 Portuguese, 2 Spanish and 3 English.
const char* const kTitleSave[] = {"Salvar filtros", "Guardar filtros", "Save filters"};
const char* const kTitleOpen[] = {"Abrir filtros", "Abrir filtros", "Open filters"};

// Saves the window's panel as `name` through its dialog (dates relative or
// not); the dialog's title in the language.
void save(TF_REstoqueFisicoValorizadoQuelmar& w, const std::string& name, bool relative = false, int language = 1)
{
    ui::ModalScript modals;
    int shown = 0;
    // The script answers the dialog in place of a user, and the number returned is taken as the
    // dialog's result. A dialog of another type is rejected.
    modals.onShow = [&](QDialog& d) {
        auto* f = qobject_cast<TF_FiltrosSalvos*>(&d);
        if (!f) return int(QDialog::Rejected);
        // Counted so that the check after the click fails if the dialog never came up; the
        // expectations inside this lambda would otherwise be skipped without a word.
        ++shown;
        EXPECT_EQ(f->windowTitle().toStdString(), kTitleSave[language - 1]);
        f->cbNome->setEditText(QString::fromStdString(name));
        f->chkDatasRelativas->setChecked(relative);
        f->B_OKClick();
        // The result is the one B_OKClick left on the dialog, so a name the dialog does not accept
        // is not reported as accepted.
        return f->result();
    };
    EXPECT_TRUE(ui::guarded([&] { w.SalvarFiltrosClick(); }));
    EXPECT_EQ(shown, 1);
}

// Opens the set `name` through the window's dialog; false when the window
// refused it (its message shown).
bool open(TF_REstoqueFisicoValorizadoQuelmar& w, const std::string& name, int language = 1)
{
    ui::ModalScript modals;
    modals.onShow = [&](QDialog& d) {
        auto* f = qobject_cast<TF_FiltrosSalvos*>(&d);
        if (!f) return int(QDialog::Rejected);
        EXPECT_EQ(f->windowTitle().toStdString(), kTitleOpen[language - 1]);
        // An exact match is asked for, so a set whose name merely contains this one is not picked.
        // A missing set fails the test and rejects the dialog, as there is no item to select.
        const auto items = f->lstFiltros->findItems(QString::fromStdString(name), Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1);
        if (items.isEmpty()) return int(QDialog::Rejected);
        f->lstFiltros->setCurrentItem(items.first());
        f->B_OKClick();
        return f->result();
    };
    return ui::guarded([&] { w.AbrirFiltrosClick(); });
}

class FilterSets : public ::testing::TestWithParam<std::tuple<Engine, int>> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, which is what lets plant()
        // dereference the pointer without a check of its own.
        if (!plantOf(std::get<0>(GetParam())))
            GTEST_SKIP() << "no PostgreSQL instance: start one with eval \"$(bash scripts/pg-instance.sh start)\"";
    }
    const Plant& plant() const { return *plantOf(std::get<0>(GetParam())); }
    int language() const { return std::get<1>(GetParam()); }
};

// googletest allows only letters, digits and underscores in these names, so the parts are joined
// without a separator: SQLitePortuguese, PostgreSQLEnglish.
std::string setsName(const ::testing::TestParamInfo<std::tuple<Engine, int>>& info)
{
    const char* languages[] = {"Portuguese", "Spanish", "English"};
    return std::string(std::get<0>(info.param) == Engine::SQLite ? "SQLite" : "PostgreSQL") +
        languages[std::get<1>(info.param) - 1];
}

} // namespace

TEST_P(FilterSets, SavedInTheWindowReopensIntoTheSamePanel)
{
    ConfigFolder config;
    Session session(plant(), language());
    ui::MessageScript messages;
    const Codes codes = codesOf(plant());
    // Pairs a set's name with the function that fills the panel. All four share one signature,
    // which is why ageing, defaults and comparison take codes they do not use.
    struct Panel {
        const char* name;
        void (*type)(TF_REstoqueFisicoValorizadoQuelmar&, const Codes&);
    };
    const Panel panels[] = {{"Todos os controles", everyControl},
                            {"Idade sem câmara", ageing},
                            {"Padrão", defaults},
                            {"Comparação por almoxarifado", comparison}};
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.name);
        TF_REstoqueFisicoValorizadoQuelmar saved;
        saved.FormShow();
        p.type(saved, codes);
        // Taken before saving, so it is the panel as the user left it and not as the save may have
        // touched it.
        const auto before = snapshot(saved);
        save(saved, p.name, false, language());
        ASSERT_TRUE(QFileInfo::exists(config.setFile(p.name)));
        // The streamed part is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(messages.shown().empty()) << messages.shown().front().text;

        // A second window is used, so nothing can survive in the first one's memory; what the
        // panel shows after opening must come from the file.
        TF_REstoqueFisicoValorizadoQuelmar opened;
        opened.FormShow();
        scramble(opened);
        EXPECT_TRUE(open(opened, p.name, language()));
        EXPECT_TRUE(messages.shown().empty()) << messages.shown().front().text;
        const auto after = snapshot(opened);
        // Goes control by control instead of comparing the maps, so that a failure names each
        // control that differs. at() throws if a control is absent from the second window.
        for (const auto& [control, value] : before) EXPECT_EQ(after.at(control), value) << control;
    }
    // The list comes back in order of name and not in the order of saving, and holds one entry for
    // each save.
    EXPECT_EQ(
        est026::FiltrosSalvos(),
        (std::vector<std::string>{"Comparação por almoxarifado", "Idade sem câmara", "Padrão", "Todos os controles"}));
}

// Relative dates: saved as days of the run (the last run day's period is
// the previous month, the base date today at its time) and opened on
// another day as that day's.
TEST_P(FilterSets, RelativeDatesAreResolvedOnTheDayOfTheRun)
{
    ConfigFolder config;
    Session session(plant(), language());
    ui::MessageScript messages;
    TF_REstoqueFisicoValorizadoQuelmar w;
    // Replaces the clock for this window with 18 December 2026, 09:15. The dates set below are
    // turned into words against this day.
    w.DiaDaExecucao = [] { return db::makeDateTime(2026, 12, 18, 9, 15, 0); };
    w.FormShow();
    w.ckbDataBase->setChecked(true);
    // The same day as the run but at another hour, which shows that the time written is the
    // field's 18:30 and not the run's 09:15.
    w.edtDataBase->SetDate(db::makeDateTime(2026, 12, 18, 18, 30, 0));
    w.Chk_Periodo->setChecked(true);
    // November is the month before the run day's, whole from first to last day, so it can be
    // written as "the previous month" and not as fixed dates.
    w.DT_Inicial->SetDate(db::makeDate(2026, 11, 1));
    w.DT_Final->SetDate(db::makeDate(2026, 11, 30));
    save(w, "mensal", true, language());
    QFile f(config.setFile("mensal"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("base-date = today 18:30\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("period = first day of the previous month,last day of the previous month\n"))
        << text.toStdString();

    // run is the day the set is opened; from, to and base are what the panel must then show.
    struct Day {
        db::DateTime run;
        db::DateTime from, to, base;
    };
    // The saved words are worked out anew for each run day. On 5 March 2027 the previous month is
    // 1 to 28 February, and the base date is 5 March at 18:30 although the run is at 07:00.
    const Day days[] = {
        {db::makeDateTime(2027, 3, 5, 7, 0, 0), db::makeDate(2027, 2, 1), db::makeDate(2027, 2, 28),
         db::makeDateTime(2027, 3, 5, 18, 30, 0)},
        // Leap year; January's previous month is the year before's December.
        {db::makeDate(2028, 3, 1), db::makeDate(2028, 2, 1), db::makeDate(2028, 2, 29),
         db::makeDateTime(2028, 3, 1, 18, 30, 0)},
        {db::makeDate(2027, 1, 31), db::makeDate(2026, 12, 1), db::makeDate(2026, 12, 31),
         db::makeDateTime(2027, 1, 31, 18, 30, 0)},
    };
    for (const Day& d : days) {
        TF_REstoqueFisicoValorizadoQuelmar o;
        // Captures d by reference, which holds because the window lives only within this turn of
        // the loop.
        o.DiaDaExecucao = [&] { return d.run; };
        o.FormShow();
        EXPECT_TRUE(open(o, "mensal", language()));
        EXPECT_EQ(o.DT_Inicial->Date(), d.from);
        EXPECT_EQ(o.DT_Final->Date(), d.to);
        ASSERT_TRUE(o.edtDataBase->Date());
        // 18:30 is a fraction of a day with no exact binary form, so the comparison allows 1e-6 of
        // a day, under a tenth of a second.
        EXPECT_NEAR(*o.edtDataBase->Date(), d.base, 1e-6);
        EXPECT_TRUE(o.ckbListarCaixasProducaoBloqueada->isChecked());
    }
    EXPECT_TRUE(messages.shown().empty());
}

// A set a newer version wrote, or one edited by hand with an unknown option
// or a bad value: one message naming the line (in the user's language),
// and the panel as it was.
TEST_P(FilterSets, BadFilesAreRefusedNamingTheLineAndFillNothing)
{
    ConfigFolder config;
    Session session(plant(), language());
    ui::MessageScript messages;
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.FormShow();
    // Starts from a panel that is not the default, so a refusal that reset the controls would be
    // seen just as one that filled some of them.
    scramble(w);
    const auto before = snapshot(w);
    struct Bad {
        const char* text;
        int line; // 0: no line named
        const char* shown; // the line as the message shows it
        const char* why;
    };
    const Bad bads[] = {
        {"company = 1\nchamber = -1\nlandscape = yes\n", 3, "landscape = yes", "unknown option \"landscape\""},
        {"# newer\ncompany = 1\nbox-size = 12\n", 3, "box-size = 12", "unknown option \"box-size\""},
        {"company = abc\n", 1, "company = abc", "not a whole number: abc"},
        {"warehouse = 1\ndays = 5,x\n", 2, "days = 5,x", "days: two whole numbers"},
        {"period = 2026-13-01,2026-12-01\n", 1, "period = 2026-13-01,2026-12-01", "not a valid date: 2026-13-01"},
        {"base-date = today 25:00\n", 1, "base-date = today 25:00", "not a date"},
        {"period = first day of the next month,today\n", 1, "period = first day of the next month,today", "not a date"},
        {"chamber -1\n", 1, "chamber -1", "not an \"option = value\" line"},
        {"sif =\n", 1, "sif =", "an empty value"},
        {"pdf = estoque.pdf\n", 1, "pdf = estoque.pdf", "unknown option \"pdf\""},
        {"analytic = sim\n", 1, "analytic = sim", "yes or no"},
        {"ageing = yes\nanalytic = yes\n", 0, "", "--analytic and --ageing exclude each other"},
        {"period = 2026-10-01,2026-11-30\ndays = 0,30\n", 0, "", "does not agree with --period"},
    };
    const char* lineWord[] = {"Linha", "Línea", "Line"};
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.text);
        // Emptied for each text, so the count of one below covers this refusal alone.
        messages.clear();
        // Hands the text to the window directly, with no file or dialog; the name serves only for
        // the message.
        EXPECT_FALSE(w.AbreFiltros("ruim", b.text));
        ASSERT_EQ(messages.shown().size(), 1u);
        const std::string m = messages.shown().front().text;
        EXPECT_NE(m.find("\"ruim\""), std::string::npos) << m;
        if (b.line) {
            // The word for the line follows the language, the rest does not: in Spanish the first
            // text must give "Línea 3: landscape = yes". The reason checked below is the same
            // English text in all three languages.
            EXPECT_NE(m.find(std::string(lineWord[language() - 1]) + " " + std::to_string(b.line) + ": " + b.shown),
                      std::string::npos)
                << m;
        }
        EXPECT_NE(m.find(b.why), std::string::npos) << m;
        EXPECT_EQ(snapshot(w), before);
    }

    // A file that is no text, opened through the dialog: refused with its
    // reason, nothing filled.
    QDir().mkpath(config.path() + "/est026/filtros");
    QFile bin(config.setFile("binario"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    // The length is given because the data holds a zero byte, where a plain C string would end: 12
    // characters of a good line, then three bytes that are not text. The good line must not be
    // applied either.
    bin.write(QByteArray("company = 2\n\0\1\2", 15));
    // Closed before the dialog opens it, so the buffered bytes are on disk.
    bin.close();
    messages.clear();
    EXPECT_FALSE(open(w, "binario", language()));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.shown().front().text.find("not a text file"), std::string::npos);
    EXPECT_EQ(snapshot(w), before);
}

// Two engines by three languages, so each FilterSets test runs six times.
INSTANTIATE_TEST_SUITE_P(EnginesAndLanguages, FilterSets,
                         ::testing::Combine(::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                                            ::testing::Values(1, 2, 3)),
                         setsName);

// A set's name is the user's: only a plain name of the folder is taken,
// and no file outside the folder is ever written.
TEST(FilterSetNames, NeverLeaveTheFolder)
{
    ConfigFolder config;
    using est026::NomeFiltros;
    struct Name {
        std::string name;
        NomeFiltros is;
    };
    // The cases also fix which reason wins: "../fora" starts with a dot but is refused for its
    // separator, while ".." alone counts as hidden. Bytes that are not valid UTF-8 fall under
    // control characters. The length limit is tried on both sides, 80 accepted and 81 refused. The
    // name with a zero byte needs its length given, or it would be cut to "nul".
    const Name names[] = {
        {"semanal", NomeFiltros::Valido},
        {"Fechamento de março (câmaras 1-3)", NomeFiltros::Valido},
        {"", NomeFiltros::Vazio},
        {"   ", NomeFiltros::Vazio},
        {"../fora", NomeFiltros::Separador},
        {"a/b", NomeFiltros::Separador},
        {"a\\b", NomeFiltros::Separador},
        {"..", NomeFiltros::Oculto},
        {".", NomeFiltros::Oculto},
        {".oculto", NomeFiltros::Oculto},
        {"linha\nnova", NomeFiltros::Controle},
        {std::string("nul\0l", 5), NomeFiltros::Controle},
        {"tab\tx", NomeFiltros::Controle},
        {"\xff\xfe", NomeFiltros::Controle},
        {std::string(81, 'x'), NomeFiltros::Longo},
        {std::string(80, 'x'), NomeFiltros::Valido},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(est026::ConfereNomeFiltros(n.name), n.is);
        if (n.is == NomeFiltros::Valido) {
            // A valid name must give back exactly the text written. For the others reading must
            // throw as well as writing, so a bad name cannot be used to read a file elsewhere.
            EXPECT_NO_THROW(est026::GravaFiltros(n.name, "company = 1\n"));
            EXPECT_EQ(est026::LeFiltros(n.name), "company = 1\n");
        } else {
            EXPECT_THROW(est026::GravaFiltros(n.name, "company = 1\n"), est026::ErroFiltros);
            EXPECT_THROW(est026::LeFiltros(n.name), est026::ErroFiltros);
        }
    }
    // Nothing but the valid sets, and nothing beside the folder.
    EXPECT_EQ(est026::FiltrosSalvos(),
              (std::vector<std::string>{"Fechamento de março (câmaras 1-3)", "semanal", std::string(80, 'x')}));
    // Hidden entries are listed too, so a stray dot file would be noticed. The next check covers
    // the level above the sets, where "../fora" would have landed.
    EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"est026"});
    EXPECT_EQ(QDir(config.path() + "/est026").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"filtros"});
    // The masked bits must all be zero: neither the group nor other users may read the folder.
    EXPECT_EQ(QFileInfo(config.path() + "/est026/filtros").permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
}

namespace {

QString pdfText(const QString& file)
{
    QProcess p;
    // The final "-" sends the text to standard output, and -layout keeps the arrangement of the
    // page, so a value moved to another column counts as a difference.
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", file, "-"});
    // Also fails when pdftotext could not be started, so two empty texts cannot pass as equal
    // reports.
    EXPECT_TRUE(p.waitForFinished(60000));
    // Only a date followed by a time is replaced below; a date standing alone, such as a limit of
    // the period, stays in the text and is compared.
    QString t = QString::fromUtf8(p.readAllStandardOutput());
    // Equal but for the print time.
    t.replace(QRegularExpression(R"(\d\d/\d\d/\d\d\d\d \d\d:\d\d(:\d\d)?)"), "<time>");
    return t;
}

} // namespace

class SavedSetAndTool : public OnEngine { };

// A set saved in the window (its dates relative to the day) is a filters
// file that est026-report runs as it stands: the same report as the window
// prints.
TEST_P(SavedSetAndTool, ToolPrintsTheWindowsReport)
{
    ConfigFolder config;
    Session session(plant());
    ui::MessageScript messages;
    TF_REstoqueFisicoValorizadoQuelmar w;
    w.FormShow();
    typeInto(w, w.Edt_Almoxarifado, "0");
    typeInto(w, w.edCamara, "-1");
    w.MemoSIF->setPlainText("226\n1811");
    w.chkSubProduto->setChecked(false);
    w.Chk_Periodo->setChecked(true);
    // Cut to midnight, so the period's limits are whole days. The file keeps them relative to the
    // day of the run, so the window and the tool must print on the same day to cover the same
    // period.
    const double today = std::floor(db::localNow());
    w.DT_Inicial->SetDate(today - 700);
    w.DT_Final->SetDate(today - 3);
    typeInto(w, w.EdtDiasEstoqueIni, "5");
    w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
    save(w, "agenda", true);
    const QString tag = GetParam() == Engine::SQLite ? "sqlite" : "pg";
    // The engine's tag is part of the file name, so the two runs do not overwrite each other's
    // PDFs.
    const QString win = testsupport::freshOutPath(DRILL_TMP, tag + "-janela.pdf");
    // With a file set here, the print below goes to that PDF, which is what the comparison reads.
    w.ArquivoImpressao = win.toStdString();
    ASSERT_TRUE(ui::guarded([&] { w.Imprime_Visualiza(w.B_Imprime); }));
    ASSERT_TRUE(QFileInfo::exists(win)) << (messages.shown().empty() ? "" : messages.shown().front().text);

    const QString cli = testsupport::freshOutPath(DRILL_TMP, tag + "-agenda.pdf");
    // Copied after ConfigFolder changed the variable, so the tool sees the same configuration
    // folder as the window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that a value from the shell running the tests does not reach the tool; the
    // connection comes from the variables set below.
    env.remove("EST026_SETTINGS");
    env.insert("EST026_SERVER_NAME", QString::fromStdString(plant().database));
    env.insert("EST026_USER_NAME", QString::fromStdString(plant().user));
    env.insert("EST026_PASSWORD", QString::fromStdString(plant().password));
    env.insert("EST026_ROLE_PASSWORD", QString::fromStdString(plant().rolePassword));
    env.insert("EST026_DEFAULT_COMPANY", "1");
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(EST026_REPORT_TOOL), {"--filters", config.setFile("agenda"), "--pdf", cli});
    ASSERT_TRUE(tool.waitForFinished(240000));
    // Checked before the PDFs are read, so a tool that failed shows its own error output and not a
    // difference between texts.
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QString a = pdfText(win), b = pdfText(cli);
    EXPECT_EQ(a.toStdString(), b.toStdString());
    // Equal reports could still both have ignored the filters, so these two lines check that the
    // saved values reached the print. simplified() folds the runs of spaces that -layout leaves,
    // and the memo's two lines appear joined as "226, 1811".
    EXPECT_TRUE(a.simplified().contains("SIF: 226, 1811"));
    EXPECT_TRUE(a.simplified().contains("Câmara: -1 - <Sem Câmara>"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SavedSetAndTool, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);
