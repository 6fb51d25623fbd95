// The valued stock report's options: what the filter panel can be asked for,
// as text.  One table of names and value kinds serves the command line of
// est026-report and the filters files (one "option = value" a line) that a
// schedule names or the report window saves and opens; one function reads
// each kind of value; a writer gives back the file text of a set of options;
// and the options are typed into the window's panel in its tab order, each
// field followed by its leave handling, as a user tabbing through it would.
//
// A filters file:
//
//     # boxes without chamber, deboned cuts and offal, 0 to 30 days
//     chamber = -1
//     classes = desossa,miudos
//     days = 0,30
//     sif = 226
//     sif = 3250
//     analytic = yes
//
// Blank lines and lines starting with '#' are skipped; blanks around the
// name and the value are dropped.  A flag takes "yes" or "no"; an option
// that may be repeated (sif, movement) takes one value a line.  A date
// (base-date, either end of period) is written YYYY-MM-DD (the base date
// with THH:MM[:SS]), or relative to the day of the run: "today",
// "today-7", "today+1", "yesterday", "first day of this month", "last day
// of the previous month", "first day of this year", "last day of the
// previous year"... (the base date followed by " HH:MM[:SS]").  Days in
// stock are "FROM,TO", or "FROM" alone: the final days as the window has
// them (with a period, the period's own).  The names,
// the values and the rules are those of the command line (there: --name
// VALUE, --name=VALUE, a flag alone or --flag=no).  Options of the command
// line replace the file's of the same name (a list as a whole).
//
// No option ever takes an empty value: an empty code or list item would ask
// for every line, every SIF number or every movement kind, which is never
// what an empty shell variable in a schedule meant.
#pragma once

#include "db/variant.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TF_REstoqueFisicoValorizadoQuelmar;

namespace est026 {

// An option refused: the text names the option (and the file's line) and
// says why; `linha()` is the file's line (0: none, or the command line).
class OpcaoInvalida : public std::runtime_error {
public:
    explicit OpcaoInvalida(const std::string& texto, int linha = 0) : std::runtime_error(texto), linha_(linha) { }
    int linha() const { return linha_; }

private:
    int linha_ = 0;
};

// How an option is given.
enum class FormaOpcao {
    Marca, // a flag: alone on the command line, "yes" or "no" as a value
    Valor, // one value; given again, the last counts
    Lista, // repeated, one value each time
};

struct DefinicaoOpcao {
    std::string_view nome; // without the leading "--"
    FormaOpcao forma = FormaOpcao::Valor;
    // Options that set one thing between them (include-blocked and
    // exclude-blocked): the command line's replaces every one of the
    // file's.  Empty: the option alone.
    std::string_view grupo = {};
    // Not in a filters file (help, version, the filters file itself).
    bool somenteLinhaDeComando = false;
};

// The report's own options, in the panel's tab order.
const std::vector<DefinicaoOpcao>& OpcoesDoRelatorio();

// One option as read: its name, its value ("yes" / "no" for a flag) and
// where it stands, as messages name it ("--company", or "FILE:3: company"),
// with the file's line (0 on the command line).
struct Atribuicao {
    std::string nome;
    std::string valor;
    std::string onde;
    int linha = 0;
};

// The arguments of a command line (without the program's name) read with
// `tabela`: unknown names, a value missing or empty, a flag with a value
// other than yes/no are OpcaoInvalida.
std::vector<Atribuicao> LeLinhaDeComando(const std::vector<std::string>& argumentos,
                                         const std::vector<DefinicaoOpcao>& tabela);
// The text of a filters file named `arquivo` (for the messages) read with
// `tabela`; the same refusals, naming the line.
std::vector<Atribuicao> LeArquivoOpcoes(std::string_view texto, const std::string& arquivo,
                                        const std::vector<DefinicaoOpcao>& tabela);
// The file's options without those the command line gives again (by name,
// or by group), followed by the command line's.
std::vector<Atribuicao> SobrepoeOpcoes(const std::vector<Atribuicao>& arquivo,
                                       const std::vector<Atribuicao>& linhaDeComando,
                                       const std::vector<DefinicaoOpcao>& tabela);

// A date of an option: fixed, or a day relative to the day of the run
// (with a time of day where the date has one).
struct DataOpcao {
    enum class Dia {
        Fixo, // `fixa`
        Hoje, // the run day plus `deslocamento` days
        PrimeiroDoMes, // of the run day's month (`deslocamento` 0) or the previous one (-1)
        UltimoDoMes,
        PrimeiroDoAno, // of the run day's year (0) or the previous one (-1)
        UltimoDoAno,
    };
    Dia dia = Dia::Fixo;
    int deslocamento = 0;
    db::DateTime fixa = 0;
    double hora = 0; // relative days: the time of day (a fraction of a day)

    DataOpcao() = default;
    DataOpcao(db::DateTime data) : fixa(data) { } // a fixed date
    bool relativa() const { return dia != Dia::Fixo; }
    // The date on the run day `hoje` (its time of day does not count).
    db::DateTime resolve(db::DateTime hoje) const;
    // As a filters file writes it.
    std::string texto() const;
    bool operator==(const DataOpcao&) const = default;
};

// The day `data` relative to the run day `hoje`, in the most telling form:
// "today" for the day itself, the first or last day of this or the
// previous month or year, otherwise "today" less or plus its days; with
// `comHora`, its time of day kept.
DataOpcao RelativaAoDia(db::DateTime data, db::DateTime hoje, bool comHora);

// What the report is asked for.  A field not given keeps what the window
// sets by itself; codes stay text as the panel holds them.
struct OpcoesEstoque {
    std::optional<std::string> empresa, almoxarifado, linha, camara, contrato, conservacao, produto, mix;
    std::vector<std::string> sif, especieMovimento;
    std::optional<std::vector<std::string>> classes; // tendal, desossa, miudos, subproduto
    std::optional<DataOpcao> dataBase;
    std::optional<DataOpcao> dataComparacao; // compared with the stock at the base date
    std::optional<std::pair<DataOpcao, DataOpcao>> periodo;
    // Initial and final days; an empty final: as the window has it.
    std::optional<std::pair<std::string, std::string>> dias;
    bool somenteDisponivel = false;
    std::optional<bool> producaoBloqueada; // not given: as the window sets it
    bool analitico = false;
    bool idade = false; // the ageing report instead
    std::optional<std::vector<int>> faixasIdade;
    bool totaisAlmoxarifado = false; // ends with the totals by warehouse and chamber

