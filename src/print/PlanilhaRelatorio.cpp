/*
 * Writes one worksheet from rows read through the Linhas interface, whichever source is behind it:
 * a statement, an in-memory table or a report's pipeline. escreveFolha first resolves the fields
 * and columns it needs, then goes down the sheet with one running row number: title, echoes,
 * column titles, groups, grand total. On the way it gathers the sums given as the formulas' values
 * and the widest text of each column, so widths, filter and page setup come last. Estilos supplies
 * the style numbers, which belong to the workbook passed in.
 */
#include "print/PlanilhaRelatorio.h"

#include "data/QueryRows.h"
#include "report/pipeline.h"
#include "sheet/sheet.h"
#include "text/format.h"
#include "text/strings.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace planilha {

namespace {

using sheet::CellStyle;

constexpr std::uint32_t kCinza = 0xD7D7D7; // the report's code box

// The looks of a number format: in the details, the group totals and the
// grand total.
struct EstilosNumero {
    int detalhe, total, totalGeral;
};

// The looks of the sheet, registered once (a number format when first used).
class Estilos {
public:
    int titulo, codigo, eco, tituloTexto, tituloNumero, grupo;

    explicit Estilos(sheet::Workbook& livro) : livro_(livro)
    {
        titulo = livro.addStyle({.bold = true, .fontSize = 14});
        codigo = livro.addStyle({.bold = true, .align = CellStyle::Align::Center, .fill = kCinza});
        eco = livro.addStyle({.fontSize = 9});
        tituloTexto = livro.addStyle({.bold = true, .fill = kCinza, .borderTop = true, .borderBottom = true});
        tituloNumero = livro.addStyle(
            {.bold = true, .align = CellStyle::Align::Right, .fill = kCinza, .borderTop = true, .borderBottom = true});
        grupo = livro.addStyle({.bold = true});
        for (relatorio::Formato f :
             {relatorio::Formato::Texto, relatorio::Formato::Caixas, relatorio::Formato::Decimal})
            de(f);
    }

    // Looks the styles up by the format's text, so two formats with the same text share one set of
    // three. The reference stays good while more formats are added, because std::map does not move
    // its elements.
    const EstilosNumero& de(relatorio::Formato f)
    {
        const std::string formato = relatorio::formatoPlanilha(f);
        auto it = porFormato_.find(formato);
        if (it == porFormato_.end()) {
            EstilosNumero e;
            e.detalhe = livro_.addStyle({.numberFormat = formato});
            e.total = livro_.addStyle({.numberFormat = formato, .bold = true, .borderTop = true});
            e.totalGeral =
                livro_.addStyle({.numberFormat = formato, .bold = true, .borderTop = true, .borderBottom = true});
            it = porFormato_.emplace(formato, e).first;
        }
        return it->second;
    }

private:
    sheet::Workbook& livro_;
    std::map<std::string, EstilosNumero> porFormato_;
};

// The text a number shows in its column's format (its length sets the width).
std::string mostrado(double v, relatorio::Formato f)
{
    static const text::Separators sep{",", "."};
    // A value outside the numeric formats shows no decimals when whole and three otherwise: 12
    // gets none, 12.5 gets three.
    if (!relatorio::numerico(f)) return text::formatFixed(v, v == std::floor(v) ? 0 : 3, sep);
    const std::string t = text::formatFixed(v, relatorio::casasDecimais(f), sep, true);
    const bool sinal = f == relatorio::Formato::DiferencaCaixas || f == relatorio::Formato::DiferencaDecimal;
    return sinal && v > 0 ? "+" + t : t;
}

// The rows of a statement as a sheet's rows.
class LinhasDaConsulta final : public Linhas {
public:
    // Keeps a reference, so `rows` has to outlive this object; escreveFolha builds it for the
    // length of one call.
    explicit LinhasDaConsulta(const data::QueryRows& rows) : rows_(rows) { }
    int quantas() const override { return rows_.rowCount(); }
    int campo(const std::string& nome) const override { return rows_.columnIndex(nome); }
    data::CellValue valor(int linha, int campo) const override { return rows_.value(linha, campo); }
    std::string texto(int linha, int campo) const override { return rows_.displayText(linha, campo); }

private:
    const data::QueryRows& rows_;
};

} // namespace

