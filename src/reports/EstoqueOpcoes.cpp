#include "reports/EstoqueOpcoes.h"

#include "kit/DateEdit.h"
#include "reports/IdadeEstoque.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "text/numbers.h"
#include "text/strings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace est026 {

namespace {

constexpr std::int64_t kMaiorCodigo = 999999999;

const char* const kClasses[] = {"tendal", "desossa", "miudos", "subproduto"};

const DefinicaoOpcao* procura(const std::vector<DefinicaoOpcao>& tabela, std::string_view nome)
{
    for (const DefinicaoOpcao& d : tabela)
        if (d.nome == nome) return &d;
    return nullptr;
}

bool temControle(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The checks every value passes, whatever its kind: not empty (nor only
// blanks), a flag's yes or no.
void verificaValor(const DefinicaoOpcao& d, Atribuicao& a)
{
    if (text::trimmedView(a.valor).empty())
        throw OpcaoInvalida(a.onde + ": an empty value (give a value, or leave the option out)");
    if (d.forma == FormaOpcao::Marca) LeMarca(a.valor, a.onde);
}

std::string texto(std::int64_t v) { return std::to_string(v); }

std::string dataTexto(db::DateTime t) { return db::formatIsoDate(t); }

} // namespace

const std::vector<DefinicaoOpcao>& OpcoesDoRelatorio()
{
    static const std::vector<DefinicaoOpcao> tabela = {
        {"company"},
        {"warehouse"},
        {"line"},
        {"chamber"},
        {"contract"},
        {"conservation"},
        {"product"},
        {"mix"},
        {"sif", FormaOpcao::Lista},
        {"classes"},
        {"base-date"},
        {"period"},
        {"days"},
        {"movement", FormaOpcao::Lista},
        {"available-only", FormaOpcao::Marca},
        {"include-blocked", FormaOpcao::Marca, "blocked"},
        {"exclude-blocked", FormaOpcao::Marca, "blocked"},
        {"analytic", FormaOpcao::Marca},
        {"ageing", FormaOpcao::Marca},
        {"age-bands"},
    };
    return tabela;
}

std::vector<Atribuicao> LeLinhaDeComando(const std::vector<std::string>& argumentos,
                                         const std::vector<DefinicaoOpcao>& tabela)
{
    std::vector<Atribuicao> out;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& arg = argumentos[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) throw OpcaoInvalida("unknown option " + arg);
        const std::size_t igual = arg.find('=');
        const std::string nome = arg.substr(2, igual == std::string::npos ? std::string::npos : igual - 2);
        const DefinicaoOpcao* d = procura(tabela, nome);
        if (!d) throw OpcaoInvalida("unknown option --" + nome);
        Atribuicao a{nome, {}, "--" + nome};
        if (igual != std::string::npos) {
            a.valor = arg.substr(igual + 1);
        } else if (d->forma == FormaOpcao::Marca) {
            a.valor = "yes";
        } else {
            // A missing value: the end of the line, or the next option (an
            // unquoted empty variable before it).
            if (i + 1 >= argumentos.size() || argumentos[i + 1].rfind("--", 0) == 0)
                throw OpcaoInvalida(a.onde + " needs a value");
            a.valor = argumentos[++i];
        }
        verificaValor(*d, a);
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<Atribuicao> LeArquivoOpcoes(std::string_view textoArquivo, const std::string& arquivo,
                                        const std::vector<DefinicaoOpcao>& tabela)
{
    std::vector<Atribuicao> out;
    std::size_t inicio = 0;
    for (int numero = 1; inicio <= textoArquivo.size(); ++numero) {
        std::size_t fim = textoArquivo.find('\n', inicio);
        if (fim == std::string_view::npos) fim = textoArquivo.size();
        std::string_view linha = textoArquivo.substr(inicio, fim - inicio);
        inicio = fim + 1;
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        const std::string_view limpa = text::trimmedView(linha);
        if (limpa.empty() || limpa.front() == '#') continue;
        const std::string aqui = arquivo + ":" + std::to_string(numero) + ": ";
        const std::size_t igual = limpa.find('=');
        if (igual == std::string_view::npos)
            throw OpcaoInvalida(aqui + "not an \"option = value\" line: " + std::string(limpa));
        const std::string nome(text::trimmedView(limpa.substr(0, igual)));
        const DefinicaoOpcao* d = procura(tabela, nome);
        if (!d) throw OpcaoInvalida(aqui + "unknown option \"" + nome + "\"");
        if (d->somenteLinhaDeComando) throw OpcaoInvalida(aqui + nome + ": only on the command line");
        Atribuicao a{nome, std::string(text::trimmedView(limpa.substr(igual + 1))), aqui + nome};
        verificaValor(*d, a);
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<Atribuicao> SobrepoeOpcoes(const std::vector<Atribuicao>& arquivo,
                                       const std::vector<Atribuicao>& linhaDeComando,
                                       const std::vector<DefinicaoOpcao>& tabela)
{
    auto grupo = [&](const std::string& nome) {
        const DefinicaoOpcao* d = procura(tabela, nome);
        return d && !d->grupo.empty() ? d->grupo : std::string_view(nome);
    };
    std::vector<Atribuicao> out;
    for (const Atribuicao& a : arquivo) {
        const bool substituida = std::any_of(linhaDeComando.begin(), linhaDeComando.end(),
                                             [&](const Atribuicao& c) { return grupo(c.nome) == grupo(a.nome); });
        if (!substituida) out.push_back(a);
    }
    out.insert(out.end(), linhaDeComando.begin(), linhaDeComando.end());
    return out;
}

// ---- value kinds ---------------------------------------------------------

std::string LeCodigo(const std::string& valor, const std::string& onde, int minimo)
{
    // Digits, and a minus sign where -1 is taken; a '+' is no code (but
    // digits past what the field holds are out of range, not "no number").
    const std::int64_t menor = minimo < 0 ? -kMaiorCodigo : 0;
    const bool menosRecusado = minimo >= 0 && !valor.empty() && valor.front() == '-';
    std::int64_t v = 0;
    auto lido =
        menosRecusado ? text::WholeNumber::NotWholeNumber : text::readWholeNumber(valor, menor, kMaiorCodigo, v);
    if (lido == text::WholeNumber::Read && valor.front() == '+') lido = text::WholeNumber::NotWholeNumber;
    switch (lido) {
    case text::WholeNumber::Read: break;
    case text::WholeNumber::OutOfRange:
        throw OpcaoInvalida(onde + ": out of range (" + texto(menor) + " to " + texto(kMaiorCodigo) + "): " + valor);
    case text::WholeNumber::NotWholeNumber: throw OpcaoInvalida(onde + ": not a whole number: " + valor);
    }
    if (v < minimo) throw OpcaoInvalida(onde + ": a code, 0 (every one) or -1 (none): " + valor);
    return valor;
}

std::string LeCodigoLinha(const std::string& valor, const std::string& onde)
{
    if (valor.empty() || valor.size() > 10 ||
        !std::all_of(valor.begin(), valor.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw OpcaoInvalida(onde + ": a product line's code (digits, at most 10): " + valor);
    return valor;
}

std::string LeItem(const std::string& valor, const std::string& onde)
{
    if (temControle(valor)) throw OpcaoInvalida(onde + ": one value, without line breaks or control characters");
    return valor;
}

std::vector<std::string> LeClasses(const std::string& valor, const std::string& onde)
{
    std::vector<std::string> lista;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t virgula = valor.find(',', inicio);
        const std::string item(text::trimmedView(std::string_view(valor).substr(
            inicio, virgula == std::string::npos ? std::string::npos : virgula - inicio)));
        if (std::find(std::begin(kClasses), std::end(kClasses), item) == std::end(kClasses))
            throw OpcaoInvalida(onde + ": unknown class \"" + item + "\" (tendal, desossa, miudos, subproduto)");
        lista.push_back(item);
        if (virgula == std::string::npos) break;
        inicio = virgula + 1;
    }
    return lista;
}

db::DateTime LeData(const std::string& valor, const std::string& onde, bool comHora)
{
    // YYYY-MM-DD, then (with the time) THH:MM and :SS, each part its digits.
    auto digitos = [&](std::size_t pos, std::size_t n, int& out) {
        if (pos + n > valor.size()) return false;
        out = 0;
        for (std::size_t i = pos; i < pos + n; ++i) {
            if (valor[i] < '0' || valor[i] > '9') return false;
            out = out * 10 + (valor[i] - '0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    bool forma = digitos(0, 4, y) && valor.size() >= 10 && valor[4] == '-' && digitos(5, 2, mo) && valor[7] == '-' &&
        digitos(8, 2, d);
    if (forma && valor.size() > 10) {
        forma = comHora && valor[10] == 'T' && digitos(11, 2, h) && valor.size() >= 16 && valor[13] == ':' &&
            digitos(14, 2, mi) && (valor.size() == 16 || (valor.size() == 19 && valor[16] == ':' && digitos(17, 2, s)));
    }
    if (!forma) throw OpcaoInvalida(onde + ": not a date: " + valor);
    if (y < 1900) throw OpcaoInvalida(onde + ": a year from 1900 on: " + valor);
    const db::DateTime t = db::makeDateTime(y, mo, d, h, mi, s);
    int cy, cmo, cd, ch, cmi, cs;
    db::decodeDateTime(t, cy, cmo, cd, ch, cmi, cs);
    if (cy != y || cmo != mo || cd != d || h > 23 || mi > 59 || s > 59)
        throw OpcaoInvalida(onde + ": not a valid date: " + valor);
    return t;
}

namespace {

std::pair<std::string, std::string> par(const std::string& valor, const std::string& onde)
{
    const auto virgula = valor.find(',');
    if (virgula == std::string::npos || valor.find(',', virgula + 1) != std::string::npos)
        throw OpcaoInvalida(onde + " needs two values separated by a comma");
    return {std::string(text::trimmedView(std::string_view(valor).substr(0, virgula))),
            std::string(text::trimmedView(std::string_view(valor).substr(virgula + 1)))};
}

} // namespace

std::pair<db::DateTime, db::DateTime> LePeriodo(const std::string& valor, const std::string& onde)
{
    const auto [de, ate] = par(valor, onde);
    return {LeData(de, onde, false), LeData(ate, onde, false)};
}

std::pair<std::string, std::string> LeDias(const std::string& valor, const std::string& onde)
{
    const auto dias = par(valor, onde);
    for (const std::string& d : {dias.first, dias.second}) {
        std::int64_t v = 0;
        if (d.empty() || d.size() > 10 || d.front() == '+' ||
            text::readWholeNumber(d, -kMaiorCodigo, kMaiorCodigo, v) != text::WholeNumber::Read)
            throw OpcaoInvalida(onde + ": two whole numbers");
    }
    return dias;
}

std::vector<int> LeFaixas(const std::string& valor, const std::string& onde)
{
    std::string erro;
    auto faixas = LeFaixasIdade(valor, erro);
    if (!faixas) throw OpcaoInvalida(onde + ": " + erro);
    return *faixas;
}

bool LeMarca(const std::string& valor, const std::string& onde)
{
    if (valor == "yes") return true;
    if (valor == "no") return false;
    throw OpcaoInvalida(onde + ": yes or no: " + valor);
}

// ---- the report's options ------------------------------------------------

bool AplicaOpcao(OpcoesEstoque& o, const Atribuicao& a)
{
    const std::string& n = a.nome;
    const std::string& v = a.valor;
    if (n == "company")
        o.empresa = LeCodigo(v, a.onde);
    else if (n == "warehouse")
        o.almoxarifado = LeCodigo(v, a.onde);
    else if (n == "line")
        o.linha = LeCodigoLinha(v, a.onde);
    else if (n == "chamber")
        o.camara = LeCodigo(v, a.onde, -1);
    else if (n == "contract")
        o.contrato = LeCodigo(v, a.onde, -1);
    else if (n == "conservation")
        o.conservacao = LeCodigo(v, a.onde);
    else if (n == "product")
        o.produto = LeCodigo(v, a.onde);
    else if (n == "mix")
        o.mix = LeCodigo(v, a.onde);
    else if (n == "sif")
        o.sif.push_back(LeItem(v, a.onde));
    else if (n == "movement")
        o.especieMovimento.push_back(LeItem(v, a.onde));
    else if (n == "classes")
        o.classes = LeClasses(v, a.onde);
    else if (n == "base-date")
        o.dataBase = LeData(v, a.onde, true);
    else if (n == "period")
        o.periodo = LePeriodo(v, a.onde);
    else if (n == "days")
        o.dias = LeDias(v, a.onde);
    else if (n == "available-only")
        o.somenteDisponivel = LeMarca(v, a.onde);
    else if (n == "include-blocked" || n == "exclude-blocked") {
        // Each says whether blocked production is listed; "no" says the
        // other.  Both in one source must agree.
        const bool lista = LeMarca(v, a.onde) == (n == "include-blocked");
        if (o.producaoBloqueada && *o.producaoBloqueada != lista)
            throw OpcaoInvalida("--include-blocked and --exclude-blocked exclude each other");
        o.producaoBloqueada = lista;
    } else if (n == "analytic")
        o.analitico = LeMarca(v, a.onde);
    else if (n == "ageing")
        o.idade = LeMarca(v, a.onde);
    else if (n == "age-bands")
        o.faixasIdade = LeFaixas(v, a.onde);
    else
        return false;
    return true;
}

void VerificaCombinacoes(const OpcoesEstoque& o)
{
    if (o.faixasIdade && !o.idade) throw OpcaoInvalida("--age-bands needs --ageing");
    if (o.idade && o.analitico)
        throw OpcaoInvalida("--analytic and --ageing exclude each other (the ageing report has no supplier rows)");
}

std::string DesacordoPeriodoDias(const OpcoesEstoque& o, db::DateTime hoje)
{
    if (!o.periodo || !o.dias) return {};
    // Whole days from each end of the period to the day (the day's time
    // left out), as the statement counts a box's days in stock.
    const double dia = std::floor(hoje);
    const auto diasAte = [&](db::DateTime d) { return static_cast<std::int64_t>(std::trunc(dia - std::floor(d))); };
    const std::int64_t inicial = diasAte(o.periodo->second), final = diasAte(o.periodo->first);
    std::int64_t di = 0, df = 0;
    text::readWholeNumber(o.dias->first, -kMaiorCodigo, kMaiorCodigo, di);
    text::readWholeNumber(o.dias->second, -kMaiorCodigo, kMaiorCodigo, df);
    if (di == inicial && df == final) return {};
    return "--days " + o.dias->first + "," + o.dias->second + " does not agree with --period " +
        dataTexto(o.periodo->first) + "," + dataTexto(o.periodo->second) + " (its days in stock on " + dataTexto(dia) +
        ": " + texto(inicial) + "," + texto(final) + "); give one of them";
}

std::string EscreveOpcoes(const OpcoesEstoque& o)
{
    std::string out;
    auto linha = [&](const char* nome, const std::string& valor) { out += std::string(nome) + " = " + valor + "\n"; };
    auto codigo = [&](const char* nome, const std::optional<std::string>& v) {
        if (v) linha(nome, *v);
    };
    codigo("company", o.empresa);
    codigo("warehouse", o.almoxarifado);
    codigo("line", o.linha);
    codigo("chamber", o.camara);
    codigo("contract", o.contrato);
    codigo("conservation", o.conservacao);
    codigo("product", o.produto);
    codigo("mix", o.mix);
    for (const std::string& s : o.sif) linha("sif", s);
    if (o.classes) {
        std::string lista;
        for (const std::string& c : *o.classes) lista += (lista.empty() ? "" : ",") + c;
        linha("classes", lista);
    }
    if (o.dataBase) linha("base-date", dataTexto(*o.dataBase));
    if (o.periodo) linha("period", dataTexto(o.periodo->first) + "," + dataTexto(o.periodo->second));
    if (o.dias) linha("days", o.dias->first + "," + o.dias->second);
    for (const std::string& m : o.especieMovimento) linha("movement", m);
    if (o.somenteDisponivel) linha("available-only", "yes");
    if (o.producaoBloqueada) linha(*o.producaoBloqueada ? "include-blocked" : "exclude-blocked", "yes");
    if (o.analitico) linha("analytic", "yes");
    if (o.idade) linha("ageing", "yes");
    if (o.faixasIdade) {
        std::string lista;
        for (int f : *o.faixasIdade) lista += (lista.empty() ? "" : ",") + std::to_string(f);
        linha("age-bands", lista);
    }
    return out;
}

// ---- the panel -----------------------------------------------------------

bool DigitaNoPainel(TF_REstoqueFisicoValorizadoQuelmar& w, const OpcoesEstoque& o, const Digitacao& d,
                    std::optional<CodigoSemNome>& semNome)
{
    bool ok = true;
    auto indo = [&] { return ok && d.segue(); };
    // The default warehouse loaded by the show, refused there, is replaced
    // by a company or a warehouse typed next, whose own validation decides.
    if (o.empresa || o.almoxarifado) d.esqueceAviso();

    auto digita = [&](QLineEdit* campo, const std::optional<std::string>& v) {
        if (!indo() || !v) return;
        campo->setText(QString::fromStdString(*v));
        ok = d.passo([&] { w.SaiDoCampo(campo); });
    };
    auto nomeado = [&](const char* opcao, const std::optional<std::string>& v, const QLabel* descricao) {
        if (indo() && v && descricao->text().isEmpty()) {
            semNome = CodigoSemNome{opcao, *v};
            ok = false;
        }
    };
    auto marca = [&](QCheckBox* caixa, bool ligada) {
        if (indo() && caixa->isChecked() != ligada) ok = d.passo([&] { caixa->setChecked(ligada); });
    };
    auto lista = [&](QPlainTextEdit* memo, const std::vector<std::string>& linhas) {
        if (!indo() || linhas.empty()) return;
        std::string texto;
        for (std::size_t i = 0; i < linhas.size(); ++i) texto += (i ? "\n" : "") + linhas[i];
        memo->setPlainText(QString::fromStdString(texto));
        ok = d.passo([&] { w.SaiDoCampo(memo); });
    };

    digita(w.edt_empresa, o.empresa);
    nomeado("company", o.empresa, w.Label4);
    if (ok && o.empresa && o.almoxarifado) d.esqueceAviso();
    digita(w.Edt_Almoxarifado, o.almoxarifado);
    digita(w.edLinha, o.linha);
    digita(w.edCamara, o.camara);
    nomeado("chamber", o.camara, w.lblCamara);
    digita(w.edContrato, o.contrato);
    nomeado("contract", o.contrato, w.lblContrato);
    digita(w.edtConservacao, o.conservacao);
    nomeado("conservation", o.conservacao, w.txtConservacao);
    digita(w.EdtProduto, o.produto);
    if (o.mix) {
        marca(w.ckbMixProduto, true);
        digita(w.edtMixProduto, o.mix);
    }
    lista(w.MemoSIF, o.sif);
    if (o.classes) {
        const std::pair<QCheckBox*, const char*> caixas[] = {{w.chkTendal, "tendal"},
                                                             {w.chkDesossa, "desossa"},
                                                             {w.chkMiudos, "miudos"},
                                                             {w.chkSubProduto, "subproduto"}};
        auto pedida = [&](const char* nome) {
            return std::find(o.classes->begin(), o.classes->end(), nome) != o.classes->end();
        };
        // The wanted ones first, so that unchecking never leaves the panel
        // without a class on the way.
        for (const auto& [caixa, nome] : caixas)
            if (pedida(nome)) marca(caixa, true);
        for (const auto& [caixa, nome] : caixas)
            if (!pedida(nome)) marca(caixa, false);
    }
    if (o.dataBase) {
        // Checking it checks the blocked-production box too.
        marca(w.ckbDataBase, true);
        if (indo()) w.edtDataBase->SetDate(*o.dataBase);
    }
    if (o.periodo) {
        marca(w.Chk_Periodo, true);
        if (indo()) {
            w.DT_Inicial->SetDate(o.periodo->first);
            w.DT_Final->SetDate(o.periodo->second);
        }
    }
    if (o.dias) {
        digita(w.EdtDiasEstoqueIni, o.dias->first);
        digita(w.EdtDiasEstoqueFim, o.dias->second);
    }
    lista(w.edtEspecieMovimento, o.especieMovimento);
    if (o.somenteDisponivel) marca(w.chkListarSomenteCaixasDisponivel, true);
    if (o.producaoBloqueada) marca(w.ckbListarCaixasProducaoBloqueada, *o.producaoBloqueada);
    if (indo() && o.analitico) w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
    if (o.idade) marca(w.ckbFaixasIdade, true);
    if (o.faixasIdade) w.FaixasIdade = *o.faixasIdade;
    return indo();
}

} // namespace est026
