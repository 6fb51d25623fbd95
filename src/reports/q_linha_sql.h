// The stored statement of the report query Q_Linha (valued physical stock),
// with every switchable section on, and the sections its before-open step
// switches off before switching the wanted ones on again.
#pragma once

#include <string>
#include <vector>

// Lines of the statement, as the query holds them.
const std::vector<std::string>& QLinhaSql();

// The last items of its outer select list: the company heading P_EMPRESA,
// the parameters it echoes and the user USUARIO (the page header and footer
// read them).
const std::vector<std::string>& QLinhaEcos();

// The FROM and WHERE clauses of its inner query over the boxes, with their
// sections: every statement over the report's filtered boxes reads them.
const std::vector<std::string>& QLinhaOrigem();

// Items of that inner query's select list over the box and its product
// line (product, weight, line code and description), each line led by
// `recuo`, and its box unit value expression (the price per kg of the box).
std::vector<std::string> QLinhaColunasCaixa(const std::string& recuo);
extern const char* const kQLinhaValorUnitario;

// The outer GROUP BY (product line, product, then `maisGrupo`) and ORDER BY
// (line code, product code and description, then `maisOrdem`) lines.
std::vector<std::string> QLinhaAgrupamento(const std::string& maisGrupo, const std::string& maisOrdem);

// The sections switched off, in one call, at the start of the before-open step.
const std::vector<std::string>& QLinhaSecoes();
