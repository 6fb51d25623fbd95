/*
 * Turns option assignments, from the command line or an options file, into typed report options,
 * and moves those options to and from the stock report window. LeLinhaDeComando and
 * LeArquivoOpcoes split text into Atribuicao records checked against a table of definitions.
 * SobrepoeOpcoes lets the command line replace the file's records, and AplicaOpcao converts a
 * record and stores it in OpcoesEstoque. VerificaCombinacoes belongs after the last record,
 * because it judges options against one another. DigitaNoPainel then enters the result in the
 * window, while OpcoesDoPainel and EscreveOpcoes go the other way. Bad input travels as an
 * OpcaoInvalida exception.
 */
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

// Nine digits, so a code fits a 32-bit integer with either sign. LeCodigo, LeDias and
// DesacordoPeriodoDias share this bound.
constexpr std::int64_t kMaiorCodigo = 999999999;

// OpcoesDoPainel pairs these names with the check boxes by index, so the order here must stay
// tendal, desossa, miudos, subproduto. The error text in LeClasses spells out the same four.
const char* const kClasses[] = {"tendal", "desossa", "miudos", "subproduto"};

// Linear search by exact, case-sensitive name. The pointer returned points into `tabela`, so the
// table has to outlive it; null means the option is unknown.
const DefinicaoOpcao* procura(const std::vector<DefinicaoOpcao>& tabela, std::string_view nome)
{
    for (const DefinicaoOpcao& d : tabela)
        if (d.nome == nome) return &d;
    return nullptr;
}

// The cast to unsigned char matters where char is signed: a UTF-8 byte such as 0xC3 would be
// negative there, and so below 0x20, and accented text would be refused as control characters.
bool temControle(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The checks every value passes, whatever its kind: not empty (nor only
// blanks), a flag's yes or no.
void verificaValor(const DefinicaoOpcao& d, Atribuicao& a)
{
    if (text::trimmedView(a.valor).empty())
        throw OpcaoInvalida(a.onde + ": an empty value (give a value, or leave the option out)", a.linha);
    if (d.forma == FormaOpcao::Marca) {
        // LeMarca knows nothing of file lines, so its exception is caught and thrown again with
        // the same message and the record's line number. The value read is dropped; aplica reads
        // it again later.
        try {
            LeMarca(a.valor, a.onde);
        } catch (const OpcaoInvalida& e) {
            throw OpcaoInvalida(e.what(), a.linha);
        }
    }
}

std::string texto(std::int64_t v) { return std::to_string(v); }

std::string dataTexto(db::DateTime t) { return db::formatIsoDate(t); }

} // namespace

const std::vector<DefinicaoOpcao>& OpcoesDoRelatorio()
{
    // Built once, on the first call, so the reference returned stays valid for the rest of the
    // program. The two blocked-production options share the group "blocked", which makes
    // SobrepoeOpcoes treat them as one. A new row also needs its branch in aplica, otherwise
    // LeOpcoesDoArquivo refuses it as not an option of the report.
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
        {"compare-date"},
        {"period"},
        {"days"},
        {"movement", FormaOpcao::Lista},
        {"available-only", FormaOpcao::Marca},
        {"include-blocked", FormaOpcao::Marca, "blocked"},
        {"exclude-blocked", FormaOpcao::Marca, "blocked"},
        {"analytic", FormaOpcao::Marca},
        {"ageing", FormaOpcao::Marca},
        {"age-bands"},
        {"by-warehouse", FormaOpcao::Marca},
    };
    return tabela;
}

// Accepts "--name=value", "--name value" and, for a flag, a bare "--name". Records keep the order
// of the arguments, repeated ones included; what a repetition means is settled in aplica.
std::vector<Atribuicao> LeLinhaDeComando(const std::vector<std::string>& argumentos,
                                         const std::vector<DefinicaoOpcao>& tabela)
{
    std::vector<Atribuicao> out;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& arg = argumentos[i];
        // The size test refuses a bare "--", which has no name after it.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) throw OpcaoInvalida("unknown option " + arg);
        const std::size_t igual = arg.find('=');
        // For "--days=1,5" the '=' is at index 6, so the name is the 4 characters from index 2,
        // "days", and the value starts at index 7. The first '=' splits, so a value may itself
        // contain one.
        const std::string nome = arg.substr(2, igual == std::string::npos ? std::string::npos : igual - 2);
        const DefinicaoOpcao* d = procura(tabela, nome);
        if (!d) throw OpcaoInvalida("unknown option --" + nome);
        Atribuicao a{nome, {}, "--" + nome};
        if (igual != std::string::npos) {
            a.valor = arg.substr(igual + 1);
        } else if (d->forma == FormaOpcao::Marca) {
            // A bare flag means yes and never takes the next argument, so saying no needs the form
            // "--name=no".
            a.valor = "yes";
        } else {
            // A missing value: the end of the line, or the next option (an
            // unquoted empty variable before it).
            if (i + 1 >= argumentos.size() || argumentos[i + 1].rfind("--", 0) == 0)
                throw OpcaoInvalida(a.onde + " needs a value");
            // Advancing `i` here consumes the value, so the loop does not read it as an option.
            // The check above refuses two dashes and not one, which lets "--chamber -1" through.
            a.valor = argumentos[++i];
        }
        verificaValor(*d, a);
        out.push_back(std::move(a));
    }
    return out;
}

