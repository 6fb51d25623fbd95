// The report's options as text: the filters file's grammar, the command
// line's, the file written back from a set of options, the rules between
// options and the agreement of a period with days in stock on a fixed day.
#include "reports/EstoqueOpcoes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace est026;

namespace {

// The options a filters file gives (OpcaoInvalida as it comes).
OpcoesEstoque fromFile(const std::string& text)
{
    OpcoesEstoque o;
    for (const Atribuicao& a : LeArquivoOpcoes(text, "f.conf", OpcoesDoRelatorio())) EXPECT_TRUE(AplicaOpcao(o, a));
    VerificaCombinacoes(o);
    return o;
}

OpcoesEstoque fromArgs(const std::vector<std::string>& args)
{
    OpcoesEstoque o;
    for (const Atribuicao& a : LeLinhaDeComando(args, OpcoesDoRelatorio())) EXPECT_TRUE(AplicaOpcao(o, a));
    VerificaCombinacoes(o);
    return o;
}

// The refusal's text; empty when the text was taken.
template <typename F> std::string refusal(F&& f)
{
    try {
        f();
    } catch (const OpcaoInvalida& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(EstoqueOpcoes, FileLinesTakenAndRefused)
{
    struct Case {
        const char* text;
        const char* refused; // nullptr: taken
    };
    const Case cases[] = {
        {"company = 2\n", nullptr},
        {"  company=2  \r\n", nullptr}, // blanks and a CRLF end
        {"# a comment\n\n   \n# company = x\nwarehouse = 0", nullptr},
        {"analytic = yes\nanalytic = no\n", nullptr},
        {"chamber = -1\ncontract = -1\n", nullptr},
        {"line = 0012\n", nullptr},
        {"sif = 226\nsif = 3250\nmovement = TR \n", nullptr},
        {"base-date = 2026-12-01T18:00\nperiod = 2026-10-01, 2026-11-30\n", nullptr},
        // Unknown names, lines without "=", the file's own line named.
        {"company = 1\nlandscape = yes\n", "f.conf:2: unknown option \"landscape\""},
        {"\n\ncompany 2\n", "f.conf:3: not an \"option = value\" line: company 2"},
        {"--company = 2\n", "f.conf:1: unknown option \"--company\""},
        {"filters = other.conf\n", "f.conf:1: unknown option \"filters\""},
        // Empty values never mean "every one".
        {"line =\n", "f.conf:1: line: an empty value"},
        {"sif =   \n", "f.conf:1: sif: an empty value"},
        {"movement =\n", "f.conf:1: movement: an empty value"},
        {"company =\n", "f.conf:1: company: an empty value"},
        {"analytic =\n", "f.conf:1: analytic: an empty value"},
        // The values' own rules, as on the command line.
        {"analytic = true\n", "f.conf:1: analytic: yes or no: true"},
        {"company = 1\ncompany = -3\n", "f.conf:2: company: not a whole number: -3"},
        {"company = +3\n", "f.conf:1: company: not a whole number: +3"},
        {"company = 1234567890\n", "f.conf:1: company: out of range (0 to 999999999): 1234567890"},
        {"chamber = -2\n", "f.conf:1: chamber: a code, 0 (every one) or -1 (none): -2"},
        {"line = 12a\n", "f.conf:1: line: a product line's code (digits, at most 10): 12a"},
        {"line = 12345678901\n", "f.conf:1: line: a product line's code"},
        {"classes = tendal,,miudos\n", "f.conf:1: classes: unknown class \"\""},
        {"classes = carne\n", "f.conf:1: classes: unknown class \"carne\""},
        {"base-date = 2026-02-30\n", "f.conf:1: base-date: not a valid date: 2026-02-30"},
        {"base-date = 2026-12-01T24:00\n", "f.conf:1: base-date: not a valid date"},
        {"base-date = 2026-12-01 18:00\n", "f.conf:1: base-date: not a date"},
        {"period = 2026-12-01T10:00,2026-12-02\n", "f.conf:1: period: not a date"},
        {"period = 1899-12-31,2026-01-01\n", "f.conf:1: period: a year from 1900 on: 1899-12-31"},
        {"period = 2026-01-01\n", "f.conf:1: period needs two values separated by a comma"},
        {"days = 1,x\n", "f.conf:1: days: two whole numbers"},
        {"days = 1,2,3\n", "f.conf:1: days needs two values"},
        {"age-bands = 30,30\nageing = yes\n", "f.conf:1: age-bands: the limits must increase"},
        // The rules between options.
        {"age-bands = 30,60\n", "--age-bands needs --ageing"},
        {"ageing = yes\nanalytic = yes\n", "--analytic and --ageing exclude each other"},
        {"include-blocked = yes\nexclude-blocked = yes\n", "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string r = refusal([&] { fromFile(c.text); });
        if (c.refused)
            EXPECT_NE(r.find(c.refused), std::string::npos) << r;
        else
            EXPECT_EQ(r, "");
    }
}

TEST(EstoqueOpcoes, CommandLineFormsAndRefusals)
{
    // --name VALUE, --name=VALUE, a flag alone or with =yes/=no.
    const OpcoesEstoque o = fromArgs({"--company", "2", "--chamber=-1", "--sif", "226", "--sif=3250", "--analytic",
                                      "--available-only=no", "--exclude-blocked"});
    EXPECT_EQ(o.empresa, "2");
    EXPECT_EQ(o.camara, "-1");
    EXPECT_EQ(o.sif, (std::vector<std::string>{"226", "3250"}));
    EXPECT_TRUE(o.analitico);
    EXPECT_FALSE(o.somenteDisponivel);
    EXPECT_EQ(o.producaoBloqueada, false);

    struct Case {
        std::vector<std::string> args;
        const char* refused;
    };
    const Case cases[] = {
        {{"--line", ""}, "--line: an empty value"},
        {{"--line="}, "--line: an empty value"},
        {{"--sif", ""}, "--sif: an empty value"},
        {{"--movement", " "}, "--movement: an empty value"},
        {{"--company", ""}, "--company: an empty value"},
        {{"--product", ""}, "--product: an empty value"},
        {{"--mix", ""}, "--mix: an empty value"},
        {{"--classes", ""}, "--classes: an empty value"},
        // An unquoted empty variable: the next option is no value.
        {{"--line", "--company", "2"}, "--line needs a value"},
        {{"--line"}, "--line needs a value"},
        {{"--sif", "22\n6"}, "--sif: one value, without line breaks"},
        {{"--analytic=maybe"}, "--analytic: yes or no: maybe"},
        {{"company", "2"}, "unknown option company"},
        {{"--landscape"}, "unknown option --landscape"},
        {{"--analytic", "--ageing"}, "--analytic and --ageing exclude each other"},
        {{"--include-blocked", "--exclude-blocked"}, "exclude each other"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const std::string r = refusal([&] { fromArgs(c.args); });
        EXPECT_NE(r.find(c.refused), std::string::npos) << r;
    }
}

// The command line's options replace the file's of the same name, a list
// as a whole, the blocked-production pair as one.
TEST(EstoqueOpcoes, CommandLineReplacesTheFile)
{
    const auto& table = OpcoesDoRelatorio();
    const auto file =
        LeArquivoOpcoes("company = 9\nsif = 1\nsif = 2\nexclude-blocked = yes\nanalytic = yes\n", "f", table);
    const auto line = LeLinhaDeComando({"--company", "1", "--sif", "3", "--include-blocked"}, table);
    OpcoesEstoque o;
    for (const Atribuicao& a : SobrepoeOpcoes(file, line, table)) ASSERT_TRUE(AplicaOpcao(o, a));
    EXPECT_EQ(o.empresa, "1");
    EXPECT_EQ(o.sif, std::vector<std::string>{"3"});
    EXPECT_EQ(o.producaoBloqueada, true);
    EXPECT_TRUE(o.analitico); // not given again: the file's
}

// What the writer gives reads back as the same options.
TEST(EstoqueOpcoes, WrittenFileReadsBackTheSame)
{
    OpcoesEstoque every;
    every.empresa = "2";
    every.almoxarifado = "0";
    every.linha = "0012";
    every.camara = "-1";
    every.contrato = "-1";
    every.conservacao = "3";
    every.produto = "1001";
    every.mix = "1";
    every.sif = {"226", "  3250"};
    every.especieMovimento = {"TR", "EX"};
    every.classes = std::vector<std::string>{"desossa", "miudos"};
    every.dataBase = db::makeDateTime(2026, 12, 1, 18, 30, 5);
    every.periodo = {db::makeDate(2026, 10, 1), db::makeDate(2026, 11, 30)};
    every.dias = {"1", "61"};
    every.somenteDisponivel = true;
    every.producaoBloqueada = false;
    every.analitico = true;

    OpcoesEstoque ageing;
    ageing.idade = true;
    ageing.faixasIdade = std::vector<int>{15, 45};
    ageing.producaoBloqueada = true;

    for (const OpcoesEstoque& o : {OpcoesEstoque{}, every, ageing}) {
        const std::string text = EscreveOpcoes(o);
        SCOPED_TRACE(text);
        OpcoesEstoque back;
        ASSERT_EQ(refusal([&] { back = fromFile(text); }), "");
        // A list item's leading blanks are the file's to drop.
        OpcoesEstoque want = o;
        for (auto& s : want.sif) s = s.substr(s.find_first_not_of(' '));
        EXPECT_TRUE(back == want);
    }
    EXPECT_EQ(EscreveOpcoes(OpcoesEstoque{}), "");
}

// The comparison's second date and the totals by warehouse, in a file and on
// the command line: taken, written back, and refused where they make no
// report (no base date, the base date again, with the ageing report).
TEST(EstoqueOpcoes, ComparisonDateAndWarehouseTotals)
{
    OpcoesEstoque o = fromFile("base-date = 2026-11-30\ncompare-date = 2026-12-31T18:00\nby-warehouse = yes\n");
    EXPECT_EQ(o.dataBase, db::makeDate(2026, 11, 30));
    EXPECT_EQ(o.dataComparacao, db::makeDateTime(2026, 12, 31, 18, 0, 0));
    EXPECT_TRUE(o.totaisAlmoxarifado);
    EXPECT_TRUE(fromFile(EscreveOpcoes(o)) == o) << EscreveOpcoes(o);
    EXPECT_TRUE(fromArgs({"--base-date", "2026-11-30", "--compare-date=2026-12-31T18:00", "--by-warehouse"}) == o);
    EXPECT_FALSE(fromArgs({"--by-warehouse=no"}).totaisAlmoxarifado);

    struct Refused {
        std::vector<std::string> args;
        const char* says;
    };
    const Refused refused[] = {
        {{"--compare-date", "2026-12-31"}, "--compare-date needs --base-date"},
        {{"--base-date", "2026-12-31", "--compare-date", "2026-12-31"}, "the same date as --base-date"},
        {{"--base-date", "2026-12-31T08:00", "--compare-date", "2026-12-31T08:00:00"}, "the same date"},
        {{"--base-date", "2026-11-30", "--compare-date", "2026-12-31", "--ageing"}, "exclude each other"},
        {{"--by-warehouse", "--ageing"}, "exclude each other"},
        {{"--base-date", "2026-11-30", "--compare-date", "31/12/2026"}, "not a date"},
        {{"--base-date", "2026-11-30", "--compare-date"}, "needs a value"},
        {{"--by-warehouse=maybe"}, "yes or no"},
    };
    for (const Refused& r : refused) {
        const std::string why = refusal([&] { fromArgs(r.args); });
        EXPECT_NE(why.find(r.says), std::string::npos) << why;
    }
    // Another time of the same day is another moment: taken.
    EXPECT_EQ(refusal([] { fromArgs({"--base-date", "2026-12-31T08:00", "--compare-date", "2026-12-31T18:00"}); }), "");
}

// Days in stock given with a period agree only when they are the days of
// the period's ends on the run day.
TEST(EstoqueOpcoes, PeriodAndDaysAgreeOnTheRunDay)
{
    const db::DateTime day = db::makeDateTime(2026, 12, 1, 23, 59, 0); // its time does not count
    struct Case {
        const char* from;
        const char* to;
        const char* days;
        bool agree;
    };
    const Case cases[] = {
        {"2026-10-01", "2026-11-30", "1,61", true},
        {"2026-10-01", "2026-11-30", "001,061", true},
        {"2026-10-01", "2026-11-30", "0,61", false},
        {"2026-10-01", "2026-11-30", "1,60", false},
        {"2026-10-01", "2026-11-30", "0,9999", false},
        {"2026-12-01", "2026-12-01", "0,0", true},
        // A period in the future: negative days.
        {"2026-12-05", "2026-12-10", "-9,-4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to + " " + c.days);
        const OpcoesEstoque o = fromArgs({"--period", std::string(c.from) + "," + c.to, "--days", c.days});
        const std::string why = DesacordoPeriodoDias(o, day);
        EXPECT_EQ(why.empty(), c.agree) << why;
    }
    const OpcoesEstoque o = fromArgs({"--period", "2026-10-01,2026-11-30", "--days", "0,30"});
    EXPECT_EQ(DesacordoPeriodoDias(o, day),
              "--days 0,30 does not agree with --period 2026-10-01,2026-11-30 (its days "
              "in stock on 2026-12-01: 1,61); give one of them");
    // Either alone: nothing to agree on.
    EXPECT_EQ(DesacordoPeriodoDias(fromArgs({"--days", "0,30"}), day), "");
    EXPECT_EQ(DesacordoPeriodoDias(fromArgs({"--period", "2026-10-01,2026-11-30"}), day), "");
}

// Dates relative to the day of the run: the forms a filters file takes,
// each resolved on fixed run days (month and year ends, a leap year,
// January's previous month), the time of a base date kept; refused forms.
TEST(EstoqueOpcoes, RelativeDatesResolveOnTheRunDay)
{
    const db::DateTime dia = db::makeDateTime(2026, 12, 18, 9, 15, 0);
    const db::DateTime janeiro = db::makeDate(2027, 1, 31), bissexto = db::makeDate(2028, 3, 1);
    struct Case {
        const char* text;
        db::DateTime on18Dec, on31Jan, on1Mar2028;
    };
    const Case cases[] = {
        {"today", db::makeDate(2026, 12, 18), janeiro, bissexto},
        {"today-7", db::makeDate(2026, 12, 11), db::makeDate(2027, 1, 24), db::makeDate(2028, 2, 23)},
        {"today + 14", db::makeDate(2027, 1, 1), db::makeDate(2027, 2, 14), db::makeDate(2028, 3, 15)},
        {"yesterday", db::makeDate(2026, 12, 17), db::makeDate(2027, 1, 30), db::makeDate(2028, 2, 29)},
        {"first day of this month", db::makeDate(2026, 12, 1), db::makeDate(2027, 1, 1), db::makeDate(2028, 3, 1)},
        {"last day of this month", db::makeDate(2026, 12, 31), db::makeDate(2027, 1, 31), db::makeDate(2028, 3, 31)},
        {"first day of the previous month", db::makeDate(2026, 11, 1), db::makeDate(2026, 12, 1),
         db::makeDate(2028, 2, 1)},
        {"last day of the previous month", db::makeDate(2026, 11, 30), db::makeDate(2026, 12, 31),
         db::makeDate(2028, 2, 29)},
        {"first day of this year", db::makeDate(2026, 1, 1), db::makeDate(2027, 1, 1), db::makeDate(2028, 1, 1)},
        {"last day of this year", db::makeDate(2026, 12, 31), db::makeDate(2027, 12, 31), db::makeDate(2028, 12, 31)},
        {"first day of the previous year", db::makeDate(2025, 1, 1), db::makeDate(2026, 1, 1),
         db::makeDate(2027, 1, 1)},
        {"last day of the previous year", db::makeDate(2025, 12, 31), db::makeDate(2026, 12, 31),
         db::makeDate(2027, 12, 31)},
        {"2026-10-05", db::makeDate(2026, 10, 5), db::makeDate(2026, 10, 5), db::makeDate(2026, 10, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const OpcoesEstoque o = fromFile(std::string("period = ") + c.text + "," + c.text + "\n");
        ASSERT_TRUE(o.periodo);
        EXPECT_EQ(o.periodo->first.resolve(dia), c.on18Dec);
        EXPECT_EQ(o.periodo->first.resolve(janeiro + 0.99), c.on31Jan);
        EXPECT_EQ(o.periodo->second.resolve(bissexto), c.on1Mar2028);
        // Written back as it was read.
        EXPECT_EQ(fromFile(EscreveOpcoes(o)), o);
    }
    // A base date keeps its time of day.
    const OpcoesEstoque b = fromFile("base-date = last day of the previous month 23:59:30\n");
    EXPECT_DOUBLE_EQ(b.dataBase->resolve(dia), db::makeDateTime(2026, 11, 30, 23, 59, 30));
    EXPECT_EQ(b.dataBase->texto(), "last day of the previous month 23:59:30");
    EXPECT_EQ(fromFile("base-date = today 18:00\n").dataBase->resolve(dia), db::makeDateTime(2026, 12, 18, 18, 0, 0));

    const char* const refused[] = {
        "period = today 18:00,today", "base-date = today 24:00",    "base-date = today18:00",
        "period = tomorrow,today",    "period = today-,today",      "period = today-x,today",
        "period = today-99999,today", "period = last day,today",    "period = first day of the next month,today",
        "period = Today,today",       "base-date = yesterday 7:00",
    };
    for (const char* r : refused) {
        SCOPED_TRACE(r);
        const std::string why = refusal([&] { fromFile(std::string(r) + "\n"); });
        EXPECT_NE(why.find("f.conf:1: "), std::string::npos) << why;
        EXPECT_NE(why.find("not a date"), std::string::npos) << why;
    }
}

// The date a window user typed, in the form a set keeps relative to the
// run day: the day itself, the first or last day of this or the previous
// month or year, otherwise the days before or after.
TEST(EstoqueOpcoes, DatesBecomeTheirMostTellingRelativeForm)
{
    const db::DateTime dia = db::makeDateTime(2026, 12, 18, 9, 15, 0);
    struct Case {
        db::DateTime date;
        bool withTime;
        const char* text;
    };
    const Case cases[] = {
        {db::makeDate(2026, 12, 18), false, "today"},
        {db::makeDateTime(2026, 12, 18, 18, 30, 0), true, "today 18:30"},
        {db::makeDateTime(2026, 12, 18, 18, 30, 0), false, "today"},
        {db::makeDate(2026, 12, 1), false, "first day of this month"},
        {db::makeDate(2026, 11, 1), false, "first day of the previous month"},
        {db::makeDate(2026, 11, 30), false, "last day of the previous month"},
        {db::makeDate(2026, 12, 31), false, "last day of this month"},
        {db::makeDate(2026, 1, 1), false, "first day of this year"},
        {db::makeDate(2025, 12, 31), false, "last day of the previous year"},
        {db::makeDate(2026, 12, 11), false, "today-7"},
        {db::makeDate(2027, 1, 3), false, "today+16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DataOpcao d = RelativaAoDia(c.date, dia, c.withTime);
        EXPECT_EQ(d.texto(), c.text);
        EXPECT_NEAR(d.resolve(dia), c.withTime ? c.date : std::floor(c.date), 1e-6);
    }
}

// Days in stock as the initial days alone, which go with any period (the
// run takes the final days from it); refusals name their file line.
TEST(EstoqueOpcoes, InitialDaysAloneAndLinesNamed)
{
    const OpcoesEstoque o = fromFile("period = 2026-10-01,2026-11-30\ndays = 5\n");
    EXPECT_EQ(o.dias, (std::pair<std::string, std::string>{"5", ""}));
    EXPECT_EQ(DesacordoPeriodoDias(o, db::makeDate(2026, 12, 1)), "");
    EXPECT_EQ(EscreveOpcoes(o), "period = 2026-10-01,2026-11-30\ndays = 5\n");
    EXPECT_NE(refusal([] { fromFile("days = x\n"); }).find("two whole numbers"), std::string::npos);
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"company = 1\n\n# c\nwarehouse = x\n", 4},
        {"company = 1\nlandscape = yes\n", 2},
        {"analytic = maybe\n", 1},
        {"sif =\n", 1},
        {"company 1\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            LeOpcoesDoArquivo(c.text, "f", db::makeDate(2026, 12, 1));
            ADD_FAILURE() << "taken";
        } catch (const OpcaoInvalida& e) {
            EXPECT_EQ(e.linha(), c.line) << e.what();
        }
    }
}
