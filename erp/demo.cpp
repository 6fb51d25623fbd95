// Deterministic demo plant for the development ERP database, and the demo
// deployment's settings file.

#include "erp_server.h"

#include "crypto.h"
#include "dates.h"
#include "demo_sink.h"
#include "erp_pg.h"
#include "schema.h"

#include "db/pg_dialect.h"
#include "db/settings.h"
#include "db/sqlite_statement.h"
#include "text/atomic_file.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace erp {
namespace {

namespace fs = std::filesystem;

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    // Equal seeds give equal sequences. generate() draws from a single instance, so adding,
    // removing or reordering one draw changes every value drawn after it.
    explicit Random(uint64_t seed) : s_(seed) { }
    uint64_t next()
    {
        // The state moves by a fixed odd step and is never touched by the mixing below, so the
        // generator runs through all 2^64 states before repeating and a seed of 0 is as good as
        // another.
        uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 <= r < 1
    double real() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // 0 <= r < n
    int64_t below(int64_t n) { return n <= 1 ? 0 : static_cast<int64_t>(next() % static_cast<uint64_t>(n)); }
    // Takes exactly one draw whatever p is, whereas below() takes none when n is 1 or less. That
    // difference matters when tracing which draw feeds which value.
    bool chance(double p) { return real() < p; }

private:
    uint64_t s_;
};

// --- statement helpers ------------------------------------------------------

void exec(sqlite3* db, const char* sql)
{
    // SQLite allocates the message itself, so it is copied into a string and released with
    // sqlite3_free before the throw. The text may hold several statements separated by semicolons;
    // the first one that fails ends the run.
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error("demo database: " + m);
    }
}

// A row being put together for one table of the sink; columns numbered
// from 1 in the order given.
class Insert {
public:
    // The cell row gets its width from the same column list the writer is made from, so the two
    // agree in length and order. Nothing reaches the sink until run().
    Insert(demo::Sink& sink, const std::string& table, const std::vector<std::string>& columns)
        : w_(sink.table(table, columns)), cells_(columns.size())
    {
    }

    // The setters return the row itself so that calls can be chained. Setting a column twice
    // before run() keeps the later value, which the box with index 9 in generate() relies on.
    Insert& i(int idx, int64_t v)
    {
        auto& c = cell(idx);
        c.kind = demo::Cell::Int;
        c.i = v;
        return *this;
    }
    Insert& d(int idx, double v)
    {
        auto& c = cell(idx);
        c.kind = demo::Cell::Real;
        c.d = v;
        return *this;
    }
    // A date (day number).
    Insert& dt(int idx, double v)
    {
        auto& c = cell(idx);
        c.kind = demo::Cell::Date;
        c.d = v;
        return *this;
    }
    Insert& t(int idx, const std::string& v)
    {
        auto& c = cell(idx);
        c.kind = demo::Cell::Text;
        c.s = v;
        return *this;
    }
    // Changes the kind alone; a value left in the cell from an earlier row is ignored because
    // writers choose the field to read by kind.
    Insert& n(int idx)
    {
        cell(idx).kind = demo::Cell::Null;
        return *this;
    }
    Insert& b(int idx, const std::vector<uint8_t>& v)
    {
        auto& c = cell(idx);
        c.kind = demo::Cell::Blob;
        c.b = v;
        return *this;
    }
    // Hands over the row, then sets all cells back to Null. A column not set for the next row is
    // therefore written as NULL instead of repeating the previous value, and the blob bytes are
    // dropped as well.
    void run()
    {
        w_->row(cells_);
        for (auto& c : cells_) {
            c.kind = demo::Cell::Null;
            c.b.clear();
        }
    }
    // Ends the table after its last row. generate() calls it for every writer it opens, although
    // SqliteTable has nothing left to do at that point.
    void finish() { w_->finish(); }

private:
    // Columns count from 1, the cells from 0. Index 0 wraps to a huge size_t, so at() throws for
    // it just as it does for an index past the last column.
    demo::Cell& cell(int idx) { return cells_.at(static_cast<size_t>(idx - 1)); }
    std::unique_ptr<demo::TableWriter> w_;
    std::vector<demo::Cell> cells_;
};

// --- fixed plant ----------------------------------------------------------

struct Company {
    // The code doubles as an index: generate() uses it directly in vectors of four slots and as
    // code - 1 in kSif. Codes must stay 1 to 3 unless those are enlarged too.
    int code;
    const char* name;
    const char* fantasia;
    const char* cnpj;
    const char* city;
    const char* uf;
};
const Company kCompanies[] = {
    {1, "Frigorífico São João Ltda", "Frigo São João", "12.345.678/0001-90", "Araçatuba", "SP"},
    {2, "Indústria de Carnes Paraná S.A.", "Carnes Paraná", "23.456.789/0001-01", "Maringá", "PR"},
    {3, "Comércio de Alimentos Três Irmãos Ltda", "Três Irmãos", "34.567.890/0001-12", "Chapecó", "SC"},
};

// weight is the share of boxes drawn for the warehouse, relative to the sum over the table. The
// weights add up to 94, so warehouse 1 with 30 gets about 32 percent. Codes must stay below 32,
// the size of chambersByWarehouse in generate().
struct Warehouse {
    int code;
    int company;
    const char* name;
    int active;
    int weight;
};
const Warehouse kWarehouses[] = {
    {1, 1, "Almoxarifado Central", 1, 30},
    {2, 1, "Expedição São João", 1, 12},
    {3, 1, "Câmara Externa (desativada)", 0, 2},
    {4, 1, "Túnel de Congelamento", 1, 10},
    {10, 2, "Depósito Maringá", 1, 20},
    {11, 2, "Depósito Londrina", 1, 12},
    {12, 2, "Depósito Antigo (desativado)", 0, 2},
    {20, 3, "Depósito Chapecó", 1, 6},
};
// Default warehouse per company; company 3's default belongs to company 1.
const int kDefaultWarehouse[][2] = {{1, 1}, {2, 10}, {3, 2}};

// id is the key that boxes store in ID_CAMARA, while code and number are plain attributes.
// Warehouses 3 and 12 have no chamber here, so boxes drawn for them are written with a NULL
// chamber.
struct Chamber {
    int id;
    int code;
    const char* name;
    int number;
    int warehouse;
    int notForSale;
};
const Chamber kChambers[] = {
    {1, 101, "Câmara 01 - Resfriados", 1, 1, 0},    {2, 102, "Câmara 02 - Congelados", 2, 1, 0},
    {3, 103, "Câmara 03 - Sequestro SIF", 3, 1, 1}, {4, 104, "Câmara 04 - Expedição", 4, 2, 0},
    {5, 201, "Câmara Maringá 01", 1, 10, 0},        {6, 202, "Câmara Maringá 02 - Bloqueio", 2, 10, 1},
    {7, 211, "Câmara Londrina 01", 1, 11, 0},       {8, 301, "Câmara Chapecó 01", 1, 20, 0},
    {9, 105, "Câmara 05 - Túnel", 5, 4, 0},
};