// Reads "option = value" lines, skipping blank lines and those whose first non-blank character is
// '#'. A '#' further along belongs to the value. Flags need their value written out here, since a
// line without '=' is refused.
std::vector<Atribuicao> LeArquivoOpcoes(std::string_view textoArquivo, const std::string& arquivo,
                                        const std::vector<DefinicaoOpcao>& tabela)
{
    std::vector<Atribuicao> out;
    std::size_t inicio = 0;
    // The `<=` together with `inicio = fim + 1` ends the loop both with and without a final line
    // break: "a=1" stops after one line, and "a=1\n" gives one more, empty line that is skipped.
    // The counter sits in the loop header so that skipped lines are counted and the numbers in
    // messages match the file.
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
            throw OpcaoInvalida(aqui + "not an \"option = value\" line: " + std::string(limpa), numero);
        const std::string nome(text::trimmedView(limpa.substr(0, igual)));
        const DefinicaoOpcao* d = procura(tabela, nome);
        if (!d) throw OpcaoInvalida(aqui + "unknown option \"" + nome + "\"", numero);
        if (d->somenteLinhaDeComando) throw OpcaoInvalida(aqui + nome + ": only on the command line", numero);
        // The third field is the origin that messages start with, for example "name:3: days",
        // where the command line has "--days". The line number goes along separately for
        // OpcaoInvalida.
        Atribuicao a{nome, std::string(text::trimmedView(limpa.substr(igual + 1))), aqui + nome, numero};
        verificaValor(*d, a);
        out.push_back(std::move(a));
    }
    return out;
}

