// Search dialog of the report forms: the word search of the single-choice
// dialog plus an optional check column for several rows, a situation filter
// on a 0/1 active-flag column and red text for inactive rows.  Parameters
// come in the public record parametrosPesquisa and serve one Open only.
#pragma once

#include "db/variant.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/PesquisaDialogo.h"

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QSortFilterProxyModel;

struct TParametrosPesquisa {
    std::string Sql;
    db::Variant ResultField; // multiple choice: result column from 0 (SEL), default 1
    db::Variant DefaultField; // search column from 1, without SEL and the flag, default 2
    db::Variant DefaultOperator; // operator from 1 ("Iniciado" first), default 3 ("Contendo")
    std::string nomeCampoAtivo; // upper-case name of the active flag; empty: looked for
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class ModeloSelecao;

class TF_PesquisaGlobal5Report : public TF_PesquisaDialogo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    ui::DataGrid* cxGrid1 = nullptr; // the grid (11 columns)
    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr; // "Ativos"
    QCheckBox* chkInativos = nullptr; // "Inativos"
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;

    // Grid columns: 0 the check column, 1..9 data, 10 the active flag.
    static constexpr int kColunaSel = 0;
    static constexpr int kColunaAtivo = 10;
    static constexpr int kColunasGrade = 11;

    // Resets parametrosPesquisa to its defaults.
    void LimpaParametros();

    // Runs parametrosPesquisa.Sql.  Nothing when cancelled, closed or when a
    // step of its own fails (no message).  Accepted: a list the caller owns:
    // single choice, every column of the current row; multiple choice, every
    // column of the row when the result has one row, otherwise column
    // ResultField of every marked row in row order.
    std::optional<std::vector<std::string>> Open();

    // Commands.
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void SituacaoClick(); // a situation check box was clicked

    // Marks of the rows (query order), as the check column holds them.
    const std::vector<int>& marcas() const;
    // Text a grid cell shows and whether the row is drawn red.
    QString textoGrade(int row, int gridColumn) const;
    bool linhaVermelha(int row) const;
    // Source row (query order) shown at a grid row, and back.
    int linhaDaGrade(int gridRow) const;
    int gradeDaLinha(int row) const;

protected:
    int pesquisaInterna() override;
    void atualizaGrade() override;

private:
    void abreConsulta();
    void marcaTodas(int modo); // 1 all, 0 none, -1 invert
    QSortFilterProxyModel* ordem_ = nullptr;
    ModeloSelecao* selecao_ = nullptr;
    bool multipla_ = false;
    std::string campoAtivo_;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