// The codes are repeated as literals in the box loop of generate(), so a code renamed here has to
// be renamed there as well.
struct Kind {
    const char* code;
    const char* name;
};
const Kind kKinds[] = {
    {"PRD", "Produção"},
    {"REC", "Recepção de Produto"},
    {"TRF", "Transferência entre Almoxarifados"},
    {"DEV", "Devolução de Cliente"},
    {"REP", "Reprocesso"},
    {"AJE", "Ajuste de Estoque"},
};

struct Line {
    int seq;
    const char* code;
    const char* name;
};
const Line kLines[] = {
    {1, "11", "Bovinos - Carcaças"}, {2, "12", "Bovinos - Cortes Desossados"},
    {3, "13", "Miúdos Bovinos"},     {4, "21", "Suínos - Cortes"},
    {5, "31", "Subprodutos"},        {6, "41", "Cortes Especiais Exportação"},
};

// Products refer to these by position counted from 1: conservation 2 is the second entry.
// Reordering the list changes the meaning of every product row.
const char* const kConservation[] = {"Resfriado", "Congelado", "Temperatura Ambiente", "Salgado"};

// line holds Line::seq and conservation a position in kConservation counted from 1. kg is the
// standard weight around which box weights vary, and pieces the usual count per box. weight is the
// relative chance of being drawn for own production; 0 means never, as for the inactive product
// 1012, which the choice of received products skips too.
struct Product {
    const char* code;
    const char* name;
    int line;
    int conservation;
    const char* cls;
    double kg;
    int pieces;
    double price;
    int weight;
    int active;
};
// price: value per kg at the anchor month (0: the product has no cost).
const Product kProducts[] = {
    {"95", "Carcaça Bovina Casada", 1, 1, "CCO", 240, 2, 15.80, 4, 1},
    {"101", "Meia Carcaça Bovina Resfriada", 1, 1, "CCO", 120, 1, 16.20, 8, 1},
    {"102", "Quarto Dianteiro Bovino", 1, 1, "CCO", 60, 1, 14.10, 6, 1},
    {"103", "Quarto Traseiro Bovino", 1, 1, "CCO", 65, 1, 18.90, 6, 1},
    {"104", "Ponta de Agulha Bovina", 1, 1, "CCO", 25, 1, 12.40, 3, 1},
    {"999", "Cupim Bovino Resfriado", 2, 1, "CSO", 18, 6, 34.50, 4, 1},
    {"1001", "Picanha Bovina Resfriada", 2, 1, "CSO", 18, 12, 69.90, 6, 1},
    {"1002", "Contrafilé Bovino Resfriado", 2, 1, "CSO", 22, 8, 45.30, 7, 1},
    {"1003", "Alcatra Bovina Congelada", 2, 2, "CSO", 24, 6, 39.80, 6, 1},
    {"1004", "Coxão Mole Congelado", 2, 2, "CSO", 25, 5, 33.20, 6, 1},
    {"1005", "Coxão Duro Congelado", 2, 2, "CSO", 25, 5, 30.10, 5, 1},
    {"1006", "Patinho Bovino Resfriado", 2, 1, "CSO", 20, 6, 32.70, 5, 1},
    {"1007", "Fraldinha Bovina Resfriada", 2, 1, "CSO", 15, 10, 36.40, 4, 1},
    {"1008", "Músculo Bovino Congelado", 2, 2, "CSO", 25, 8, 24.90, 5, 1},
    {"1009", "Acém Bovino Congelado", 2, 2, "CSO", 26, 6, 25.60, 5, 1},
    {"1010", "Costela Bovina Congelada", 2, 2, "CSO", 28, 4, 22.30, 6, 1},
    {"1011", "Filé Mignon Bovino Resfriado", 2, 1, "CSO", 16, 8, 72.50, 3, 1},
    {"1012", "Maminha Bovina Resfriada", 2, 1, "CSO", 18, 8, 38.00, 0, 0},
    {"3001", "Fígado Bovino Congelado", 3, 2, "MIU", 20, 4, 9.80, 4, 1},
    {"3002", "Coração Bovino Congelado", 3, 2, "MIU", 20, 8, 11.20, 3, 1},
    {"3003", "Língua Bovina Congelada", 3, 2, "MIU", 18, 10, 19.40, 3, 1},
    {"3004", "Rabada Bovina Congelada", 3, 2, "MIU", 15, 6, 21.70, 3, 1},
    {"3005", "Bucho Bovino Salgado", 3, 4, "MIU", 20, 5, 8.30, 3, 1},
    {"3006", "Rim Bovino Congelado", 3, 2, "MIU", 15, 12, 7.60, 2, 1},
    {"4001", "Pernil Suíno Congelado", 4, 2, "CSO", 24, 4, 14.90, 5, 1},
    {"4002", "Lombo Suíno Resfriado", 4, 1, "CSO", 20, 6, 19.80, 4, 1},
    {"4003", "Costela Suína Congelada", 4, 2, "CSO", 22, 8, 17.60, 4, 1},
    {"4004", "Paleta Suína Congelada", 4, 2, "CSO", 24, 4, 13.40, 4, 1},
    {"4005", "Barriga Suína Resfriada", 4, 1, "CSO", 20, 4, 16.20, 3, 1},
    {"5001", "Sebo Bovino Industrial", 5, 3, "SUB", 25, 1, 4.10, 3, 1},
    {"5002", "Farinha de Carne e Ossos", 5, 3, "SUB", 50, 1, 2.35, 3, 1},
    {"5003", "Couro Bovino Salgado", 5, 4, "SUB", 30, 1, 3.90, 3, 1},
    {"5004", "Osso Bovino", 5, 3, "SUB", 30, 1, 0, 2, 1},
    {"20010", "Sangue Bovino em Pó", 5, 3, "SUB", 25, 1, 0, 2, 1},
    {"6001", "Picanha Exportação Congelada", 6, 2, "CSO", 20, 10, 74.20, 4, 1},
    {"6002", "Contrafilé Exportação Congelado", 6, 2, "CSO", 25, 8, 49.90, 4, 1},
    {"6003", "Filé Mignon Exportação Congelado", 6, 2, "CSO", 18, 8, 79.30, 3, 1},
    {"6004", "Cupim Exportação Congelado", 6, 2, "CSO", 20, 6, 37.10, 2, 1},
    {"6005", "Língua Exportação Congelada", 6, 2, "MIU", 18, 10, 23.40, 2, 1},
    {"60010", "Miolo da Alcatra Exportação", 6, 2, "CSO", 22, 8, 52.60, 3, 1},
};
// Product keys are 501 plus the position in kProducts, so the table yields 501 to 540. A product
// inserted in the middle shifts the keys of all that follow; one added at the end leaves the
// existing keys alone, though it still changes the random draws.
constexpr int kProductCount = static_cast<int>(sizeof(kProducts) / sizeof(kProducts[0]));

// Members are named by product code, not by key. generate() looks each one up and throws on a code
// missing from kProducts. An empty list gives a mix row without items.
struct Mix {
    int id;
    const char* name;
    std::vector<const char*> products;
};
const Mix kMixes[] = {
    {1, "Mix Churrasco", {"1001", "1002", "1007", "1010", "999"}},
    {2, "Mix Exportação", {"6001", "6002", "6003", "6004", "6005", "60010"}},
    {3, "Mix Miúdos", {"3001", "3002", "3003", "3004", "3005", "3006"}},
    {4, "Mix Suínos", {"4001", "4002", "4003", "4004", "4005"}},
    {5, "Mix Promocional (sem itens)", {}},
};