int Tabela::campo(const std::string& nome) const
{
    for (std::size_t i = 0; i < campos_.size(); ++i)
        if (text::equalsIgnoreCase(campos_[i], nome)) return static_cast<int>(i);
    return -1;
}

data::CellValue Tabela::valor(int linha, int campo) const
{
    // Rows and fields out of range give an empty value. A row may also be shorter than the field
    // list: index 4 in a row of three values is empty too.
    if (linha < 0 || linha >= quantas() || campo < 0) return {};
    const std::vector<data::CellValue>& l = linhas_[static_cast<std::size_t>(linha)];
    return static_cast<std::size_t>(campo) < l.size() ? l[static_cast<std::size_t>(campo)] : data::CellValue();
}

std::string Tabela::texto(int linha, int campo) const
{
    const data::CellValue v = valor(linha, campo);
    // A date's value is read with asNumber too, so this test comes before the number's.
    if (v.isDate()) return data::dateText(v.asNumber());
    if (v.isNumber()) return mostrado(v.asNumber(), relatorio::Formato::Texto);
    return v.asText();
}

int LinhasDoRelatorio::quantas() const
{
    // Counts by running the pipeline to its end, once: -1 means not counted yet. Rows that appear
    // later are not noticed. The cursor is left at the end, which is no problem because valor
    // seeks before each read.
    if (quantas_ < 0) {
        std::size_t n = 0;
        for (linhas_.first(); !linhas_.eof(); linhas_.next()) ++n;
        quantas_ = static_cast<int>(n);
    }
    return quantas_;
}

int LinhasDoRelatorio::campo(const std::string& nome) const { return linhas_.fieldIndex(nome); }

data::CellValue LinhasDoRelatorio::valor(int linha, int campo) const
{
    if (linha < 0 || campo < 0) return {};
    linhas_.seek(static_cast<std::size_t>(linha));
    if (linhas_.eof()) return {};
    const report::Value v = linhas_.fieldValue(campo);
    if (v.isNumber()) return data::CellValue::real(v.toNumber());
    if (v.isText()) return data::CellValue::text(v.text());
    return {};
}

std::string LinhasDoRelatorio::texto(int linha, int campo) const
{
    const data::CellValue v = valor(linha, campo);
    return v.isNumber() ? mostrado(v.asNumber(), relatorio::Formato::Texto) : v.asText();
}

Disposicao escreveFolha(sheet::Workbook& livro, sheet::Worksheet& ws, const Folha& folha, const data::QueryRows& linhas)
{
    return escreveFolha(livro, ws, folha, LinhasDaConsulta(linhas));
}

