/*
 * Carries out the exports and opens their results. Each export runs as a function handed to
 * executa, which alone decides whether a failure becomes a message or reaches the caller. Inside
 * it, the source is checked or the file written aside, and the user is then told of the success or
 * offered the file. Opening tries the desktop's default application, then Calc, and records what
 * was started. The typed export keeps one workbook between calls, while exportar_excel makes a new
 * one each time.
 */
#include "print/Exportador.h"

#include "db/db.h"
#include "print/Exportacao.h"
#include "report/report.h"
#include "sheet/opener.h"
#include "sheet/sheet.h"
#include "text/atomic_file.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/wait_cursor.h"

#include <QFileInfo>
#include <QUrl>

#include <filesystem>
#include <stdexcept>

namespace {

const char* const kSobrescrever = "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";
const char* const kExportado = "Relatório exportado com sucesso";
const char* const kErroGerar =
    "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.";

bool arquivoExiste(const std::string& caminho)
{
    // The error_code form does not throw; a path that cannot be examined is treated as absent and
    // no question is asked.
    std::error_code ec;
    return !caminho.empty() && std::filesystem::exists(caminho, ec);
}

// Asks before a file is replaced; true when it may be written.
bool podeGravar(const std::string& caminho)
{
    if (!arquivoExiste(caminho)) return true;
    return ui::messageBox(kSobrescrever, "", ui::MsgIcon::Warning, ui::BtnYes | ui::BtnNo) == ui::MsgResult::Yes;
}

void avisaExportado() { ui::messageBox(kExportado, "", ui::MsgIcon::Information, ui::BtnOk); }

// The file as the programs receive it: absolute, so that a name beginning
// with "-" is never taken for an option.
std::string caminhoAbsoluto(const std::string& arquivo)
{
    return QFileInfo(QString::fromStdString(arquivo)).absoluteFilePath().toStdString();
}

} // namespace

Exportador::Exportador(QWidget* janela) : janela_(janela) { }

// Defined here because the header only declares Workbook, and the unique_ptr needs the complete
// type to delete it.
Exportador::~Exportador() = default;

sheet::Workbook& Exportador::XLS()
{
    if (!XLS_) XLS_ = std::make_unique<sheet::Workbook>();
    return *XLS_;
}

void Exportador::executa(SeFalhar politica, const std::function<void()>& exportacao)
{
    // Runs outside any try, so the caller receives the original exception.
    if (politica == SeFalhar::Propaga) {
        exportacao();
        return;
    }
    try {
        exportacao();
    } catch (const ui::SilentAbort&) {
        // This handler stands ahead of the std::exception one, so a silent abort passes on without
        // the error message.
        throw;
    } catch (const std::exception&) {
        ui::messageBox(kErroGerar, "", ui::MsgIcon::Information, ui::BtnOk);
    }
}

void Exportador::exportar_excel2(db::Query* Q_Registro, const std::string& caminho)
{
    executa(SeFalhar::MostraMensagem, [&] {
        // Thrown inside the function given to executa, so a null query ends in the message instead
        // of reaching the caller.
        if (!Q_Registro) throw std::invalid_argument("Nenhuma consulta para exportar");
        exportacao::gravaPlanilha(XLS(), *Q_Registro, caminho);
        // Still under executa, after the save: the name comes from the workbook, where
        // gravaPlanilha has just set it.
        OfereceAbrir(XLS().fileName());
    });
}

void Exportador::OfereceAbrir(const std::string& caminho)
{
    if (ui::messageBox("Exportação concluída! \r\nDeseja visualizar a planilha?", ".:: Processo Concluído ::.",
                       ui::MsgIcon::Question, ui::BtnYes | ui::BtnNo) == ui::MsgResult::Yes)
        AbrePlanilha(caminho);
}

void Exportador::exportar_planilha(const std::string& caminho, const std::function<void(text::AtomicFile&)>& grava)
{
    executa(SeFalhar::Propaga, [&] {
        try {
            // Declared before the file, so it is destroyed after it: the wait cursor lasts through
            // the commit or, on failure, through the discarding of the file.
            ui::WaitCursor espera(janela_);
            text::AtomicFile arquivo(caminho);
            grava(arquivo);
            // Reached only if `grava` returned normally; an exception from it leaves the earlier
            // file in place.
            arquivo.commit();
        } catch (const text::FileError& e) {
            // Turns a file error into the sheet library's error, with path and reason in the text;
            // other exceptions pass unchanged.
            throw sheet::Error("Não foi possível gravar o arquivo \"" + e.path() + "\": " + e.reason());
        }
        // Outside the block, so the file is in place and the wait cursor gone when the question
        // appears.
        OfereceAbrir(caminho);
    });
}

void Exportador::exportar_excel(db::Query* Q_Registro, const std::string& caminho, int32_t NumeroTotalColunas)
{
    executa(SeFalhar::Propaga, [&] {
        if (!Q_Registro) throw std::invalid_argument("Nenhuma consulta para exportar");
        // Leaves only the lambda, but executa does nothing more after it, so a refusal ends the
        // export without a message.
        if (!podeGravar(caminho)) return;

        // A workbook of its own for each call, as a new spreadsheet program would give.
        sheet::Workbook livro;
        {
            // The inner block ends the wait cursor before the save and the message box, and also
            // when the filling raises.
            ui::WaitCursor espera(janela_);
            exportacao::preenchePlanilhaPorTexto(livro.sheet(0), *Q_Registro, NumeroTotalColunas);
        }
        livro.saveAs(caminho);
        avisaExportado();
    });
}

void Exportador::exportar_pdf(report::Report* ppRelatorio, const std::string& caminho)
{
    executa(SeFalhar::Propaga, [&] {
        if (!ppRelatorio) throw std::invalid_argument("Nenhum relatório para exportar");
        if (!podeGravar(caminho)) return;

        // Must be set before printToDevices, which takes no arguments and so depends on what the
        // report holds.
        ppRelatorio->deviceType = report::DeviceType::PDFFile;
        ppRelatorio->outputFileName = caminho;
        ppRelatorio->showPrintDialog = false;
        if (!ppRelatorio->printToDevices()) return; // cancelled: nothing was written
        avisaExportado();
    });
}

void Exportador::AbrePlanilha(const std::string& arquivo)
{
    try {
        try {
            // Returning without an exception counts as success; whether the program really showed
            // the file is not checked here.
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

void Exportador::AbrePlanilhaExcel(const std::string& arquivo)
{
    // On failure nothing is assigned, so ultimaAberturaPadrao still gives the last successful
    // start.
    ExcelApp = sheet::openWithDefaultApplication(caminhoAbsoluto(arquivo));
}

void Exportador::AbrePlanilhaOpenOffice(const std::string& arquivo)
{
    const std::string absoluto = caminhoAbsoluto(arquivo);
    // Program and URL are stored before the start and survive its failure, whereas OpenDesktop
    // changes only on success. ultimoDocumentoCalc may thus name a newer file than the launch in
    // ultimaAberturaCalc.
    OpenOffice = sheet::findProgram("soffice");
    DocOpenOffice = QUrl::fromLocalFile(QString::fromStdString(absoluto)).toString(QUrl::FullyEncoded).toStdString();
    OpenDesktop = sheet::openWithCalc(absoluto);
}
