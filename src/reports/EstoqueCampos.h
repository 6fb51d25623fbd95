// The report window's code fields described once: for each, its edit, search
// button and name label, how its leave handling names the code, how its
// search is made, which keys it takes and where the page header echoes it.
// The window binds its fields from this table; the common leave handling
// and search of a code field are here too.  Internal to src/reports.
#pragma once

#include "reports/CabecalhoEstoque.h"

#include <QLabel>
#include <QLineEdit>

class QToolButton;
class TF_REstoqueFisicoValorizadoQuelmar;

#include <cstdint>
#include <string>
#include <vector>

// Codes as the module reads them:
// a whole number, and a decimal number with "," or "." as its separator.
int32_t strToInt(const std::string& text);
double strToFloat(const std::string& text);

namespace est026 {

using TF = TF_REstoqueFisicoValorizadoQuelmar;

inline std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

inline std::string textOf(const QLineEdit* e) { return e->text().toStdString(); }
inline void setTextOf(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }
inline std::string captionOf(const QLabel* l) { return l->text().toStdString(); }
inline void setCaption(QLabel* l, const std::string& s) { l->setText(QString::fromStdString(s)); }

// Characters a field takes from the keyboard.
enum class Teclas { Todas, Digitos, DigitosEMenos };

struct CampoCodigo {
    QLineEdit* TF::*campo;
    QToolButton* TF::*botao;
    QLabel* TF::*rotulo;
    void (TF::*saida)(); // its leave handling
    void (TF::*pesquisa)(); // its search button; F3 in the field clicks it too
    Teclas teclas;
    LegendasPainel::Campo LegendasPainel::*eco; // null: not on the page header

    // Common leave handling (SaiDoCodigo): the name of the code is
    // `nome` of `tabela` where `chave` is the code as typed; code 0 is
    // named `todos`, code -1 `sem` (null: -1 is looked up as any code, and
    // "-" alone is not read as 0).  `comoNumero`: 0 and -1 are told by the
    // code's number, otherwise 0 by its text "0".
    const char* tabela;
    const char* nome;
    const char* chave;
    const char* todos;
    const char* sem;
    bool comoNumero;

    // Common search (PesquisaDoCampo): the statement of the search dialog
    // (null: the field searches on its own), its search operator, and
    // whether the field takes the focus first.
    std::string (*sql)(TF&);
    int operador;
    bool focaAntes;
};

// The code fields in tab order.
const std::vector<CampoCodigo>& CamposCodigo();
// The row of `campo`.
const CampoCodigo& CampoDe(QLineEdit* TF::*campo);

void SaiDoCodigo(TF& janela, const CampoCodigo& c);
void PesquisaDoCampo(TF& janela, const CampoCodigo& c);

} // namespace est026