// SIF numbers by company.
const std::vector<int> kSif[] = {{226, 1811}, {3250}, {4507}};

// code is the visible supplier number; the key used by receiving records is 301 plus the position
// in the table.
struct Supplier {
    int code;
    const char* name;
    const char* city;
    const char* uf;
};
const Supplier kSuppliers[] = {
    {1001, "Agropecuária Boa Esperança Ltda", "Andradina", "SP"},
    {1002, "Fazenda Santa Luzia", "Presidente Prudente", "SP"},
    {1003, "João Carlos de Araújo", "Umuarama", "PR"},
    {1004, "Cooperativa Agroindustrial Vale do Ivaí", "Ivaiporã", "PR"},
    {1005, "Frigorífico Irmãos Müller Ltda", "Concórdia", "SC"},
    {1006, "Pecuária Três Marias S.A.", "Campo Grande", "MS"},
    {1007, "Zélia Conceição Gonçalves", "Cascavel", "PR"},
    {1008, "Agropastoril Ouro Verde", "Goiânia", "GO"},
    {1009, "Carnes Nobres do Pantanal Ltda", "Corumbá", "MS"},
    {1010, "Sítio São Benedito", "Birigui", "SP"},
};

// Clients have no table of their own here. Their names only appear inside the descriptions of the
// sales orders.
const char* const kClients[] = {
    "Supermercados Bom Preço",     "Distribuidora Litoral Sul",   "Açougue Central de Londrina",
    "Rede Econômica de Alimentos", "Hong Kong Meat Trading Co.",  "Churrascaria Gaúcha Tradição",
    "Atacadão Paulista de Carnes", "Exportadora Atlântico Norte",
};

// One message per database error code, loaded into NORVA__MENSAGEM_ERRO as it stands.
struct Wording {
    const char* code;
    const char* text;
};
const Wording kWordings[] = {
    {"ORA-00001", "Registro já cadastrado! Não é permitido gravar informações duplicadas."},
    {"ORA-00054", "Registro em uso por outro usuário. Aguarde alguns instantes e tente novamente."},
    {"ORA-00942", "Tabela ou visão não encontrada. Verifique a instalação do sistema."},
    {"ORA-01017", "Usuário ou senha inválidos."},
    {"ORA-01031", "Usuário sem permissão para executar esta operação."},
    {"ORA-01400", "Campo obrigatório não informado! Verifique os campos de preenchimento obrigatório."},
    {"ORA-01476", "Divisão por zero! Verifique os valores informados."},
    {"ORA-01722", "Número inválido! Verifique os valores numéricos informados."},
    {"ORA-01843", "Data inválida! Mês inexistente."},
    {"ORA-01847", "Data inválida! Dia inexistente para o mês informado."},
    {"ORA-01858", "Data inválida! Informe a data no formato dd/mm/aaaa."},
    {"ORA-01861", "Data inválida! Informe a data no formato dd/mm/aaaa."},
    {"ORA-01979", "Senha do papel de acesso inválida. Contate o administrador do sistema."},
    {"ORA-02291", "Registro relacionado não encontrado! Verifique os códigos informados."},
    {"ORA-02292", "Este registro não pode ser excluído, pois possui registros dependentes."},
    {"ORA-12899", "Valor maior que o tamanho permitido para o campo."},
};

// --- logo: a small 24-bit Windows bitmap ------------------------------------

