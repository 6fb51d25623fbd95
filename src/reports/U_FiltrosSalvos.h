// TF_FiltrosSalvos: the dialog of the report window's "Filtros" actions
// (reports/FiltrosSalvos.h).  To save: the set's name (a new one, or one of
// the saved sets to replace), whether its dates are kept relative to the
// day of the run, and the text that will be written.  To open: the saved
// sets, the text of the one selected, and "Excluir" to remove it.  Modal;
// texts in the module's language; every handler inside ui::guarded.
#pragma once

#include "kit/C_Form5.h"

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace ui {
class FormTranslator;
}

class TF_FiltrosSalvos : public TF_Single_Form5 {
    Q_OBJECT
public:
    enum class Modo { Salvar, Abrir };
    // Salvar: `conteudo` gives the set's text with its dates relative or
    // not (shown as it will be written).
    TF_FiltrosSalvos(Modo modo, QWidget* parent = nullptr,
                     std::function<std::string(bool datasRelativas)> conteudo = {});
    ~TF_FiltrosSalvos() override;

    Modo modo() const { return modo_; }
    // The set chosen (accepted): its name, and whether its dates are relative.
    std::string Nome() const;
    bool DatasRelativas() const;

    QLabel* lblNome = nullptr;
    QComboBox* cbNome = nullptr; // Salvar: the name, typed or chosen
    QListWidget* lstFiltros = nullptr; // Abrir: the saved sets
    QCheckBox* chkDatasRelativas = nullptr; // Salvar
    QLabel* lblConteudo = nullptr;
    QPlainTextEdit* memoConteudo = nullptr; // the set's text
    QToolButton* B_OK = nullptr; // "&Salvar" or "&Abrir"
    QToolButton* B_Excluir = nullptr; // Abrir

    // Handlers.
    void B_OKClick(); // checks the name (Salvar: asks before replacing a set) and accepts
    void B_ExcluirClick(); // asks, then removes the selected set
    void MostraConteudo(); // the text of what is chosen

private:
    void CarregaLista();

    Modo modo_;
    std::function<std::string(bool)> conteudo_;
    std::unique_ptr<ui::FormTranslator> siLang_;
};
