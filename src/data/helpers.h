// Small database helpers shared by the module's windows: switchable SQL
// sections, company name and logo, one-value lookups, the session's company,
// the server clock and its check against the workstation's, and the keyed-list
// table NORVA.CLAUSULA_IN.
//
// Every helper runs its own short-lived query on the database "Data_Base"
// and frees it also when a step fails.  Database failures propagate as the
// database layer raised them (db::Error).
#pragma once

#include "db/variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QImage;

namespace db {
class Query;
}
namespace ui {
class Progress;
}

// Raised by InsereClausulaIn for a value whose variant type the keyed list
// does not take.  Its text is "Tipo de dado inválido!".
class TipoDadoInvalido : public std::runtime_error {
public:
    TipoDadoInvalido();
};

// Replaces every occurrence of `oldText` in `text` by `newText`, from left to
// right, case-sensitive; the replacement is never searched again.  An empty
// `oldText` finds nothing.
std::string SubstituiTodos(const std::string& text, const std::string& oldText, const std::string& newText);

// Switches the named sections of the query's SQL off (`on` false) or on
// (`on` true).  A section is the text between "/*NAME(I)*/" and
// "/*NAME(F)*/"; switched off it becomes the comment "/*NAME(R)" ... "NAME(R)*/"
// with every colon in it doubled, so its parameters vanish from the query.
// Every section of a name is switched.  The text is written back once, after
// all names, even when nothing changed (the query re-derives its parameters).
void AlternaSecoesSQL(db::Query& query, const std::vector<std::string>& names, bool on);

// Company name in capitals (a-z only; accented letters keep their case), or
// "<Todas>" for a code of 0 or less.  A code with no company gives "".
std::string NomeEmpresa(double codigoEmpresa);

// Logo of the session's company, decoded from the bitmap in
// NORVA_FIS.EMPRESA.LOGOTIPO; nullptr when there is none or on any failure.
std::unique_ptr<QImage> LogotipoEmpresa();

// SELECT field FROM table WHERE keyColumn = :1 [AND (extra)], the value bound
// as text (null as the empty text).  The first column of the first row, or a
// null variant when there is no row.  table, field and keyColumn must be
// plain names (NAME or SCHEMA.NAME; anything else throws db::Error); extra
// is SQL text of the calling code, never user input.
db::Variant BuscaCampo(const std::string& tabela, const std::string& campo, const std::string& colunaChave,
                       const std::string& extra, const db::Variant& valor);

// The session's current company as a 32-bit integer variant.
db::Variant EmpresaAtual();

// The server's current date and time.
db::DateTime DataHoraServidor();

// Deletes every row of the keyed list `chave`.
void LimpaClausulaIn(int32_t chave);

// Inserts one value into the keyed list `chave`: numbers (16/32-bit integers,
// single, double, currency, byte) go to NUMERO, dates to DATA, narrow and wide
// strings to CARACTER.  Any other type raises TipoDadoInvalido and inserts
// nothing.
void InsereClausulaIn(int32_t chave, const db::Variant& valor);

namespace est026 {

// Database work of a long run, under the run's progress: the step `passo`
// is shown, `trabalho` runs on a thread of its own (the one that uses
// Data_Base meanwhile; it touches no window) while the windows stay alive,
// and returns when it has ended, raising what it raised.  Cancelar stops
// the statement running on Data_Base and ends the run with the silent abort.
void NoBancoAParte(ui::Progress& progresso, const std::string& passo, const std::function<void()>& trabalho);

// The workstation's current local date-time as a day-based value.  Tests
// replace the clock; an empty function restores the machine's clock.
db::DateTime LocalNow();
void SetLocalClock(std::function<db::DateTime()> clock);

// The clock check of a report window's showing: reads the server's clock
// (DataHoraServidor) and the workstation's (LocalNow) whatever the mode; a
// failing server query raises.  When `modal` and the two are more than
// 0.125 day apart, shows the warning "Data/hora do servidor é muito
// diferente do computador local." (warning icon, OK) and returns false:
// the window must not be shown.  Otherwise returns true.
bool ConfereRelogioServidor(bool modal);
// Whether server and local day-based times are at most 0.125 day (three
// hours) apart, counted in whole milliseconds so that exactly three hours
// passes whatever rounding the day fractions carry.
bool RelogiosConferem(db::DateTime servidor, db::DateTime local);

} // namespace est026
