// TF_RelatorioExportar: the export window.  The user picks a format
// ("Excel" or "PDF") and a path and saves a query's rows or a report's pages
// there, through an exporter of its own (print/Exportador.h) that lives as
// long as the window.  Opened by TF_Print_Form5::exportar_relatorio.
#pragma once

#include "kit/C_Consult_Form5.h"

#include <cstdint>
#include <memory>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QToolButton;
class Exportador;

namespace db {
class Query;
}
namespace report {
class Report;
}

class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr);
    ~TF_RelatorioExportar() override;

    QLabel* Label1 = nullptr; // "Formato"
    QComboBox* cxComboFormaExportar = nullptr; // "Excel", "PDF"
    QLabel* Label11 = nullptr; // "Caminho"
    QLineEdit* caminho = nullptr; // path of the file to write
    QToolButton* b_arquivo = nullptr; // opens SaveDialog1
    QFileDialog* SaveDialog1 = nullptr; // default extension "xlsx"

    // Set by the opener before the window is shown.
    db::Query* Q_Registro = nullptr; // exported by "Excel"
    report::Report* ppRelatorio = nullptr; // exported by "PDF"
    int32_t NumeroTotalColunas = 0; // kept; "Excel" writes every field

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void b_arquivoClick();
    void B_LocalizaClick() override; // "&Salvar"

    // The exporter of this window: made by FormCreate, released by
    // FormDestroy.
    Exportador& exportador() const { return *exportador_; }

private:
    std::unique_ptr<Exportador> exportador_;
};

extern TF_RelatorioExportar* F_RelatorioExportar;
