// Exportador: the export services of the module's report forms, as a plain
// object owned by whoever exports.  The report form base TF_Print_Form5 owns
// one and its published export methods hand over to it; the export window
// owns one for as long as it is open; code without any window may own one
// too.
//
// It holds the state that outlives a single export: the spreadsheet writer
// of exportar_excel2 (each export by the same exporter adds one more empty
// sheet to the workbook it writes) and the programs last started by the
// spreadsheet opener.  Questions and messages go through ui::messageBox;
// the only widget it touches is the optional window whose mouse cursor
// shows the wait of exportar_excel.
#pragma once

#include "sheet/opener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace db {
class Query;
}
namespace report {
class Report;
}
namespace sheet {
class Workbook;
}
namespace text {
class AtomicFile;
}

class Exportador {
public:
    // `janela`: the window whose cursor shows the wait while exportar_excel
    // writes its cells (nullptr: no wait cursor).  An owner passes itself;
    // the window must outlive the exporter or be cleared first.
    explicit Exportador(QWidget* janela = nullptr);
    ~Exportador();
    Exportador(const Exportador&) = delete;
    Exportador& operator=(const Exportador&) = delete;

    void setJanela(QWidget* janela) { janela_ = janela; }
    QWidget* janela() const { return janela_; }

    // Writes the query's rows to an .xlsx workbook at `caminho` through
    // XLS() (sheet "Relatório", cells typed by the fields' data types, an
    // existing file replaced without a question), then asks "Exportação
    // concluída! ..." and on Yes shows the file with AbrePlanilha.  Every
    // failure is shown as a message and the method returns normally.
    void exportar_excel2(db::Query* Q_Registro, const std::string& caminho);
    // Writes the first `NumeroTotalColunas` fields (0: all) of the query's
    // rows to a new workbook at `caminho`, cells typed from the fields'
    // texts and columns widened to fit; asks before replacing a file; shows
    // the wait cursor while the cells are written.  Failures go on to the
    // caller (the application's exception handler); no success message then.
    void exportar_excel(db::Query* Q_Registro, const std::string& caminho, int32_t NumeroTotalColunas);
    // Writes the report's pages to a PDF file at `caminho`; asks before
    // replacing a file.  The report keeps the device "PDFFile", the file
    // name and the print dialog switched off afterwards.  Failures go on to
    // the caller; no success message then.
    void exportar_pdf(report::Report* ppRelatorio, const std::string& caminho);

    // The spreadsheet writer of exportar_excel2; it lives as long as the
    // exporter.
    sheet::Workbook& XLS();

    // Writes a workbook with `grava` into a file written aside at `caminho`
    // (text/atomic_file.h), put in place only when complete (a failure
    // leaves an earlier file as it was), with the wait cursor on the
    // window; then asks "Exportação concluída! ..." and on Yes shows the
    // file with AbrePlanilha.  Failures go on to the caller.
    void exportar_planilha(const std::string& caminho, const std::function<void(text::AtomicFile&)>& grava);
    // The question after a workbook was written to `caminho`: "Exportação
    // concluída! ..." and on Yes the file shown with AbrePlanilha.
    void OfereceAbrir(const std::string& caminho);

    // Shows `arquivo` in a spreadsheet program: the desktop's default
    // application, else LibreOffice Calc, else a warning; never raises.
    void AbrePlanilha(const std::string& arquivo);

    // The opener's state (tests).
    const sheet::Launch& ultimaAberturaPadrao() const { return ExcelApp; }
    const sheet::Launch& ultimaAberturaCalc() const { return OpenDesktop; }
    const std::string& ultimoDocumentoCalc() const { return DocOpenOffice; }

private:
    // How a failure of an export reaches the user, decided in executa()
    // alone: exportar_excel2 shows its own message and returns normally;
    // the others leave the failure to the caller's handler.  The silent
    // abort is never shown.
    enum class SeFalhar { MostraMensagem, Propaga };
    void executa(SeFalhar politica, const std::function<void()>& exportacao);

    // The desktop's default application for the file; raises on failure.
    void AbrePlanilhaExcel(const std::string& arquivo);
    // LibreOffice Calc; raises on failure.
    void AbrePlanilhaOpenOffice(const std::string& arquivo);

    QWidget* janela_ = nullptr;
    std::unique_ptr<sheet::Workbook> XLS_;
    // Programs last started by the opener (they keep running on their own).
    sheet::Launch ExcelApp; // the default application's start
    std::string OpenOffice; // the LibreOffice program found
    sheet::Launch OpenDesktop; // LibreOffice Calc's start
    std::string DocOpenOffice; // URL of the file given to it
};