Disposicao escreveFolha(sheet::Workbook& livro, sheet::Worksheet& ws, const Folha& folha, const Linhas& linhas)
{
    using relatorio::Coluna;
    const int ncol = static_cast<int>(folha.colunas.size());
    if (ncol == 0) throw std::invalid_argument("Folha sem colunas: " + folha.nome);
    auto campo = [&](const std::string& nome) {
        const int i = linhas.campo(nome);
        if (i < 0) throw std::invalid_argument("Campo inexistente nas linhas do relatório: " + nome);
        return i;
    };
    // A difference's two operands, as columns of the sheet.
    auto coluna = [&](const std::string& nome) {
        for (int c = 0; c < ncol; ++c)
            if (text::equalsIgnoreCase(folha.colunas[c].campo, nome)) return c;
        throw std::invalid_argument("Coluna inexistente na folha " + folha.nome + ": " + nome);
    };
    std::vector<int> campos, de(static_cast<std::size_t>(ncol), -1), menos(static_cast<std::size_t>(ncol), -1);
    // All names are resolved before ws.clear(), so an unknown field or operand throws while the
    // worksheet still holds its old content.
    for (int c = 0; c < ncol; ++c) {
        const Coluna& col = folha.colunas[c];
        campos.push_back(campo(col.campo));
        if (col.diferenca()) {
            de[c] = coluna(col.diferencaDe);
            menos[c] = coluna(col.diferencaMenos);
        }
    }
    const int campoGrupo = campo(folha.campoGrupo);
    const int campoTituloGrupo = campo(folha.campoTituloGrupo);

    ws.clear();
    ws.setName(folha.nome);
    Estilos e(livro);
    std::vector<EstilosNumero> estilos;
    for (const Coluna& col : folha.colunas) estilos.push_back(e.de(col.formato));
    const EstilosNumero& textos = e.de(relatorio::Formato::Texto);
    // Widths: the longest text or number of each column of the table; bold
    // texts count a little wider.
    std::vector<double> largura(static_cast<std::size_t>(ncol), 0);
    auto cabe = [&](int col, const std::string& texto, bool negrito = false) {
        // Counts characters, not bytes, so an accented letter weighs one. A bold text of 5
        // characters counts 5.5.
        double w = static_cast<double>(text::utf8Length(texto));
        if (negrito) w *= 1.1;
        largura[col] = std::max(largura[col], w);
    };

    // Title and header echoes.
    int row = 0;
    ws.setText(0, row, folha.titulo, e.titulo);
    ws.setRowOptions(row, {.height = 21});
    if (!folha.codigo.empty()) ws.setText(ncol - 1, row, folha.codigo, e.codigo);
    ++row;
    int colunaDireita = 0;
    while (colunaDireita < ncol && !relatorio::numerico(folha.colunas[colunaDireita].formato)) ++colunaDireita;
    if (colunaDireita == ncol) colunaDireita = ncol - 1;
    const std::size_t ecos = std::max(folha.ecosEsquerda.size(), folha.ecosDireita.size());
    // The longer block sets how many rows are used. With 3 echoes on the left and 2 on the right,
    // they take rows 1 to 3, row 4 stays blank and the column titles go to row 5.
    for (std::size_t i = 0; i < ecos; ++i, ++row) {
        if (i < folha.ecosEsquerda.size()) ws.setText(0, row, folha.ecosEsquerda[i], e.eco);
        if (i < folha.ecosDireita.size()) ws.setText(colunaDireita, row, folha.ecosDireita[i], e.eco);
    }
    ++row; // a blank row before the table

    Disposicao d;
    d.linhaTitulos = row;
    for (int c = 0; c < ncol; ++c) {
        const Coluna& col = folha.colunas[c];
        const std::string titulo = col.tituloNaPlanilha();
        ws.setText(c, row, titulo, relatorio::numerico(col.formato) ? e.tituloNumero : e.tituloTexto);
        cabe(c, titulo, true);
    }
    ++row;
    d.primeiraLinhaDados = row;

    // Groups.
    std::vector<double> somaGeral(static_cast<std::size_t>(ncol), 0);
    auto escreveTotal = [&](int linha, int primeira, int ultima, const std::vector<double>& somas,
                            int EstilosNumero::*estilo) {
        for (int c = 0; c < ncol; ++c) {
            const Coluna& col = folha.colunas[c];
            if (!col.totaliza) continue;
            // Function 9 is the sum. The value in somas[c] goes along as the formula's result, and
            // `estilo` picks the group or grand total look of the column's format.
            const std::string intervalo = sheet::rangeName({primeira, c, ultima, c});
            ws.setFormula(c, linha, "SUBTOTAL(9," + intervalo + ")", somas[c], estilos[c].*estilo);
            cabe(c, mostrado(somas[c], col.formato), true);
        }
    };
    const int total = linhas.quantas();
    // ncol > 1 is tested first and keeps the index valid; later uses of colunas[1] in the group
    // loop depend on this flag.
    const bool tituloAParte = ncol > 1 && !relatorio::numerico(folha.colunas[1].formato);
    int r = 0;
    while (r < total) {
        // Key and title come from the group's first row. Neighbouring rows are compared, nothing
        // more: keys A, A, B, A make three groups, so the rows must arrive ordered to get one
        // group per value.
        const data::CellValue chave = linhas.valor(r, campoGrupo);
        const std::string tituloGrupo = linhas.texto(r, campoTituloGrupo);
        const int cabecalho = row;
        // The group's title beside its label: in the second column when it
        // holds texts, else after the label in the first.
        auto rotulo = [&](const std::string& texto, bool titulo) {
            // `row` is captured by reference, so the same lambda writes the header now and the
            // total row after the details.
            const std::string t = tituloAParte ? texto : texto + " " + tituloGrupo;
            ws.setText(0, row, t, e.grupo);
            cabe(0, t, true);
            if (titulo) ws.setText(1, row, tituloGrupo, e.grupo);
        };
        rotulo(folha.rotuloGrupo, tituloAParte);
        ws.setRowOptions(row, {.outlineLevel = 1});
        ++row;
        std::vector<double> somas(static_cast<std::size_t>(ncol), 0);
        for (; r < total && linhas.valor(r, campoGrupo) == chave; ++r, ++row) {
            for (int c = 0; c < ncol; ++c) {
                const Coluna& col = folha.colunas[c];
                const data::CellValue v = linhas.valor(r, campos[c]);
                // A null leaves its cell empty and adds nothing to the sum.
                if (v.isNull()) continue;
                if (v.isNumber()) {
                    // The operands are the cells of this same row; the number given with the
                    // formula is the row's own value, not a subtraction done here.
                    if (de[c] >= 0)
                        ws.setFormula(c, row, sheet::cellName(de[c], row) + "-" + sheet::cellName(menos[c], row),
                                      v.asNumber(), estilos[c].detalhe);
                    else
                        ws.setFloat(c, row, v.asNumber(), estilos[c].detalhe);
                    somas[c] += v.asNumber();
                    cabe(c, mostrado(v.asNumber(), col.formato));
                } else {
                    const std::string texto = linhas.texto(r, campos[c]);
                    ws.setText(c, row, texto, textos.detalhe);
                    cabe(c, texto);
                }
            }
            ws.setRowOptions(row, {.outlineLevel = 1});
        }
        // When the second column holds texts but is totalled, its cell is needed for the sum, so
        // the group's title is left out of the total row.
        rotulo(folha.rotuloTotalGrupo, tituloAParte && !folha.colunas[1].totaliza);
        // The range leaves the header out: with the header on row 6 and three details on rows 7 to
        // 9, the total goes to row 10 and covers 7 to 9.
        escreveTotal(row, cabecalho + 1, row - 1, somas, &EstilosNumero::total);
        for (int c = 0; c < ncol; ++c) somaGeral[c] += somas[c];
        d.linhasTotalGrupo.push_back(row);
        ++row;
    }
    d.linhaTotalGeral = row;
    ws.setText(0, row, folha.rotuloTotalGeral, textos.totalGeral);
    cabe(0, folha.rotuloTotalGeral, true);
    // Empty texts carry the style, so the borders run across the columns without a total.
    for (int c = 1; c < ncol; ++c)
        if (!folha.colunas[c].totaliza) ws.setText(c, row, "", textos.totalGeral);
    if (total > 0) {
        escreveTotal(row, d.primeiraLinhaDados, row - 1, somaGeral, &EstilosNumero::totalGeral);
    } else {
        // Without rows there is no range to sum: it would start at primeiraLinhaDados and end one
        // row above. A plain zero is written instead.
        for (int c = 0; c < ncol; ++c)
            if (folha.colunas[c].totaliza) ws.setFloat(c, row, 0, estilos[c].totalGeral);
    }

    // The table's columns: widths, frozen titles, filter.
    for (int c = 0; c < ncol; ++c) ws.setColumnWidth(c, std::min(255.0, std::ceil(largura[c]) + 3));
    ws.freezePanes(d.linhaTitulos + 1, 0);
    // Ends above the grand total, so that filtering cannot hide it. With no rows, that is the
    // title row itself.
    ws.setAutoFilter({d.linhaTitulos, 0, std::max(d.linhaTitulos, d.linhaTotalGeral - 1), ncol - 1});

    sheet::PageSetup page;
    page.landscape = folha.paisagem;
    page.fitWidth = 1;
    page.repeatFirstRow = 0;
    page.repeatLastRow = d.linhaTitulos;
    std::string rodape; // "&" starts a code of the footer: doubled in a text
    for (char ch : folha.rodape) rodape += ch == '&' ? std::string("&&") : std::string(1, ch);
    // &L and &R open the left and right sections, &P is the page number and &N the page count. An
    // empty text leaves the left section out.
    page.footer = (rodape.empty() ? "" : "&L" + rodape) + "&RPágina &P de &N";
    ws.setPageSetup(page);
    return d;
}

} // namespace planilha