std::vector<uint8_t> makeLogo()
{
    // Each bitmap row must fill a multiple of 4 bytes. With 120 pixels of 3 bytes, (360 + 3) / 4 *
    // 4 is 360, so no padding is needed at this width, but the formula keeps other widths valid.
    const int w = 120, h = 60;
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const uint32_t imageSize = static_cast<uint32_t>(rowBytes * h);
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset of the
    // pixels stored at byte 10. The file comes to 54 + 21600 = 21654 bytes.
    const uint32_t fileSize = 54 + imageSize;
    std::vector<uint8_t> b(fileSize, 0);
    // Header numbers are written byte by byte, lowest first, as the format requires, so the result
    // does not depend on the byte order of the machine.
    auto put16 = [&](size_t o, uint32_t v) {
        b[o] = uint8_t(v);
        b[o + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](size_t o, uint32_t v) {
        put16(o, v & 0xffff);
        put16(o + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    // A positive height means the rows are stored from the bottom up: y = 0 in the loop below is
    // the lowest row of the picture.
    put32(22, static_cast<uint32_t>(h));
    // Header fields not set here, compression among them, stay 0 from the vector's initial fill,
    // which means uncompressed pixels.
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t r = 255, g = 255, bl = 255;
            // The three circle tests share the centre (30, 30) and run from the largest to the
            // smallest, each painting over the one before. A pixel 10 away from the centre turns
            // red at radius 24, then white at 14, and stays white because it lies outside 8.
            // Reversing the order would leave one plain disc.
            const double dx = x - 30.0, dy = y - 30.0;
            if (dx * dx + dy * dy <= 24.0 * 24.0) {
                r = 170;
                g = 20;
                bl = 30;
            } // red seal
            if (dx * dx + dy * dy <= 14.0 * 14.0) {
                r = 255;
                g = 255;
                bl = 255;
            }
            if (dx * dx + dy * dy <= 8.0 * 8.0) {
                r = 170;
                g = 20;
                bl = 30;
            }
            if (x >= 62 && x < 116 && ((y >= 18 && y < 24) || (y >= 36 && y < 42))) {
                r = 20;
                g = 40;
                bl = 110;
            }
            // The row start uses rowBytes rather than w * 3 so that padding would be skipped.
            // Within a pixel the format wants blue, green, red.
            uint8_t* p = &b[54 + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3];
            p[0] = bl;
            p[1] = g;
            p[2] = r;
        }
    }
    return b;
}

// Folds a to z only and ignores the locale. The bytes of accented UTF-8 letters pass through
// unchanged, so names differing only in the case of such a letter remain different.
std::string upperAscii(std::string s)
{
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

// The local calendar date as a whole day number, without a time of day, so that offsets in days
// and fractions can be added to it directly.
double demo::todayLocal()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's buffer instead of a shared static one. tm_year counts from
    // 1900 and tm_mon from 0, hence the two corrections on return.
    localtime_r(&t, &tm);
    return dates::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

namespace {

// Three decimals, which for kilograms means whole grams. Halves are rounded away from zero.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// --- the generator ---------------------------------------------------------

} // namespace

// Fills the sink table by table: logins, master data, costs, receiving records and orders, then
// the boxes that refer to all of these. Rows depend on the seed, the anchor and the options. Boxes
// come last, so a run with more boxes begins with the same boxes as a shorter one with the same
// seed and anchor. The anchor must be a whole day number, since times of day are added to it.
void demo::generate(demo::Sink& sink, const DemoOptions& o, double anchor, DemoSummary& sum)
{
    Random rnd(o.seed);
    // When the sink does not store login hashes, the hash columns of the users are left unset and
    // the role row is not written at all.
    const bool hashes = sink.storesLoginHashes();

    // Credentials and rights.
    {
        // Both user tables are filled side by side, so a sink must cope with several open writers
        // whose rows arrive interleaved.
        Insert u(sink, "NORVA__USUARIO", {"NOME_USUARIO", "SENHA_HASH", "CODIGO_EMPRESA_PADRAO", "ATIVO"});
        Insert ue(sink, "NORVA__USUARIO_EMPRESA", {"NOME_USUARIO", "CODIGO_EMPRESA"});
        const std::string main = upperAscii(o.userName);
        u.t(1, main).i(3, 1).i(4, 1);
        if (hashes) u.t(2, hashPassword(o.password, o.hashIterations));
        u.run();
        // The main user is given every company, the restricted one below only companies 1 and 3,
        // so the two see different parts of the plant.
        for (const auto& c : kCompanies) ue.t(1, main).i(2, c.code).run();
        // The restricted user is optional and needs both a name and a password; if either is
        // empty, no such user is written.
        if (!o.restrictedPassword.empty() && !o.restrictedUserName.empty()) {
            const std::string r = upperAscii(o.restrictedUserName);
            // Compared after folding to upper case, so two names that differ only in ASCII case
            // are refused here instead of colliding as the same stored name.
            if (r == main)
                throw std::runtime_error("demo database: the restricted user must differ from the main user");
            u.t(1, r).i(3, 1).i(4, o.restrictedInactive ? 0 : 1);
            if (hashes) u.t(2, hashPassword(o.restrictedPassword, o.hashIterations));
            u.run();
            ue.t(1, r).i(2, 1).run();
            ue.t(1, r).i(2, 3).run();
        }
        Insert role(sink, "NORVA__PAPEL", {"NOME_PAPEL", "SENHA_HASH"});
        // The server keeps the role's hash in its own form (see the PostgreSQL
        // schema); the file keeps the salted, iterated hash.
        if (hashes) { role.t(1, "NORVA_USER").t(2, hashPassword(o.rolePassword, o.hashIterations)).run(); }
        Insert w(sink, "NORVA__MENSAGEM_ERRO", {"CODIGO_ERRO", "MENSAGEM"});
        for (const auto& x : kWordings) w.t(1, x.code).t(2, x.text).run();
        // Every writer is finished before its block ends, so the tables of one block are complete
        // before the next block starts.
        u.finish();
        ue.finish();
        role.finish();
        w.finish();
    }

    // Companies, warehouses, parameters, chambers, movement kinds.
    {
        Insert e(sink, "NORVA_FIS__EMPRESA",
                 {"CODIGO_EMPRESA", "RAZAO_SOCIAL", "NOME_FANTASIA", "CNPJ", "CIDADE", "UF", "LOGOTIPO"});
        for (const auto& c : kCompanies) {
            e.i(1, c.code).t(2, c.name).t(3, c.fantasia).t(4, c.cnpj).t(5, c.city).t(6, c.uf);
            // One company has a logo and the others an explicit NULL, so both cases occur in the
            // data.
            if (c.code == 1)
                e.b(7, makeLogo());
            else
                e.n(7);
            e.run();
        }
        Insert a(sink, "NORVA_MAT__ALMOXARIFADO", {"CODIGO_ALMOXARIFADO", "CODIGO_EMPRESA", "NOME", "ATIVO"});
        for (const auto& w : kWarehouses) a.i(1, w.code).i(2, w.company).t(3, w.name).i(4, w.active).run();
        Insert p(sink, "NORVA_VEN__PARAMETROS", {"CODIGO_EMPRESA", "ALMOXARIFADO_PADRAO"});
        for (const auto& d : kDefaultWarehouse) p.i(1, d[0]).i(2, d[1]).run();
        Insert c(sink, "NORVA_MAT__CAMARA",
                 {"ID_CAMARA", "CODIGO_CAMARA", "DESCRICAO", "NUMERO_CAMARA", "CODIGO_ALMOXARIFADO",
                  "NAO_DISPONIVEL_VENDA"});
        for (const auto& x : kChambers)
            c.i(1, x.id).i(2, x.code).t(3, x.name).i(4, x.number).i(5, x.warehouse).i(6, x.notForSale).run();
        Insert k(sink, "NORVA_MAT__ESPECIE", {"CODIGO_ESPECIE", "DESCRICAO"});
        for (const auto& x : kKinds) k.t(1, x.code).t(2, x.name).run();
        e.finish();
        a.finish();
        p.finish();
        c.finish();
        k.finish();
    }

    // Lines, conservation types, products, mixes, costs.
    {
        Insert l(sink, "NORVA_VEN__LINHA", {"SEQUENCIAL_LINHA", "CODIGO_LINHA", "DESCRICAO"});
        for (const auto& x : kLines) l.i(1, x.seq).t(2, x.code).t(3, x.name).run();
        Insert t(sink, "NORVA_VEN__TIPO_CONSERVACAO", {"ID_TIPO_CONSERVACAO", "DESCRICAO"});
        // Keys run from 1, matching the conservation numbers in kProducts. The bound of 4 must
        // follow the length of kConservation.
        for (int i = 0; i < 4; ++i) t.i(1, i + 1).t(2, kConservation[i]).run();
        Insert p(sink, "NORVA_VEN__PRODUTO",
                 {"SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO", "SEQUENCIAL_LINHA", "ID_TIPO_CONSERVACAO",
                  "TIPO_CLASSIFICACAO", "UNIDADE", "PESO_PADRAO", "ATIVO"});
        // The key 501 + i is computed again in several places below. They agree only because they
        // all count positions in kProducts.
        for (int i = 0; i < kProductCount; ++i) {
            const auto& x = kProducts[i];
            p.i(1, 501 + i)
                .t(2, x.code)
                .t(3, x.name)
                .i(4, x.line)
                .i(5, x.conservation)
                .t(6, x.cls)
                .t(7, "KG")
                .d(8, x.kg)
                .i(9, x.active)
                .run();
        }
        Insert m(sink, "NORVA_VEN__PRODUTO_MIX", {"ID_PRODUTO_MIX", "DESCRICAO"});
        Insert mi(sink, "NORVA_VEN__PRODUTO_MIX_ITEM", {"ID_PRODUTO_MIX", "SEQUENCIAL_PRODUTO"});
        // Turns a product code into the key given in the loop above. An unknown code throws, so a
        // typing error in kMixes stops the generation rather than leaving a reference to nothing.
        auto productSeq = [](const char* code) -> int64_t {
            for (int i = 0; i < kProductCount; ++i)
                if (std::strcmp(kProducts[i].code, code) == 0) return 501 + i;
            throw std::runtime_error(std::string("demo database: unknown product ") + code);
        };
        for (const auto& x : kMixes) {
            m.i(1, x.id).t(2, x.name).run();
            for (const char* code : x.products) mi.i(1, x.id).i(2, productSeq(code)).run();
        }
        // Monthly costs over the five years up to the anchor month, drifting
        // back in time from the anchor price.
        int ay, am, ad;
        // Only year and month of the anchor are used below; every cost row is dated the first of
        // its month.
        dates::decode(anchor, ay, am, ad);
        Insert c(sink, "NORVA_CST__CUSTO_PRODUTO_ACABADO", {"SEQUENCIAL_PRODUTO", "MES_REFERENCIA", "VALOR_KG"});
        for (int i = 0; i < kProductCount; ++i) {
            // Products without a price get no cost row at all, not a row with zero, so anything
            // reading the costs has to expect them to be absent.
            if (kProducts[i].price <= 0) continue;
            double price = kProducts[i].price;
            int y = ay, mo = am;
            // 61 rows are the anchor month and the 60 before it: an anchor in March 2024 gives
            // March 2024 back to March 2019, both included.
            for (int k = 0; k < 61; ++k) {
                const double month = dates::makeDate(y, mo, 1), value = std::round(price * 10000.0) / 10000.0;
                c.i(1, 501 + i).dt(2, month).d(3, value).run();
                // The factor lies between 0.975 and 1.005, one percent down on average, so a month
                // may also be slightly dearer than the one after it. The drift continues from the
                // unrounded price; rounding to four decimals affects the stored value only, so
                // rounding errors do not add up.
                price *= 1.0 - (rnd.real() * 0.03 - 0.005); // older months cost a little less
                // Steps one month back. From January, mo reaches 0 and becomes December of the
                // year before.
                if (--mo == 0) {
                    mo = 12;
                    --y;
                }
            }
        }
        l.finish();
        t.finish();
        p.finish();
        m.finish();
        mi.finish();
        c.finish();
    }

    // Suppliers, receiving records, sales orders.
    const int supplierCount = static_cast<int>(sizeof(kSuppliers) / sizeof(kSuppliers[0]));
    // Remembers a received item for the boxes. product is a position in kProducts, not the stored
    // key, so 501 has to be added before it is written.
    struct ItemRef {
        int64_t id;
        int company;
        int product;
    };
    // itemsByCompany later keeps pointers to these elements. Nothing may be added to the vector
    // after that, since growth would move the elements and leave the pointers dangling.
    std::vector<ItemRef> items;
    // Indexed directly by company code; slot 0 stays empty.
    std::vector<std::vector<int64_t>> ordersByCompany(4);
    {
        Insert e(sink, "NORVA_VEN__ENTIDADE", {"ID_ENTIDADE", "CODIGO_ENTIDADE", "NOME", "CNPJ_CPF", "CIDADE", "UF"});
        for (int i = 0; i < supplierCount; ++i) {
            const auto& s = kSuppliers[i];
            char doc[64];
            // Built from the position alone, so it is distinct for each supplier and takes no
            // random draw: the first is 40.100.200/0001-10, the tenth 49.163.317/0001-19.
            std::snprintf(doc, sizeof doc, "%02d.%03d.%03d/0001-%02d", 40 + i, 100 + i * 7, 200 + i * 13, 10 + i);
            e.i(1, 301 + i).i(2, s.code).t(3, s.name).t(4, doc).t(5, s.city).t(6, s.uf).run();
        }
        Insert r(sink, "NORVA_VEN__RECEPCAO_PRODUTO",
                 {"ID_RECEPCAO_PRODUTO", "ID_ENTIDADE", "CODIGO_EMPRESA", "DATA_RECEPCAO", "NUMERO_NOTA_FISCAL"});
        Insert it(sink, "NORVA_VEN__ITEM_RECEPCAO_PRODUTO",
                  {"ID_ITEM_RECEPCAO_PRODUTO", "ID_RECEPCAO_PRODUTO", "SEQUENCIAL_PRODUTO", "QUANTIDADE", "PESO"});
        // Item keys are counted across all receiving records, not restarted for each one.
        int64_t itemId = 9001;
        for (int i = 0; i < 120; ++i) {
            // Of every ten records six go to company 1, three to company 2 and one to company 3.
            // The 120 records split into 72, 36 and 12, so each company has received items
            // whatever the seed.
            const int company = i % 10 < 6 ? 1 : (i % 10 < 9 ? 2 : 3);
            const int64_t recId = 7001 + i;
            r.i(1, recId)
                .i(2, 301 + rnd.below(supplierCount))
                .i(3, company)
                .dt(4, anchor - static_cast<double>(rnd.below(1400)))
                .t(5, std::to_string(100000 + i * 37))
                .run();
            // One to four items per record, so no receiving record is empty.
            const int n = 1 + static_cast<int>(rnd.below(4));
            for (int k = 0; k < n; ++k) {
                // Bought-in cuts and offal (lines 2 to 4).
                int prod;
                do {
                    prod = static_cast<int>(rnd.below(kProductCount));
                } while (kProducts[prod].line < 2 || kProducts[prod].line > 4 || !kProducts[prod].active);
                it.i(1, itemId)
                    .i(2, recId)
                    .i(3, 501 + prod)
                    .d(4, 10 + static_cast<double>(rnd.below(90)))
                    .d(5, round3(200 + rnd.real() * 1800))
                    .run();
                items.push_back({itemId, company, prod});
                ++itemId;
            }
        }
        Insert ov(sink, "NORVA_VEN__ORDEM_VENDA",
                  {"ID_ORDEM_VENDA", "DESCRICAO", "NUMERO_REFERENCIA_CLIENTE", "CODIGO_EMPRESA", "DATA_EMISSAO"});
        const int clientCount = static_cast<int>(sizeof(kClients) / sizeof(kClients[0]));
        for (int i = 0; i < 40; ++i) {
            // Five of every eight orders go to company 1, two to company 2 and one to company 3,
            // which makes 25, 10 and 5 of the 40.
            const int company = i % 8 < 5 ? 1 : (i % 8 < 7 ? 2 : 3);
            const int64_t id = 5001 + i;
            std::string desc =
                std::string("Contrato ") + std::to_string(2000 + i) + " - " + kClients[rnd.below(clientCount)];
            // Every fifth order gets a much longer description, so the data also contains texts
            // that may not fit a narrow column.
            if (i % 5 == 0) desc += " - entrega programada em lotes semanais, cortes embalados a vácuo e etiquetados";
            ov.i(1, id).t(2, desc);
            // Orders 3, 10, 17, 24, 31 and 38, counted from 0, have no client reference and show
            // the NULL case.
            if (i % 7 == 3)
                ov.n(3);
            else
                ov.t(3, "REF-" + std::to_string(88000 + i * 11));
            ov.i(4, company).dt(5, anchor - static_cast<double>(rnd.below(900))).run();
            ordersByCompany[company].push_back(id);
        }
        e.finish();
        r.finish();
        it.finish();
        ov.finish();
    }

    // Boxes.
    int totalWarehouseWeight = 0;
    for (const auto& w : kWarehouses) totalWarehouseWeight += w.weight;
    int totalProductWeight = 0;
    for (const auto& p : kProducts) totalProductWeight += p.weight;
    // Indexed directly by warehouse code, so most slots stay empty. The highest code in use is 20.
    std::vector<std::vector<int>> chambersByWarehouse(32);
    for (const auto& c : kChambers) chambersByWarehouse[static_cast<size_t>(c.warehouse)].push_back(c.id);
    std::vector<std::vector<const ItemRef*>> itemsByCompany(4);
    for (const auto& it : items) itemsByCompany[static_cast<size_t>(it.company)].push_back(&it);

    // The column numbers used in the loop below count along this list, so inserting a column means
    // renumbering the calls after it.
    Insert box(sink, "NORVA_PCP__LOTE_ENTRADA",
               {"NUMERO_CAIXA", "SEQUENCIAL_PRODUTO", "PESO", "QUANTIDADE", "CODIGO_ALMOXARIFADO", "ID_CAMARA",
                "ID_ITEM_RECEPCAO_PRODUTO", "ID_ORDEM_VENDA", "CODIGO_SIF", "ESPECIE_MOVIMENTO", "DATA_PRODUCAO",
                "DATA_MOVIMENTACAO_SAIDA", "EXPEDIDO", "CANCELADO", "BLOQUEADO", "TIPO"});
    // The first entry is chosen by its own 80 percent chance; the remaining four share what is
    // left through kinds[1 + rnd.below(4)], about 5 percent each of the boxes that were not
    // received.
    const char* kinds[] = {"PRD", "TRF", "DEV", "REP", "AJE"};
    // A box is made in three stages: random draws, then fixed overrides for the lowest indexes,
    // then writing. The draws are made for the overridden boxes too, and the overrides take none
    // themselves.
    for (int64_t i = 0; i < o.boxes; ++i) {
        // Warehouse.
        int pick = static_cast<int>(rnd.below(totalWarehouseWeight));
        const Warehouse* wh = &kWarehouses[0];
        // Walks the table, taking off each weight until the draw falls inside one. A pick of 35
        // passes warehouse 1 (35 - 30 = 5) and lands in warehouse 2, since 5 is below 12. The pick
        // is smaller than the total, so the loop always finds a warehouse.
        for (const auto& w : kWarehouses) {
            if (pick < w.weight) {
                wh = &w;
                break;
            }
            pick -= w.weight;
        }
        // Kept apart from wh because the switch below may move the box to another warehouse. The
        // order is drawn for this company and is checked against the final warehouse before it is
        // written.
        const int company = wh->company;
        // Receiving record or own production.
        const ItemRef* item = nullptr;
        // The chance is tested first, so this draw is taken whether or not the company has
        // received items.
        if (rnd.chance(0.12) && !itemsByCompany[static_cast<size_t>(company)].empty()) {
            const auto& v = itemsByCompany[static_cast<size_t>(company)];
            item = v[static_cast<size_t>(rnd.below(static_cast<int64_t>(v.size())))];
        }
        int prod;
        // A received box takes the product of its receiving item; otherwise the product is drawn
        // by weight in the same way as the warehouse.
        if (item) {
            prod = item->product;
        } else {
            int pp = static_cast<int>(rnd.below(totalProductWeight));
            prod = 0;
            for (int k = 0; k < kProductCount; ++k) {
                if (pp < kProducts[k].weight) {
                    prod = k;
                    break;
                }
                pp -= kProducts[k].weight;
            }
        }
        const Product& p = kProducts[prod];
        std::string kind = item ? "REC" : (rnd.chance(0.8) ? "PRD" : kinds[1 + rnd.below(4)]);
        // Chamber, order, SIF.
        int chamber = 0;
        // Empty for a warehouse without chambers, in which case no draw is taken and chamber stays
        // 0, the mark for NULL. Otherwise one box in five is left without a chamber.
        const auto& chs = chambersByWarehouse[static_cast<size_t>(wh->code)];
        if (!chs.empty() && rnd.chance(0.8))
            chamber = chs[static_cast<size_t>(rnd.below(static_cast<int64_t>(chs.size())))];
        // 0 stands for no order; real order keys start at 5001.
        int64_t order = 0;
        const auto& ords = ordersByCompany[static_cast<size_t>(company)];
        if (!ords.empty() && rnd.chance(0.25))
            order = ords[static_cast<size_t>(rnd.below(static_cast<int64_t>(ords.size())))];
        // Codes start at 1 and the list at 0. Two boxes in a hundred get 0 instead of a number,
        // which is written as NULL.
        const auto& sifs = kSif[company - 1];
        int sif = rnd.chance(0.02) ? 0 : sifs[static_cast<size_t>(rnd.below(static_cast<int64_t>(sifs.size())))];
        // Production date: up to four years back, more of it recent.
        int64_t daysBack = static_cast<int64_t>(std::floor(1460.0 * std::pow(rnd.real(), 1.5)));
        // daysBack lies between 0 and 1459. A draw of 0.5 gives floor(1460 * 0.3536) = 516, so
        // half of the boxes are at most 516 days old instead of 730. The time of day lies between
        // 05:00:00 and 21:59:59, as a fraction of a day.
        double timeOfDay = (5 * 3600 + rnd.below(17 * 3600)) / 86400.0;
        // Weight and pieces.
        double peso = round3(p.kg * (0.85 + 0.3 * rnd.real()));
        bool pesoNull = false;
        // A single draw decides between the exceptions: 1 percent of the boxes weigh zero and
        // another 0.2 percent have no weight. The rest keep 85 to 115 percent of the standard
        // weight, 17 to 23 kg for a 20 kg product.
        const double wr = rnd.real();
        if (wr < 0.01)
            peso = 0;
        else if (wr < 0.012)
            pesoNull = true;
        // One piece fewer, the usual count or one more. The lower bound of 1 matters for products
        // with a single piece per box, where the draw could otherwise give 0.
        int64_t pieces = std::max<int64_t>(1, p.pieces + rnd.below(3) - 1);
        // Status.
        int expedido = 0, cancelado = 0, bloqueado = rnd.chance(0.03) ? 1 : 0;
        bool exitKnown = true;
        // One draw splits the boxes into 22 percent shipped, 5 percent cancelled and the rest in
        // stock, so a box is never both. The overrides below keep to this by clearing one flag
        // when they set the other.
        const double sr = rnd.real();
        if (sr < 0.22)
            expedido = 1;
        else if (sr < 0.27)
            cancelado = 1;
        // About one in a hundred shipped or cancelled boxes has no exit date, limited to boxes
        // older than 100 days or in warehouse 2. Boxes in stock skip the draw.
        if ((expedido || cancelado) && rnd.chance(0.01) && (daysBack > 100 || wh->code == 2)) exitKnown = false;
        const char* tipo = rnd.chance(0.02) ? "S" : "E";
        // Days from production to exit: 0.05 to 10.05 for a cancelled box, 0.1 to 90.1 otherwise.
        // It is drawn for boxes in stock as well, although they do not use it.
        const double gap = cancelado ? 0.05 + rnd.real() * 10 : 0.1 + rnd.real() * 90;

        // The first boxes cover every case, whatever the size and seed.
        switch (i) {
        case 0: chamber = 0; break;
        // Chamber 3 belongs to warehouse 1, so both are set together; changing the chamber alone
        // could place the box in a chamber of another warehouse.
        case 1:
            wh = &kWarehouses[0];
            chamber = 3;
            break; // chamber not for sale
        case 2:
            peso = 0;
            pesoNull = false;
            break;
        case 3: bloqueado = 1; break;
        // An override sets every field its case depends on, here both flags and exitKnown, because
        // the draws above may have left any of them either way.
        case 4:
            cancelado = 1;
            expedido = 0;
            exitKnown = true;
            break;
        case 5:
            expedido = 1;
            cancelado = 0;
            exitKnown = true;
            break;
        // Produced on the anchor day and still in stock.
        case 6:
            daysBack = 0;
            expedido = 0;
            cancelado = 0;
            break;
        case 7:
            wh = &kWarehouses[2];
            chamber = 0;
            break; // inactive warehouse
        case 8: tipo = "S"; break;
        // Shipped long ago with no exit date. The next case is the recent counterpart, in
        // warehouse 2 and only 10 days old, and case 11 the cancelled one.
        case 9:
            expedido = 1;
            cancelado = 0;
            exitKnown = false;
            daysBack = 400;
            break;
        case 10:
            wh = &kWarehouses[1];
            chamber = 4;
            expedido = 1;
            cancelado = 0;
            exitKnown = false;
            daysBack = 10;
            break;
        case 11:
            cancelado = 1;
            expedido = 0;
            exitKnown = false;
            daysBack = 700;
            break;
        // The missing weight takes precedence over peso, whatever was drawn for it.
        case 12: pesoNull = true; break;
        case 13: order = 0; break;
        default: break;
        }
        // These two boxes were moved to a warehouse of company 1, while their order was drawn for
        // the company of the original warehouse, so they carry no order.
        if (i == 1 || i == 10) order = 0;
        // For boxes of the anchor day the drawn time is replaced by one between 00:30:00 and
        // 05:29:59, which makes it less likely that a box lies later than the moment the data is
        // made.
        if (daysBack == 0) timeOfDay = (30 * 60 + rnd.below(5 * 3600)) / 86400.0; // early today
        const double producao = anchor - static_cast<double>(daysBack) + timeOfDay;
        // 0 means no exit date and is written as NULL, both for boxes in stock and for those whose
        // exit is unknown.
        double saida = 0;
        if ((expedido || cancelado) && exitKnown) {
            // An exit that would fall after the anchor day is moved to halfway between production
            // and the end of that day. Produced at anchor - 9.5 with a gap of 30, the box would
            // leave at anchor + 20.5; it leaves 10.49 / 2 = 5.245 days after production instead.
            // The exit thus stays later than production and before anchor + 0.99.
            saida = producao + gap;
            if (saida >= anchor + 0.99) saida = producao + (anchor + 0.99 - producao) / 2;
        }

        box.i(1, 1000001 + i).i(2, 501 + prod);
        if (pesoNull)
            box.n(3);
        else
            box.d(3, peso);
        box.i(4, pieces).i(5, wh->code);
        if (chamber)
            box.i(6, chamber);
        else
            box.n(6);
        // The first 14 boxes drop their receiving item, because their fixed case may have changed
        // the warehouse. Their kind changes from REC to PRD further down for the same reason, so
        // that REC always goes with an item.
        if (item && i >= 14)
            box.i(7, item->id);
        else
            box.n(7);
        // Compares the company drawn at the start with that of the final warehouse, so a box never
        // carries an order of another company.
        if (order && company == wh->company)
            box.i(8, order);
        else
            box.n(8);
        if (sif)
            box.i(9, sif);
        else
            box.n(9);
        box.t(10, (item && i >= 14) ? std::string("REC") : (kind == "REC" ? std::string("PRD") : kind));
        box.dt(11, producao);
        if (saida > 0)
            box.dt(12, saida);
        else
            box.n(12);
        box.i(13, expedido).i(14, cancelado).i(15, bloqueado).t(16, tipo);
        // Box 1000010 (index 9) carries a receiving record whatever the draw.
        if (i == 9 && !items.empty()) box.i(7, items[0].id).i(2, 501 + items[0].product).t(10, "REC");
        // The row is sent only here, after the special box above has replaced its product, item
        // and kind; the three must change together to agree with the receiving record.
        box.run();
    }
    box.finish();
    // The summary repeats the requested number of boxes and the sizes of the fixed tables; the
    // rows are not counted again.
    sum.boxes = o.boxes;
    sum.companies = static_cast<int>(sizeof(kCompanies) / sizeof(kCompanies[0]));
    sum.warehouses = static_cast<int>(sizeof(kWarehouses) / sizeof(kWarehouses[0]));
    sum.products = kProductCount;
    sum.anchorDate = anchor;
}

namespace {

// --- the SQLite file ---------------------------------------------------------

class SqliteTable : public demo::TableWriter {
public:
    // Prepares one INSERT that serves all rows of the table. Columns A and B of table T give
    // INSERT INTO T (A, B) VALUES (?1, ?2). Names are put into the text unquoted, so they must be
    // plain identifiers. A failure is rethrown as the runtime_error used throughout this code.
    SqliteTable(sqlite3* db, const std::string& table, const std::vector<std::string>& columns) : db_(db)
    {
        std::string sql = "INSERT INTO " + table + " (";
        std::string values;
        for (size_t k = 0; k < columns.size(); ++k) {
            sql += (k ? ", " : "") + columns[k];
            values += (k ? ", ?" : "?") + std::to_string(k + 1);
        }
        sql += ") VALUES (" + values + ")";
        try {
            s_ = db::sqlite::Statement(db, sql.c_str());
        } catch (const db::Error& e) {
            throw std::runtime_error(std::string("demo database: ") + e.what());
        }
    }
    // Binds every cell by position, runs the INSERT and resets it for the next row. The cells must
    // match the column list in number and order, as Insert ensures.
    void row(const std::vector<demo::Cell>& cells) override
    {
        sqlite3_stmt* q = s_.get();
        for (size_t k = 0; k < cells.size(); ++k) {
            const int idx = static_cast<int>(k + 1);
            const demo::Cell& c = cells[k];
            switch (c.kind) {
            case demo::Cell::Null: sqlite3_bind_null(q, idx); break;
            case demo::Cell::Int: sqlite3_bind_int64(q, idx, c.i); break;
            case demo::Cell::Real:
            // Dates are stored as plain REAL day numbers, so in the file they cannot be told apart
            // from other fractions except by their column.
            case demo::Cell::Date: sqlite3_bind_double(q, idx, c.d); break;
            case demo::Cell::Text:
                // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not
                // depend on the caller's cells, which are reused for the next row.
                sqlite3_bind_text(q, idx, c.s.c_str(), static_cast<int>(c.s.size()), SQLITE_TRANSIENT);
                break;
            case demo::Cell::Blob:
                sqlite3_bind_blob(q, idx, c.b.data(), static_cast<int>(c.b.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        if (sqlite3_step(q) != SQLITE_DONE)
            throw std::runtime_error(std::string("demo database: ") + sqlite3_errmsg(db_));
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next row could not be bound without this.
        s_.rewind();
    }
    void finish() override { }

private:
    // Borrowed, and used for error messages. The connection must outlive the table, and the
    // statement must be gone before the connection can be closed.
    sqlite3* db_;
    db::sqlite::Statement s_;
};

// Hands out one prepared INSERT per table on a connection owned by the caller. It opens no
// transaction; createDemoDatabase() puts one around the whole generation.
class SqliteSink : public demo::Sink {
public:
    explicit SqliteSink(sqlite3* db) : db_(db) { }
    std::unique_ptr<demo::TableWriter> table(const std::string& table, const std::vector<std::string>& columns) override
    {
        return std::make_unique<SqliteTable>(db_, table, columns);
    }
    bool storesLoginHashes() const override { return true; }

private:
    sqlite3* db_;
};

} // namespace

// Checks the options, builds the database under a temporary name and moves it into place as the
// last step. A server address goes to the PostgreSQL variant instead, after the option checks,
// which therefore hold for both, and before the file checks, which make no sense for an address.
DemoSummary createDemoDatabase(const std::string& path, const DemoOptions& options)
{
    if (path.empty()) throw std::runtime_error("demo database: no path given");
    if (options.userName.empty() || options.password.empty() || options.rolePassword.empty())
        throw std::runtime_error(
            "demo database: user name, password and role password are required (settings USER NAME, PASSWORD, ROLE PASSWORD)");
    if (options.boxes < 0) throw std::runtime_error("demo database: negative number of boxes");
    if (db::pg::isServerUri(path)) return pg::createDemoDatabase(path, options);
    // Passing an error code keeps the filesystem calls from throwing. In the catch blocks this
    // lets the original error through even when there is nothing to remove.
    std::error_code ec;
    if (fs::exists(path, ec) && !options.force)
        throw std::runtime_error("demo database: " + path + " already exists (use force to overwrite)");

    // Any time of day is cut off, 45292.75 becoming 45292, and zero or a negative value means
    // today. A fixed anchor is needed to get the same data on another day.
    const double anchor = options.anchorDate > 0 ? std::floor(options.anchorDate) : demo::todayLocal();
    // Built aside, owner-only from the start (the file holds password
    // hashes; SQLite's journal takes the same rights), and put in place
    // only when complete.
    std::optional<text::AtomicFile> file;
    try {
        file.emplace(path, text::Permissions::Private);
    } catch (const text::FileError& e) {
        throw std::runtime_error("demo database: cannot create " + path + ": " + e.reason());
    }
    // Kept as a separate copy because the clean-up below still needs the name after the temporary
    // file has been committed or discarded.
    const std::string tmp = file->tempPath();
    sqlite3* db = nullptr;
    DemoSummary sum;
    try {
        // SQLite usually returns a handle even when opening fails; it carries the error message
        // and still has to be closed, which the last catch block does. It is null only when memory
        // runs out.
        if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("demo database: cannot create " + path + ": " +
                                     (db ? sqlite3_errmsg(db) : "out of memory"));
        // Without a journal there is no usable rollback, which is acceptable because a failed
        // build is discarded whole. These settings must come before BEGIN, as the journal mode and
        // foreign key checks cannot be changed inside a transaction. With the checks off, rows may
        // arrive in any order. The negative cache size counts KiB, so this is 64 MiB.
        exec(
            db,
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA foreign_keys = OFF; PRAGMA cache_size = -65536;");
        exec(db, "BEGIN");
        exec(db, schema::kTables.c_str());
        SqliteSink sink(db);
        demo::generate(sink, options, anchor, sum);
        // Building the indexes after the rows costs one pass per index instead of an update for
        // every inserted row.
        exec(db, schema::kIndexes);
        exec(db, "COMMIT");
        // Collects the statistics the query planner uses, so it has to follow both the rows and
        // the indexes.
        exec(db, "ANALYZE");
        // Write-ahead log: a report reading the file never holds back a
        // writer's commit, and reads the moment it started at.
        exec(db, "PRAGMA journal_mode = WAL");
        // Makes up for the checks switched off during loading. The first column of a result row is
        // the table holding the broken reference; one such row is enough to give up the build. The
        // inner block ends the statement, since sqlite3_close() refuses while one is open.
        std::string fkErrors;
        {
            db::sqlite::Statement q(db, "PRAGMA foreign_key_check");
            if (q.step()) fkErrors = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0));
        }
        if (!fkErrors.empty()) throw std::runtime_error("demo database: inconsistent references in " + fkErrors);
        // Closing the last connection writes the log back into the main file and removes it. It
        // must therefore happen before commit(), which moves the database file alone.
        if (sqlite3_close(db) != SQLITE_OK) {
            db = nullptr;
            throw std::runtime_error("demo database: cannot close " + path);
        }
        db = nullptr;
        file->commit();
    } catch (const text::FileError& e) {
        fs::remove(tmp + "-journal", ec);
        throw std::runtime_error("demo database: cannot write " + path + ": " + e.reason());
    } catch (...) {
        // The handle is still set only if the failure came before the close above. It is closed
        // first so that the temporary file is no longer in use when it is discarded.
        if (db) sqlite3_close(db);
        file->discard();
        fs::remove(tmp + "-journal", ec);
        throw;
    }
    return sum;
}

// --- demo settings -------------------------------------------------------

namespace {

// Uses the cryptographic generator and not Random, so the passwords cannot be derived from the
// demo seed. The alphabet must have between 1 and 256 characters.
std::string randomText(size_t n, const std::string& alphabet)
{
    std::string s;
    while (s.size() < n) {
        for (uint8_t b : crypto::randomBytes(n * 2)) {
            // Reject the top bytes that would bias the choice.
            const size_t limit = 256 - 256 % alphabet.size();
            // With 36 characters the limit is 256 - 4 = 252: bytes 252 to 255 are dropped, and
            // each character then stands for exactly seven byte values. Byte 40 gives 40 % 36 = 4,
            // the fifth character. A round supplies twice the bytes needed, hence the length test;
            // if too many are rejected, the outer loop fetches more.
            if (b < limit && s.size() < n) s += alphabet[b % alphabet.size()];
        }
    }
    return s;
}

} // namespace

// Creates settings with fresh random passwords on every call. With force an existing file is
// replaced, and the passwords it held are lost with it.
void writeDemoSettings(const std::string& path, const std::string& serverName, bool force)
{
    if (path.empty()) throw std::runtime_error("settings: no path given");
    std::error_code ec;
    if (fs::exists(path, ec) && !force) throw std::runtime_error("settings: " + path + " already exists");
    const std::string upperDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    db::Settings st;
    st.serverName = serverName;
    // Already in upper case, the form in which generate() stores user names.
    st.userName = "NORVA_APP";
    // 24 characters out of 62. Mixed case is possible here because this password, unlike the role
    // password, is not used as an unquoted identifier.
    st.password = randomText(24, upperDigits + "abcdefghijklmnopqrstuvwxyz");
    // A role password is an identifier in SET ROLE ... IDENTIFIED BY: it must
    // begin with a letter to be accepted unquoted.
    st.rolePassword = randomText(1, upperDigits.substr(0, 26)) + randomText(28, upperDigits);
    // Company 1 exists in kCompanies and is also the default company generate() gives to the main
    // user.
    st.defaultCompany = "1";
    try {
        db::writeSettings(path, st);
    } catch (const std::exception& e) {
        // The reason names the file and the system's error, never a value.
        throw std::runtime_error(std::string("settings: ") + e.what());
    }
}

} // namespace erp
