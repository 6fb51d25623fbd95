// Export services of the report form base: the spreadsheet exports, the PDF
// export, the export window's entry and the spreadsheet opener.
#include "print/C_Print_Form5.h"

#include "db/db.h"
#include "print/Exportacao.h"
#include "print/U_RelatorioExportar.h"
#include "report/report.h"
#include "sheet/opener.h"
#include "sheet/sheet.h"
#include "ui/application.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QCursor>
#include <QFileInfo>
#include <QUrl>

#include <filesystem>
#include <stdexcept>

namespace {

// Both texts serve exportar_excel and exportar_pdf; exportar_excel2 has its own wording.
const char* const kSobrescrever = "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";
const char* const kExportado = "Relatório exportado com sucesso";

bool arquivoExiste(const std::string& caminho)
{
    // With an error_code the check does not throw: a path that cannot be examined counts as
    // absent, and so does an empty one. In both cases the question is skipped and the writer meets
    // the problem.
    std::error_code ec;
    return !caminho.empty() && std::filesystem::exists(caminho, ec);
}

// Asks before a file is replaced; true when it may be written.
bool podeGravar(const std::string& caminho)
{
    if (!arquivoExiste(caminho)) return true;
    // Any answer other than Yes means no.
    return ui::messageBox(kSobrescrever, "", ui::MsgIcon::Warning, ui::BtnYes | ui::BtnNo) == ui::MsgResult::Yes;
}

// The file as the programs receive it: absolute, so that a name beginning
// with "-" is never taken for an option.
std::string caminhoAbsoluto(const std::string& arquivo)
{
    // A relative name is resolved against the current directory: from /tmp, "-x.xlsx" becomes
    // "/tmp/-x.xlsx".
    return QFileInfo(QString::fromStdString(arquivo)).absoluteFilePath().toStdString();
}

} // namespace

// Defined here, where sheet.h makes Workbook a complete type, so that delete runs its destructor.
void TF_Print_Form5::XlsDeleter::operator()(sheet::Workbook* w) const { delete w; }

sheet::Workbook& TF_Print_Form5::XLS()
{
    // Created on first use and then kept, so successive exportar_excel2 calls write through the
    // same workbook.
    if (!XLS_) XLS_.reset(new sheet::Workbook);
    return *XLS_;
}

void TF_Print_Form5::exportar_excel2(db::Query* Q_Registro, const std::string& caminho)
{
    // The null check, the writing and the question all lie inside the try, so any std::exception
    // among them ends in the message below and a normal return. The exception's own text is not
    // shown.
    try {
        if (!Q_Registro) throw std::invalid_argument("Nenhuma consulta para exportar");
        // Replaces an existing file without asking, unlike the other two exports, which go through
        // podeGravar.
        exportacao::gravaPlanilha(XLS(), *Q_Registro, caminho);
        if (ui::messageBox("Exportação concluída! \r\nDeseja visualizar a planilha?", ".:: Processo Concluído ::.",
                           ui::MsgIcon::Question, ui::BtnYes | ui::BtnNo) == ui::MsgResult::Yes)
            AbrePlanilha(XLS().fileName());
    } catch (const std::exception&) {
        ui::messageBox("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.",
                       "", ui::MsgIcon::Information, ui::BtnOk);
    }
}

void TF_Print_Form5::exportar_excel(db::Query* Q_Registro, const std::string& caminho, int32_t NumeroTotalColunas)
{
    // Raised to the caller, before the user is asked anything.
    if (!Q_Registro) throw std::invalid_argument("Nenhuma consulta para exportar");
    if (!podeGravar(caminho)) return;

    // A workbook of its own for each call, as a new spreadsheet program would give.
    sheet::Workbook livro;
    setCursor(Qt::BusyCursor);
    try {
        // Only the filling runs under the busy cursor. The catch takes the cursor off before
        // passing the failure on, since no destructor does it here.
        exportacao::preenchePlanilhaPorTexto(livro.sheet(0), *Q_Registro, NumeroTotalColunas);
    } catch (...) {
        unsetCursor();
        throw;
    }
    unsetCursor();

    // A failed save raises and so skips the success message.
    livro.saveAs(caminho);
    ui::messageBox(kExportado, "", ui::MsgIcon::Information, ui::BtnOk);
}

void TF_Print_Form5::exportar_pdf(report::Report* ppRelatorio, const std::string& caminho)
{
    if (!ppRelatorio) throw std::invalid_argument("Nenhum relatório para exportar");
    if (!podeGravar(caminho)) return;

    // These three settings must precede printToDevices and stay on the report afterwards: printing
    // the same object again still goes to this file until they are changed.
    ppRelatorio->deviceType = report::DeviceType::PDFFile;
    ppRelatorio->outputFileName = caminho;
    ppRelatorio->showPrintDialog = false;
    if (!ppRelatorio->printToDevices()) return; // cancelled: nothing was written

    ui::messageBox(kExportado, "", ui::MsgIcon::Information, ui::BtnOk);
}

void TF_Print_Form5::exportar_relatorio(db::Query* Q_Registro, report::Report* ppRelatorio,
                                        int32_t NumeroTotalColunas)
{
    // The member only points at the window while it is open; the unique_ptr owns it. Every way out
    // after the modal run must therefore clear the member.
    F_RelatorioExportar = new TF_RelatorioExportar(ui::Application::instance().ownerWidget());
    std::unique_ptr<TF_RelatorioExportar> janela(F_RelatorioExportar);
    janela->Q_Registro = Q_Registro;
    janela->ppRelatorio = ppRelatorio;
    janela->NumeroTotalColunas = NumeroTotalColunas;
    try {
        ui::execModal(*janela);
    } catch (...) {
        // Cleared before the rethrow; the unique_ptr then destroys the window as the stack
        // unwinds.
        F_RelatorioExportar = nullptr;
        throw;
    }
    janela.reset();
    F_RelatorioExportar = nullptr;
}

void TF_Print_Form5::AbrePlanilha(const std::string& arquivo)
{
    // Each inner try returns on success and swallows its failure, which leads to the next attempt
    // and at last to the warning. The outer try also covers the warning box itself.
    try {
        try {
            AbrePlanilhaExcel(arquivo);
            return;
        } catch (...) {
        }
        try {
            AbrePlanilhaOpenOffice(arquivo);
            return;
        } catch (...) {
        }
        ui::messageBox("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                       "Verifique se algum destes softwares estão instalado!",
                       ".:: Advertência ::.", ui::MsgIcon::Warning, ui::BtnOk);
    } catch (...) {
        // The opener never raises.
    }
}

void TF_Print_Form5::AbrePlanilhaExcel(const std::string& arquivo)
{
    // If the start raises, the assignment does not happen and ExcelApp keeps the previous launch.
    ExcelApp = sheet::openWithDefaultApplication(caminhoAbsoluto(arquivo));
}

void TF_Print_Form5::AbrePlanilhaOpenOffice(const std::string& arquivo)
{
    const std::string absoluto = caminhoAbsoluto(arquivo);
    OpenOffice = sheet::findProgram("soffice");
    DocOpenOffice = QUrl::fromLocalFile(QString::fromStdString(absoluto)).toString(QUrl::FullyEncoded).toStdString();
    OpenDesktop = sheet::openWithCalc(absoluto);
}
