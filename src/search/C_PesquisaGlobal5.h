// Single-choice search dialog: runs a caller's SELECT, lets the user narrow
// the rows by a word search and re-sort them by a title click, and returns
// one column of the accepted row.
#pragma once

#include "db/variant.h"
#include "search/PesquisaDialogo.h"

#include <string>

enum pgStyle { pgSingle, pgWordSearch };

class TF_PesquisaGlobal5 : public TF_PesquisaDialogo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    // Runs `SQL` and shows its rows.  Accepted: the value of column
    // `ResultField` (from 1) of the current row, in the column's own type
    // (Null without rows).  Cancelled or closed: Null.  `DefaultField` (from
    // 1, ROWID columns counted) and `DefaultOperator` (from 1, "Iniciado"
    // first) pre-select the search column and operator; `OrderField`, when
    // not empty, orders the rows by that column.  A failing statement raises
    // before anything is shown.
    db::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                     const std::string& OrderField);
};

// The module's shared instance (null outside the started module).
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
