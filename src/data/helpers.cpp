// Small database helpers shared by the module's windows.
#include "data/helpers.h"

#include "db/db.h"
#include "ui/messages.h"
#include "ui/progress.h"

#include <QImage>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

const char* const kBanco = "Data_Base";

// A value as text, the way the module's default format settings write it:
// dates "dd/mm/yyyy" (plus " hh:nn:ss" when not midnight), numbers with '.'
// as the decimal separator, null and empty as "".
std::string textoDoValor(const db::Variant& valor)
{
    switch (valor.type()) {
    case db::VarType::Date: return db::formatShortDateTime(valor.toDateTime());
    case db::VarType::Single: {
        // Shortest text that reads back as the same single: 0.1f is "0.1",
        // not the digits of its widening to double.
        char buf[64];
        const auto f = static_cast<float>(valor.toDouble());
        auto res = std::to_chars(buf, buf + sizeof buf, f);
        return std::string(buf, res.ptr);
    }
    default: return valor.toString();
    }
}

// Column of the keyed list for a variant type; nullptr when refused.
const char* colunaClausulaIn(db::VarType t)
{
    switch (t) {
    case db::VarType::SmallInt:
    case db::VarType::Integer:
    case db::VarType::Single:
    case db::VarType::Double:
    case db::VarType::Currency:
    case db::VarType::Byte: return "NUMERO ) ";
    case db::VarType::Date: return "DATA )";
    case db::VarType::String:
    case db::VarType::UString: return "CARACTER ) ";
    default: return nullptr;
    }
}

} // namespace

TipoDadoInvalido::TipoDadoInvalido() : std::runtime_error("Tipo de dado inválido!") { }

std::string SubstituiTodos(const std::string& text, const std::string& oldText, const std::string& newText)
{
    if (oldText.empty()) return text;
    std::string result;
    result.reserve(text.size());
    std::string::size_type from = 0;
    for (;;) {
        const auto at = text.find(oldText, from);
        if (at == std::string::npos) {
            result.append(text, from, std::string::npos);
            return result;
        }
        result.append(text, from, at - from);
        result += newText;
        from = at + oldText.size();
    }
}

void AlternaSecoesSQL(db::Query& query, const std::vector<std::string>& names, bool on)
{
    std::string sql = query.sqlText();
    for (const auto& n : names) {
        std::string a, b, a2, b2;
        if (on) {
            a = "/*" + n + "(R)";
            b = n + "(R)*/";
            a2 = "/*" + n + "(I)*/";
            b2 = "/*" + n + "(F)*/";
        } else {
            a = "/*" + n + "(I)*/";
            b = "/*" + n + "(F)*/";
            a2 = "/*" + n + "(R)";
            b2 = n + "(R)*/";
        }
        // Each section found is rewritten and the search goes on after it, so
        // the loop ends whatever the text holds.  The end marker is looked
        // for after its start marker: an end marker standing before any start
        // marker belongs to no section and is left as it is.
        std::string::size_type from = 0;
        for (;;) {
            const auto p = sql.find(a, from);
            if (p == std::string::npos) break;
            const auto q = sql.find(b, p + a.size());
            if (q == std::string::npos) break;
            const auto end = q + b.size();
            std::string secao = sql.substr(p, end - p);
            secao = SubstituiTodos(secao, a, a2);
            secao = SubstituiTodos(secao, b, b2);
            secao = on ? SubstituiTodos(secao, "::", ":") : SubstituiTodos(secao, ":", "::");
            sql = sql.substr(0, p) + secao + sql.substr(end);
            from = p + secao.size();
        }
    }
    // Written back once, even when nothing changed: the query closes and
    // re-derives its parameters.
    query.setSqlText(sql);
}

