// Multi-choice search: the single-choice dialog with row selection in the
// grid; returns the chosen column of every selected row.  Created per use.
#pragma once

#include "search/PesquisaDialogo.h"

#include <optional>
#include <string>
#include <vector>

enum pgStyleMultiplaSelecao { pgSingleMultiplaSelecao, pgWordSearchMultiplaSelecao };

class TF_PesquisaMultiplaSelecao5 : public TF_PesquisaDialogo {
    Q_OBJECT
public:
    explicit TF_PesquisaMultiplaSelecao5(QWidget* parent = nullptr);
    ~TF_PesquisaMultiplaSelecao5() override;

    QToolButton* B_SelecionarTudo = nullptr; // "Selecionar &Tudo"

    // Arguments as TF_PesquisaGlobal5::Open.  Cancelled or closed: nothing.
    // Accepted: a list the caller owns, each entry the text of column
    // `ResultField` ("" for null): with one row selected, of the current
    // row; otherwise of every selected row in row order (none selected: an
    // empty list).  A search that finds one row accepts that row alone.
    std::optional<std::vector<std::string>> Open(const std::string& SQL, int ResultField, int DefaultField,
                                                 int DefaultOperator, pgStyleMultiplaSelecao Style,
                                                 const std::string& OrderField);

    // Selects every row from the first to the last, which becomes current.
    void B_SelecionarTudoClick();
    // Rows selected in the grid, in row order.
    std::vector<int> linhasSelecionadas() const;

protected:
    void aoAceitarUmaLinha() override { umaLinha_ = true; }
    void atualizaGrade() override;

private:
    bool umaLinha_ = false;
};

// The unit's form variable: the caller keeps the instance of the current use here.
extern TF_PesquisaMultiplaSelecao5* F_PesquisaMultiplaSelecao5;