    bool operator==(const OpcoesEstoque&) const = default;
};

// Sets the report option `a` names; false when it names none of them.
bool AplicaOpcao(OpcoesEstoque& o, const Atribuicao& a);

// The rules between options that hold whatever the day: the age bands need
// the ageing report, which has no supplier rows (analytic), no second date
// and no totals by warehouse; a comparison's date needs the base date and
// differs from it.
void VerificaCombinacoes(const OpcoesEstoque& o);

// A production period and days in stock given together agree only when the
// days are those of the period's ends counted from `hoje` as the report
// statement counts them (whole days from the production date to the day),
// since a run with a period takes its final days from the period: the
// message when they do not, empty when they do or are not both given.  The
// initial days alone (no final) go with any period: the run narrows the
// period's boxes to them, as the window does.
std::string DesacordoPeriodoDias(const OpcoesEstoque& o, db::DateTime hoje);

// The text of a filters file that gives `o` (read back, the same options).
std::string EscreveOpcoes(const OpcoesEstoque& o);

// The report's options of a filters file's text `texto` named `arquivo` in
// messages, with the rules between them (VerificaCombinacoes,
// DesacordoPeriodoDias on the run day `hoje`); OpcaoInvalida naming the
// line where it can.
OpcoesEstoque LeOpcoesDoArquivo(std::string_view texto, const std::string& arquivo, db::DateTime hoje);

// The value kinds, one reader each; `onde` names the option in a refusal.
// A whole number from `minimo` to 999999999, as typed (a code: 0 every one;
// -1 none where `minimo` is -1).
std::string LeCodigo(const std::string& valor, const std::string& onde, int minimo = 0);
// A product line's code: digits, at most 10 (the field's length).
std::string LeCodigoLinha(const std::string& valor, const std::string& onde);
// One line of a list (a SIF number, a movement kind): no line breaks.
std::string LeItem(const std::string& valor, const std::string& onde);
// Product classes: some of tendal, desossa, miudos, subproduto, separated
// by commas.
std::vector<std::string> LeClasses(const std::string& valor, const std::string& onde);
// A date YYYY-MM-DD from 1900 on (with `comHora`, optionally THH:MM[:SS]).
db::DateTime LeData(const std::string& valor, const std::string& onde, bool comHora);
// The same, or a day relative to the run's (with `comHora`, optionally
// followed by " HH:MM[:SS]").
DataOpcao LeDataOpcao(const std::string& valor, const std::string& onde, bool comHora);
// Two dates, "FROM,TO" (fixed or relative).
std::pair<DataOpcao, DataOpcao> LePeriodo(const std::string& valor, const std::string& onde);
// Two whole numbers, "FROM,TO", as typed; or the first alone (the second empty).
std::pair<std::string, std::string> LeDias(const std::string& valor, const std::string& onde);
// Limits of the ageing bands (LeFaixasIdade).
std::vector<int> LeFaixas(const std::string& valor, const std::string& onde);
// "yes" or "no".
bool LeMarca(const std::string& valor, const std::string& onde);

// Typing the options into the panel of a window whose show handling has
// run.  `passo` runs one step as the window's event handling would (the
// leave handling of a field, a click) and says whether it completed;
// `segue` says, before each step, whether to go on (a caller that stops at
// the first message box says no once one was shown); `esqueceAviso` is
// called where a warning shown so far is replaced by what is typed next
// (the show and the company's leave load a default warehouse, which a typed
// company or warehouse replaces and validates again).
// A code for which the leave handling found no name: the window leaves the
// description empty and goes on.
struct CodigoSemNome {
    std::string opcao; // "company", "chamber", "contract", "conservation"
    std::string codigo;
};
struct Digitacao {
    std::function<bool(const std::function<void()>&)> passo;
    std::function<bool()> segue;
    std::function<void()> esqueceAviso;
    // The day relative dates are resolved on (the server's date).
    db::DateTime hoje = 0;
    // Going on past a code without a name, as a user typing it would (the
    // window); otherwise typing stops there.
    bool segueSemNome = false;
};
// True when every step completed (and `segue` held); false at the first
// that did not, or at a code without a name (then in `semNome`, the first
// one) unless `segueSemNome`.
bool DigitaNoPainel(TF_REstoqueFisicoValorizadoQuelmar& w, const OpcoesEstoque& o, const Digitacao& d,
                    std::optional<CodigoSemNome>& semNome);

// What the panel of `w` asks for, every field, list, box, option and date
// as it stands (codes as typed, list lines that are not blank, the initial
// days alone with a period, whose final days the run works out); dates
// relative to `hoje` with `datasRelativas`.  Read back and typed into a
// fresh window, the same panel.  A box that needs a value it does not have
// (a mix, a base date, both dates of a period) is left out.
OpcoesEstoque OpcoesDoPainel(const TF_REstoqueFisicoValorizadoQuelmar& w, bool datasRelativas, db::DateTime hoje);

} // namespace est026