std::string NomeEmpresa(double codigoEmpresa)
{
    if (codigoEmpresa <= 0) return "<Todas>";
    db::Query q(kBanco);
    q.setSqlText("select RAZAO_SOCIAL NOME from NORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    q.paramByName("empresa").setAsFloat(codigoEmpresa);
    q.open();
    std::string nome = q.eof() ? std::string() : q.fieldByName("NOME").asString();
    for (char& c : nome)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return nome;
}

std::unique_ptr<QImage> LogotipoEmpresa()
{
    try {
        db::Query q(kBanco);
        q.addLine("SELECT LOGOTIPO FROM NORVA_FIS.EMPRESA");
        q.addLine(" WHERE CODIGO_EMPRESA = NORVA.PKG_NORVA.GET_EMPRESA");
        q.open();
        if (q.eof()) return nullptr;
        db::Field& campo = q.fieldByName("LOGOTIPO");
        if (campo.isNull()) return nullptr;
        const std::vector<unsigned char> bytes = campo.asBytes();
        if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
        auto imagem = std::make_unique<QImage>();
        if (!imagem->loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP")) return nullptr;
        return imagem;
    } catch (...) {
        return nullptr;
    }
}

namespace {

// A name of the database, possibly qualified: NAME or SCHEMA.NAME, each part
// a letter followed by letters, digits, _, $ or #.
bool nomeSimples(const std::string& nome)
{
    bool inicio = true;
    for (const unsigned char c : nome) {
        const bool letra = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (inicio) {
            if (!letra) return false;
            inicio = false;
        } else if (c == '.') {
            inicio = true;
        } else if (!(letra || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')) {
            return false;
        }
    }
    return !inicio;
}

} // namespace

db::Variant BuscaCampo(const std::string& tabela, const std::string& campo, const std::string& colunaChave,
                       const std::string& extra, const db::Variant& valor)
{
    // Names are spliced into the statement: only plain names get there.
    for (const std::string* nome : {&tabela, &campo, &colunaChave})
        if (!nomeSimples(*nome)) throw db::Error("BuscaCampo: '" + *nome + "' is not a table or column name");
    db::Query q(kBanco);
    q.addLine("SELECT " + campo + " FROM " + tabela + " WHERE " + colunaChave + " = :1");
    if (!extra.empty()) q.addLine("AND (" + extra + ")");
    q.paramByName("1").setAsString(textoDoValor(valor));
    q.open();
    if (q.eof() || q.fieldCount() == 0) return db::Variant::null();
    db::Field& primeiro = q.field(0);
    if (primeiro.isNull()) return db::Variant::null();
    return primeiro.value();
}

db::Variant EmpresaAtual()
{
    db::Query q(kBanco);
    q.setSqlText("select NORVA.PKG_NORVA.Get_Empresa EMPRESA from dual");
    q.open();
    return db::Variant::fromInteger(q.fieldByName("EMPRESA").asInteger());
}

db::DateTime DataHoraServidor()
{
    db::Query q(kBanco);
    q.setSqlText("SELECT SYSDATE \"Data\" FROM DUAL");
    q.open();
    return q.fieldByName("Data").asDateTime();
}

void LimpaClausulaIn(int32_t chave)
{
    db::Query q(kBanco);
    q.setSqlText("DELETE NORVA.CLAUSULA_IN WHERE CHAVE = :Chave");
    q.paramByName("Chave").setAsInteger(chave);
    q.execSql();
}

void InsereClausulaIn(int32_t chave, const db::Variant& valor)
{
    const char* coluna = colunaClausulaIn(valor.type());
    if (!coluna) throw TipoDadoInvalido();
    db::Query q(kBanco);
    q.addLine("INSERT INTO NORVA.CLAUSULA_IN ( CHAVE , ");
    q.addLine(coluna);
    q.addLine("VALUES ( :CHAVE , :DADOS )");
    q.paramByName("CHAVE").setAsInteger(chave);
    q.paramByName("DADOS").setAsString(textoDoValor(valor));
    q.execSql();
}

namespace est026 {

namespace {

std::function<db::DateTime()>& localClock()
{
    static std::function<db::DateTime()> clock;
    return clock;
}

} // namespace

db::DateTime LocalNow()
{
    const auto& clock = localClock();
    return clock ? clock() : db::localNow();
}
void SetLocalClock(std::function<db::DateTime()> clock) { localClock() = std::move(clock); }

bool RelogiosConferem(db::DateTime servidor, db::DateTime local)
{
    // 0.125 day = 10,800,000 ms.
    const long long diffMs = std::llround((servidor - local) * 86400000.0);
    return std::llabs(diffMs) <= 10800000LL;
}

bool ConfereRelogioServidor(bool modal)
{
    const db::DateTime servidor = DataHoraServidor();
    const db::DateTime local = LocalNow();
    if (modal && !RelogiosConferem(servidor, local)) {
        ui::messageBox("Data/hora do servidor é muito diferente do computador local.", {}, ui::MsgIcon::Warning,
                       ui::BtnOk);
        return false;
    }
    return true;
}

void NoBancoAParte(ui::Progress& progresso, const std::string& passo, const std::function<void()>& trabalho)
{
    progresso.setStep(passo);
    db::Database& banco = db::Session::defaultSession().database(kBanco);
    progresso.run(trabalho, [&banco] { banco.cancel(); });
}

} // namespace est026