// An option on the command line removes the file's records of the same group completely, lists
// included: with two "sif" lines in the file and one "--sif" given, the command line's single
// value remains.
std::vector<Atribuicao> SobrepoeOpcoes(const std::vector<Atribuicao>& arquivo,
                                       const std::vector<Atribuicao>& linhaDeComando,
                                       const std::vector<DefinicaoOpcao>& tabela)
{
    // An option without a group forms a group of its own under its name. The view may point into
    // the caller's string, so it is good for the comparison and must not be kept longer.
    auto grupo = [&](const std::string& nome) {
        const DefinicaoOpcao* d = procura(tabela, nome);
        return d && !d->grupo.empty() ? d->grupo : std::string_view(nome);
    };
    std::vector<Atribuicao> out;
    for (const Atribuicao& a : arquivo) {
        // Comparing groups rather than names makes "--exclude-blocked" drop the file's
        // "include-blocked". Were both kept, aplica would throw because they contradict each
        // other.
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
    // Where no negative code is taken, "-5" is reported as not a whole number instead of out of
    // range. With `minimo` at -1 the reader accepts it, and the test against `minimo` further down
    // refuses it, while -1 itself passes.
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
    // The text goes back as it was given, not rebuilt from the number, since the window's fields
    // are filled with text.
    return valor;
}

std::string LeCodigoLinha(const std::string& valor, const std::string& onde)
{
    // The empty test is needed because std::all_of is true for an empty range. The code stays
    // text, so "0010" keeps its zeros.
    if (valor.empty() || valor.size() > 10 ||
        !std::all_of(valor.begin(), valor.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw OpcaoInvalida(onde + ": a product line's code (digits, at most 10): " + valor);
    return valor;
}

std::string LeItem(const std::string& valor, const std::string& onde)
{
    // Each "sif" or "movement" value becomes one line of a memo in the window; a line break inside
    // a value would turn it into two.
    if (temControle(valor)) throw OpcaoInvalida(onde + ": one value, without line breaks or control characters");
    return valor;
}

// Splits at commas and trims each part: "tendal, desossa" gives "tendal" up to index 6, then
// "desossa" from index 7. An empty part, as after a trailing comma, is no known class and is
// refused. Repeated names stay in the list.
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
        // This bounds check lets the callers below test positions in sequence without first
        // knowing that the text is long enough.
        if (pos + n > valor.size()) return false;
        out = 0;
        for (std::size_t i = pos; i < pos + n; ++i) {
            if (valor[i] < '0' || valor[i] > '9') return false;
            out = out * 10 + (valor[i] - '0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The order of the tests matters: the size is checked before the separators at 4 and 7 are
    // indexed. Nothing but 10 characters passes here without a time part.
    bool forma = digitos(0, 4, y) && valor.size() >= 10 && valor[4] == '-' && digitos(5, 2, mo) && valor[7] == '-' &&
        digitos(8, 2, d);
    if (forma && valor.size() > 10) {
        // With a time, the length must be 16 (HH:MM) or 19 (HH:MM:SS), and the separator between
        // day and time must be 'T'. A caller without times refuses whatever is longer than 10
        // characters.
        forma = comHora && valor[10] == 'T' && digitos(11, 2, h) && valor.size() >= 16 && valor[13] == ':' &&
            digitos(14, 2, mi) && (valor.size() == 16 || (valor.size() == 19 && valor[16] == ':' && digitos(17, 2, s)));
    }
    if (!forma) throw OpcaoInvalida(onde + ": not a date: " + valor);
    if (y < 1900) throw OpcaoInvalida(onde + ": a year from 1900 on: " + valor);
    const db::DateTime t = db::makeDateTime(y, mo, d, h, mi, s);
    int cy, cmo, cd, ch, cmi, cs;
    db::decodeDateTime(t, cy, cmo, cd, ch, cmi, cs);
    // Decoding the date and comparing it with the input refuses days the calendar lacks, since
    // 2023-02-30 cannot come back as itself. The time parts are checked by range, so 24:00 is
    // refused too.
    if (cy != y || cmo != mo || cd != d || h > 23 || mi > 59 || s > 59)
        throw OpcaoInvalida(onde + ": not a valid date: " + valor);
    return t;
}

// ---- dates relative to the run day ----------------------------------------

namespace {

struct Ymd {
    int y, m, d;
};
Ymd ymd(db::DateTime t)
{
    int y, m, d, h, mi, s;
    db::decodeDateTime(t, y, m, d, h, mi, s);
    return {y, m, d};
}
db::DateTime diaDe(int y, int m, int d) { return db::makeDate(y, m, d); }
int diasNoMes(int y, int m)
{
    // Subtracts the first of the month from the first of the next, as dates count in days: 1 March
    // 2024 minus 1 February 2024 is 29. December goes on to January of the following year.
    return static_cast<int>(std::lround(diaDe(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - diaDe(y, m, 1)));
}

// The day part of a relative date: "first day of the previous month"...
struct FormaRelativa {
    const char* texto;
    DataOpcao::Dia dia;
    int deslocamento;
};
// The texts serve both for reading (LeDataOpcao) and for writing (DataOpcao::texto), so a changed
// wording also changes what existing option files may say. Order counts as well, because
// RelativaAoDia takes the first match: on 15 January, 1 January becomes "first day of this month",
// not "of this year".
const FormaRelativa kFormas[] = {
    {"first day of this month", DataOpcao::Dia::PrimeiroDoMes, 0},
    {"last day of this month", DataOpcao::Dia::UltimoDoMes, 0},
    {"first day of the previous month", DataOpcao::Dia::PrimeiroDoMes, -1},
    {"last day of the previous month", DataOpcao::Dia::UltimoDoMes, -1},
    {"first day of this year", DataOpcao::Dia::PrimeiroDoAno, 0},
    {"last day of this year", DataOpcao::Dia::UltimoDoAno, 0},
    {"first day of the previous year", DataOpcao::Dia::PrimeiroDoAno, -1},
    {"last day of the previous year", DataOpcao::Dia::UltimoDoAno, -1},
};

constexpr int kMaiorDeslocamento = 36600; // days: a hundred years

// "HH:MM" or "HH:MM:SS" as a fraction of a day; false when not a time.
bool leHora(std::string_view t, double& hora)
{
    auto dois = [&](std::size_t at, int& v) {
        if (at + 2 > t.size() || t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return false;
        v = (t[at] - '0') * 10 + (t[at + 1] - '0');
        return true;
    };
    int h = 0, m = 0, seg = 0;
    // The length is fixed at 5 or 8 before any indexing, so positions 2, 5 and 6 exist when they
    // are read. Hours need both digits: "8:30" is refused.
    if (!(t.size() == 5 || t.size() == 8) || !dois(0, h) || t[2] != ':' || !dois(3, m)) return false;
    if (t.size() == 8 && (t[5] != ':' || !dois(6, seg))) return false;
    if (h > 23 || m > 59 || seg > 59) return false;
    // 08:30 is 30600 seconds, and divided by 86400 that is about 0.3542 of a day. `hora` is
    // written on success alone.
    hora = (h * 3600 + m * 60 + seg) / 86400.0;
    return true;
}

std::string horaTexto(double hora)
{
    // Rounding to whole seconds undoes the small error of the fraction: 08:30 comes back as 30600,
    // not 30599. Seconds are printed when they are not zero.
    const long total = std::lround(hora * 86400.0);
    char buf[64];
    const long h = total / 3600, m = total / 60 % 60, seg = total % 60;
    if (seg)
        std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", h, m, seg);
    else
        std::snprintf(buf, sizeof buf, "%02ld:%02ld", h, m);
    return buf;
}

} // namespace

// Works a relative date out against the given run day, so one saved option gives different dates
// on different days. A fixed date is returned as it is, with its own time, and `hora` plays no
// part in it.
db::DateTime DataOpcao::resolve(db::DateTime hoje) const
{
    if (dia == Dia::Fixo) return fixa;
    // The run's time of day is cut off first, so that `hora` alone decides the time in the result.
    const Ymd t = ymd(std::floor(hoje));
    db::DateTime d = 0;
    switch (dia) {
    case Dia::Fixo: break;
    case Dia::Hoje: d = std::floor(hoje) + deslocamento; break;
    case Dia::PrimeiroDoMes:
    case Dia::UltimoDoMes: {
        // The table's month offsets are 0 and -1, so the month can leave its range downwards only:
        // in January, 1 - 1 = 0 becomes 12 of the year before.
        int y = t.y, m = t.m + deslocamento;
        while (m < 1) {
            m += 12;
            --y;
        }
        d = diaDe(y, m, dia == Dia::PrimeiroDoMes ? 1 : diasNoMes(y, m));
        break;
    }
    case Dia::PrimeiroDoAno: d = diaDe(t.y + deslocamento, 1, 1); break;
    case Dia::UltimoDoAno: d = diaDe(t.y + deslocamento, 12, 31); break;
    }
    return d + hora;
}

std::string DataOpcao::texto() const
{
    if (dia == Dia::Fixo) return db::formatIsoDate(fixa);
    std::string t;
    if (dia == Dia::Hoje) {
        t = "today";
        if (deslocamento > 0) t += "+" + std::to_string(deslocamento);
        // A negative number brings its own minus sign, giving "today-7"; the plus has to be added
        // by hand above.
        if (deslocamento < 0) t += std::to_string(deslocamento);
    } else {
        for (const FormaRelativa& f : kFormas)
            if (f.dia == dia && f.deslocamento == deslocamento) t = f.texto;
    }
    // Midnight is not written, because a day without a time already means it.
    if (hora > 0) t += " " + horaTexto(hora);
    return t;
}

// Finds the wording that keeps a date's meaning on later runs. The run day itself stays "today",
// then the calendar forms are tried, and failing those the distance in days is kept. With a run on
// 2024-03-15, 2024-02-29 becomes "last day of the previous month" and 2024-03-10 becomes
// "today-5".
DataOpcao RelativaAoDia(db::DateTime data, db::DateTime hoje, bool comHora)
{
    const db::DateTime d = std::floor(data), h = std::floor(hoje);
    DataOpcao r;
    r.dia = DataOpcao::Dia::Hoje;
    r.deslocamento = static_cast<int>(std::lround(d - h));
    if (r.deslocamento != 0)
        for (const FormaRelativa& f : kFormas) {
            DataOpcao o;
            o.dia = f.dia;
            o.deslocamento = f.deslocamento;
            // Both sides are whole days, so comparing them for equality is exact.
            if (o.resolve(h) == d) {
                r = o;
                break;
            }
        }
    // Set after the loop, because taking a calendar form replaces all of `r`.
    if (comHora) r.hora = data - d;
    return r;
}

// Tries the relative wordings first, each cutting its text off the front of `v`, and leaves
// anything else to LeData as a fixed date. What remains of `v` after the day may be a time. In
// "today-7 08:30", "today" and "-7" are consumed and " 08:30" is left.
DataOpcao LeDataOpcao(const std::string& valor, const std::string& onde, bool comHora)
{
    std::string_view v = valor;
    DataOpcao r;
    bool relativa = false;
    auto comeca = [&](std::string_view p) {
        if (v.substr(0, p.size()) != p) return false;
        v.remove_prefix(p.size());
        return true;
    };
    if (comeca("today")) {
        relativa = true;
        r.dia = DataOpcao::Dia::Hoje;
        // "today", "today-7", "today + 7": blanks around the sign.
        std::size_t i = 0;
        while (i < v.size() && v[i] == ' ') ++i;
        // `v` is shortened only when a sign follows. In "today 08:30" the blank was passed with
        // `i` alone, so it is still there for the check that a blank precedes the time.
        if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
            const bool menos = v[i] == '-';
            ++i;
            while (i < v.size() && v[i] == ' ') ++i;
            std::size_t fim = i;
            while (fim < v.size() && v[fim] >= '0' && v[fim] <= '9') ++fim;
            std::int64_t n = 0;
            // No digits after the sign, more than six of them, or a count above kMaiorDeslocamento
            // are all refused with the same message.
            if (fim == i || fim - i > 6 ||
                text::readWholeNumber(std::string(v.substr(i, fim - i)), 0, kMaiorDeslocamento, n) !=
                    text::WholeNumber::Read)
                throw OpcaoInvalida(onde + ": not a date: " + valor + " (today, today-N or today+N days, N up to " +
                                    std::to_string(kMaiorDeslocamento) + ")");
            r.deslocamento = static_cast<int>(menos ? -n : n);
            v.remove_prefix(fim);
        }
    } else if (comeca("yesterday")) {
        relativa = true;
        r.dia = DataOpcao::Dia::Hoje;
        r.deslocamento = -1;
    } else {
        for (const FormaRelativa& f : kFormas)
            if (comeca(f.texto)) {
                relativa = true;
                r.dia = f.dia;
                r.deslocamento = f.deslocamento;
                break;
            }
    }
    if (!relativa) return DataOpcao(LeData(valor, onde, comHora));
    // What follows the day: nothing, or (with a time) a blank and the time.
    if (!v.empty()) {
        // The tests run from left to right, so leHora is reached, and `r.hora` filled, only when a
        // time is allowed and a blank separates it. "todayx" fails on the blank.
        if (!comHora || v.front() != ' ' || !leHora(text::trimmedView(v), r.hora))
            throw OpcaoInvalida(onde + ": not a date: " + valor +
                                (comHora ? " (a day, and optionally a time of day HH:MM)" : " (a day without a time)"));
    }
    return r;
}

namespace {

std::pair<std::string, std::string> par(const std::string& valor, const std::string& onde)
{
    const auto virgula = valor.find(',');
    // Exactly one comma is accepted. The parts may still be empty here; the callers' own readers
    // refuse them.
    if (virgula == std::string::npos || valor.find(',', virgula + 1) != std::string::npos)
        throw OpcaoInvalida(onde + " needs two values separated by a comma");
    return {std::string(text::trimmedView(std::string_view(valor).substr(0, virgula))),
            std::string(text::trimmedView(std::string_view(valor).substr(virgula + 1)))};
}

} // namespace

std::pair<DataOpcao, DataOpcao> LePeriodo(const std::string& valor, const std::string& onde)
{
    const auto [de, ate] = par(valor, onde);
    // The comma separates the two days, so either may be relative, as in "first day of this
    // month,today". Neither may carry a time.
    return {LeDataOpcao(de, onde, false), LeDataOpcao(ate, onde, false)};
}

std::pair<std::string, std::string> LeDias(const std::string& valor, const std::string& onde)
{
    // The initial days alone: the final ones stay as the window has them.
    const bool inicialSo = valor.find(',') == std::string::npos;
    // An empty second value is the sign for "initial days alone", and DesacordoPeriodoDias,
    // EscreveOpcoes and DigitaNoPainel all test for it. "30" gives "30" and an empty text, whereas
    // "30," has a comma and is refused for its missing second number.
    const auto dias =
        inicialSo ? std::pair<std::string, std::string>(text::trimmedView(valor), std::string()) : par(valor, onde);
    // Ten characters leave room for a minus sign and nine digits.
    auto inteiro = [](const std::string& d) {
        std::int64_t v = 0;
        return !d.empty() && d.size() <= 10 && d.front() != '+' &&
            text::readWholeNumber(d, -kMaiorCodigo, kMaiorCodigo, v) == text::WholeNumber::Read;
    };
    if (!inteiro(dias.first) || (!inicialSo && !inteiro(dias.second)))
        throw OpcaoInvalida(onde + ": two whole numbers (or the initial days alone)");
    return dias;
}

std::vector<int> LeFaixas(const std::string& valor, const std::string& onde)
{
    std::string erro;
    // LeFaixasIdade reports a failure through `erro` and an empty result; here that becomes the
    // exception the other readers throw, with the option's origin in front.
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

namespace {

// Converts one record and stores it. Single values overwrite, so the last one given wins, while
// "sif" and "movement" add to their lists. False means that the name is not one of the report's,
// which leaves a caller with a larger table free to handle it.
bool aplica(OpcoesEstoque& o, const Atribuicao& a)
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
        o.dataBase = LeDataOpcao(v, a.onde, true);
    else if (n == "compare-date")
        o.dataComparacao = LeDataOpcao(v, a.onde, true);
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
        // "include-blocked = yes" and "exclude-blocked = no" both give true and agree; yes for
        // both gives true and then false, and is refused. The optional remembers what was said
        // first, so this works in either order.
        if (o.producaoBloqueada && *o.producaoBloqueada != lista)
            throw OpcaoInvalida("--include-blocked and --exclude-blocked exclude each other");
        o.producaoBloqueada = lista;
    } else if (n == "analytic")
        o.analitico = LeMarca(v, a.onde);
    else if (n == "ageing")
        o.idade = LeMarca(v, a.onde);
    else if (n == "age-bands")
        o.faixasIdade = LeFaixas(v, a.onde);
    else if (n == "by-warehouse")
        o.totaisAlmoxarifado = LeMarca(v, a.onde);
    else
        return false;
    return true;
}

} // namespace

bool AplicaOpcao(OpcoesEstoque& o, const Atribuicao& a)
{
    try {
        return aplica(o, a);
    } catch (const OpcaoInvalida& e) {
        // The value readers throw without a line number. It is added here for records from a file;
        // an exception that already has one, or a command-line record, passes on unchanged.
        if (e.linha() == 0 && a.linha > 0) throw OpcaoInvalida(e.what(), a.linha);
        throw;
    }
}

// Call this once all records are applied: an option may depend on one that comes later, as
// "age-bands" written above "ageing".
void VerificaCombinacoes(const OpcoesEstoque& o)
{
    if (o.faixasIdade && !o.idade) throw OpcaoInvalida("--age-bands needs --ageing");
    if (o.idade && o.analitico)
        throw OpcaoInvalida("--analytic and --ageing exclude each other (the ageing report has no supplier rows)");
    // A comparison sets a second date beside the base date.
    if (o.dataComparacao && !o.dataBase) throw OpcaoInvalida("--compare-date needs --base-date");
    // The check before this one guarantees a base date, so reading it here is valid.
    if (o.dataComparacao && *o.dataComparacao == *o.dataBase)
        throw OpcaoInvalida("--compare-date: the same date as --base-date (compare two different dates)");
    if (o.idade && o.dataComparacao)
        throw OpcaoInvalida("--compare-date and --ageing exclude each other (two different reports)");
    if (o.idade && o.totaisAlmoxarifado)
        throw OpcaoInvalida("--by-warehouse and --ageing exclude each other (the ageing report has its own summary)");
}

// Returns an empty text when there is nothing to compare or both agree, otherwise the message for
// the user. The run day is needed because a period can be relative and because days in stock are
// counted back from it.
std::string DesacordoPeriodoDias(const OpcoesEstoque& o, db::DateTime hoje)
{
    if (!o.periodo || !o.dias || o.dias->second.empty()) return {};
    const std::pair<db::DateTime, db::DateTime> periodo{o.periodo->first.resolve(hoje),
                                                        o.periodo->second.resolve(hoje)};
    // Whole days from each end of the period to the day (the day's time
    // left out), as the statement counts a box's days in stock.
    const double dia = std::floor(hoje);
    const auto diasAte = [&](db::DateTime d) { return static_cast<std::int64_t>(std::trunc(dia - std::floor(d))); };
    // The ends swap: the period's last day gives the smaller count. On 2024-03-31 a period from
    // 2024-03-01 to 2024-03-21 gives 10 initial and 30 final days, which agrees with "10,30".
    const std::int64_t inicial = diasAte(periodo.second), final = diasAte(periodo.first);
    std::int64_t di = 0, df = 0;
    // LeDias has already accepted both texts with these same bounds. Comparing numbers instead of
    // texts lets different spellings of one number agree.
    text::readWholeNumber(o.dias->first, -kMaiorCodigo, kMaiorCodigo, di);
    text::readWholeNumber(o.dias->second, -kMaiorCodigo, kMaiorCodigo, df);
    if (di == inicial && df == final) return {};
    return "--days " + o.dias->first + "," + o.dias->second + " does not agree with --period " +
        o.periodo->first.texto() + "," + o.periodo->second.texto() + " (its days in stock on " + dataTexto(dia) + ": " +
        texto(inicial) + "," + texto(final) + "); give one of them";
}

// Writes the lines that LeArquivoOpcoes reads, one option per line and lists as one line per
// value. Options that are unset and flags that are off leave no line. A new option has to be added
// here as well, or it is lost on saving.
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
    if (o.dataBase) linha("base-date", o.dataBase->texto());
    if (o.dataComparacao) linha("compare-date", o.dataComparacao->texto());
    if (o.periodo) linha("period", o.periodo->first.texto() + "," + o.periodo->second.texto());
    if (o.dias) linha("days", o.dias->second.empty() ? o.dias->first : o.dias->first + "," + o.dias->second);
    for (const std::string& m : o.especieMovimento) linha("movement", m);
    if (o.somenteDisponivel) linha("available-only", "yes");
    // Both states are written, each as the option that is "yes" for it, so an explicit exclusion
    // is not confused with a choice never made.
    if (o.producaoBloqueada) linha(*o.producaoBloqueada ? "include-blocked" : "exclude-blocked", "yes");
    if (o.analitico) linha("analytic", "yes");
    if (o.idade) linha("ageing", "yes");
    if (o.faixasIdade) {
        std::string lista;
        for (int f : *o.faixasIdade) lista += (lista.empty() ? "" : ",") + std::to_string(f);
        linha("age-bands", lista);
    }
    if (o.totaisAlmoxarifado) linha("by-warehouse", "yes");
    return out;
}

OpcoesEstoque LeOpcoesDoArquivo(std::string_view texto, const std::string& arquivo, db::DateTime hoje)
{
    OpcoesEstoque o;
    // The definitions are the report's own, so a name that passes the table but has no branch in
    // aplica ends in this error.
    for (const Atribuicao& a : LeArquivoOpcoes(texto, arquivo, OpcoesDoRelatorio()))
        if (!AplicaOpcao(o, a)) throw OpcaoInvalida(a.onde + ": not an option of the report", a.linha);
    VerificaCombinacoes(o);
    const std::string desacordo = DesacordoPeriodoDias(o, hoje);
    if (!desacordo.empty()) throw OpcaoInvalida(arquivo + ": " + desacordo);
    return o;
}

// ---- the panel -----------------------------------------------------------

bool DigitaNoPainel(TF_REstoqueFisicoValorizadoQuelmar& w, const OpcoesEstoque& o, const Digitacao& d,
                    std::optional<CodigoSemNome>& semNome)
{
    bool ok = true;
    // Guards the steps below: once one fails, or `d` says not to go on, the remaining entries are
    // skipped and the panel stays as far as it got.
    auto indo = [&] { return ok && d.segue(); };
    // The default warehouse loaded by the show, refused there, is replaced
    // by a company or a warehouse typed next, whose own validation decides.
    if (o.empresa || o.almoxarifado) d.esqueceAviso();

    // Sets the text and then runs the window's own leaving of the field, as if a user had typed
    // it, so the window validates the code. An option that was not given leaves the field
    // untouched.
    auto digita = [&](QLineEdit* campo, const std::optional<std::string>& v) {
        if (!indo() || !v) return;
        campo->setText(QString::fromStdString(*v));
        ok = d.passo([&] { w.SaiDoCampo(campo); });
    };
    // Must follow the typing of its code, since it looks at the description label that goes with
    // the field. An empty label means a code without a name: the first such code is kept in
    // `semNome`, and typing stops unless the caller chose to go on.
    auto nomeado = [&](const char* opcao, const std::optional<std::string>& v, const QLabel* descricao) {
        if (indo() && v && descricao->text().isEmpty()) {
            if (!semNome) semNome = CodigoSemNome{opcao, *v};
            if (!d.segueSemNome) ok = false;
        }
    };
    // A box already in the wanted state is not touched, so no step runs for it.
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
    // With both given, a notice raised up to the company's step is dropped again, and the
    // warehouse typed next is judged by its own step.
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
        // The mix box is checked before its code is typed; OpcoesDoPainel likewise reads the code
        // only with the box checked.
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
        // The box comes first and the date after it, the same order as for the comparison date and
        // the period below. Relative dates become real ones here, against the caller's run day.
        if (indo()) w.edtDataBase->SetDate(o.dataBase->resolve(d.hoje));
    }
    if (o.dataComparacao) {
        marca(w.ckbCompararCom, true);
        if (indo()) w.edtDataComparacao->SetDate(o.dataComparacao->resolve(d.hoje));
    }
    if (o.periodo) {
        marca(w.Chk_Periodo, true);
        if (indo()) {
            w.DT_Inicial->SetDate(o.periodo->first.resolve(d.hoje));
            w.DT_Final->SetDate(o.periodo->second.resolve(d.hoje));
        }
    }
    if (o.dias) {
        digita(w.EdtDiasEstoqueIni, o.dias->first);
        // With the initial days alone, the window keeps the final days it already shows.
        if (!o.dias->second.empty()) digita(w.EdtDiasEstoqueFim, o.dias->second);
    }
    lista(w.edtEspecieMovimento, o.especieMovimento);
    if (o.somenteDisponivel) marca(w.chkListarSomenteCaixasDisponivel, true);
    // Has to come after the base date: checking that box also checks this one, so an explicit
    // "exclude-blocked" would be undone if it were applied earlier.
    if (o.producaoBloqueada) marca(w.ckbListarCaixasProducaoBloqueada, *o.producaoBloqueada);
    if (indo() && o.analitico) w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
    if (o.idade) marca(w.ckbFaixasIdade, true);
    if (o.faixasIdade) w.FaixasIdade = *o.faixasIdade;
    if (o.totaisAlmoxarifado) marca(w.ckbTotaisAlmoxarifado, true);
    // Asks once more instead of returning `ok`, so a stop signalled during the last step also
    // counts as not finished.
    return indo();
}

// The reverse of DigitaNoPainel. It leaves out what the window shows but the run would not use, so
// that the options saved do not contradict one another in VerificaCombinacoes.
OpcoesEstoque OpcoesDoPainel(const TF_REstoqueFisicoValorizadoQuelmar& w, bool datasRelativas, db::DateTime hoje)
{
    OpcoesEstoque o;
    auto texto = [](const QLineEdit* e) { return e->text().toStdString(); };
    auto linhas = [](const QPlainTextEdit* m) {
        std::vector<std::string> out;
        // Blank lines in a memo are dropped, since an empty value is refused when options are
        // read. Other lines keep their blanks.
        for (const QString& l : m->toPlainText().split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty()) out.push_back(l.toStdString());
        return out;
    };
    // Either keeps the date's relation to the run day or fixes it as it stands; the period's days
    // lose their time in both cases.
    auto data = [&](db::DateTime t, bool comHora) {
        return datasRelativas ? RelativaAoDia(t, hoje, comHora) : DataOpcao(comHora ? t : std::floor(t));
    };
    o.empresa = texto(w.edt_empresa);
    o.almoxarifado = texto(w.Edt_Almoxarifado);
    o.linha = texto(w.edLinha);
    o.camara = texto(w.edCamara);
    o.contrato = texto(w.edContrato);
    o.conservacao = texto(w.edtConservacao);
    o.produto = texto(w.EdtProduto);
    if (w.ckbMixProduto->isChecked() && !w.edtMixProduto->text().isEmpty()) o.mix = texto(w.edtMixProduto);
    o.sif = linhas(w.MemoSIF);
    std::vector<std::string> classes;
    for (const auto& [caixa, nome] : {std::pair<const QCheckBox*, const char*>{w.chkTendal, kClasses[0]},
                                      {w.chkDesossa, kClasses[1]},
                                      {w.chkMiudos, kClasses[2]},
                                      {w.chkSubProduto, kClasses[3]}})
        if (caixa->isChecked()) classes.push_back(nome);
    o.classes = classes;
    if (w.ckbDataBase->isChecked() && w.edtDataBase->Date()) o.dataBase = data(*w.edtDataBase->Date(), true);
    // The comparison date depends on the base date's box too, because "compare-date" without
    // "base-date" is refused.
    if (w.ckbDataBase->isChecked() && w.ckbCompararCom->isChecked() && w.edtDataComparacao->Date())
        o.dataComparacao = data(*w.edtDataComparacao->Date(), true);
    const bool periodo = w.Chk_Periodo->isChecked() && w.DT_Inicial->Date() && w.DT_Final->Date();
    if (periodo) o.periodo = {data(*w.DT_Inicial->Date(), false), data(*w.DT_Final->Date(), false)};
    // With a period the run works the final days out.
    o.dias = {texto(w.EdtDiasEstoqueIni), periodo ? std::string() : texto(w.EdtDiasEstoqueFim)};
    o.especieMovimento = linhas(w.edtEspecieMovimento);
    o.somenteDisponivel = w.chkListarSomenteCaixasDisponivel->isChecked();
    // Set for either state, so saved options state the choice even when the box is off.
    o.producaoBloqueada = w.ckbListarCaixasProducaoBloqueada->isChecked();
    // Read before the three settings below, which depend on it: the analytic form and the
    // warehouse totals are dropped with the ageing report, and the age bands are kept only with
    // it.
    o.idade = w.ckbFaixasIdade->isChecked();
    // The ageing report has no supplier rows: with it the choice is not the run's.
    o.analitico = w.rdgOpcoesAnaliticoSintetico->ItemIndex() == 1 && !o.idade;
    if (o.idade) o.faixasIdade = w.FaixasIdade;
    o.totaisAlmoxarifado = w.ckbTotaisAlmoxarifado->isChecked() && !o.idade;
    return o;
}

} // namespace est026
