// Second generation of the single-choice search dialog: the marker-line
// statement of the current one without its own ordering, "Contendo" first
// among the operators, no one-hit acceptance and no ROWID hiding.
#pragma once

#include "db/variant.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/PesquisaDialogo.h"

#include <string>

class TF_PesquisaGlobal2 : public TF_PesquisaDialogo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    // Carried for callers of the first generation; not used here.
    int ResultField = 0;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

    // As TF_PesquisaGlobal5::Open without OrderField; DefaultOperator counts
    // in this dialog's order (1 "Contendo", 2 "Iniciado", 3 "Finalizado", ...).
    db::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
