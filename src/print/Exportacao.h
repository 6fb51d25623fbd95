// Writing a query's rows into a workbook: the cells of the two spreadsheet
// exports, without their questions and messages (those belong to the
// exporter, print/Exportador.h).  Tools that export without a window and
// without asking (est026-report --xlsx) call gravaPlanilha().
#pragma once

#include <cstdint>
#include <string>

namespace db {
class Query;
}
namespace sheet {
class Workbook;
class Worksheet;
} // namespace sheet
namespace text {
class AtomicFile;
}

namespace exportacao {

// The typed workbook of exportar_excel2, steps 2 to 6: clears the first
// worksheet, sets the file name, adds a worksheet with the writer's default
// name, names the first one "Relatório", writes the titles (the fields'
// display names) in row 0 and one row per record, each cell typed by its
// field's data type (float: number; integer: integer; date and date-time:
// date-time; others: the field's display text; nulls of typed fields as 0),
// and saves to `caminho`, replacing an existing file.  The query is read
// from its first record and left at its end.  Raises on any failure (the
// file at `caminho` is then as it was).
void gravaPlanilha(sheet::Workbook& XLS, db::Query& Q_Registro, const std::string& caminho);
// The same through a writer of its own, as the first export of a form
// writes it (the data sheet and one empty sheet); for tools that export
// without a window, such as est026-report --xlsx.
void gravaPlanilha(db::Query& Q_Registro, const std::string& caminho);
// The same written into `destino`, a file written aside
// (text/atomic_file.h), left complete and not in place: the caller puts it
// in place, alone or with others (est026-report --pdf and --xlsx).
void gravaPlanilha(db::Query& Q_Registro, text::AtomicFile& destino);

// The cells of exportar_excel on `ws`: the first `NumeroTotalColunas` fields
// (0: all); titles in row 0 written with the first record (an empty query
// gives no title row); each value typed from the field's text: a number when
// it reads as one, else a date-time when it reads as a date in the module's
// short date format, else the text; widths grown to the title + 3 and to the
// value + 10 characters (capped at the format's 255).  Raises when
// `NumeroTotalColunas` names more fields than the query has and there is a
// record to export.
void preenchePlanilhaPorTexto(sheet::Worksheet& ws, db::Query& Q_Registro, int32_t NumeroTotalColunas);

// Reads `text` as exportar_excel does: a number (the module's plain decimal
// notation), else a date in the short date format (day, month, year with
// two or four digits).
bool lerNumero(const std::string& text, double& out);
bool lerData(const std::string& text, double& out);

} // namespace exportacao
