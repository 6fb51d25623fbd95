// The ERP database on the server while the plant writes: boxes are labelled,
// moved and re-labelled and costs are posted by other sessions while
// statements read.  What a statement reads as a box's value (the routine
// over a row of the position views, which the driver writes as the view's
// own value) is the routine's value at the statement's moment, whatever the
// order of the writers' commits, and no write that skips row triggers
// (TRUNCATE, triggers off for a replication apply) leaves a box wrong.  A
// running report holds nothing a writer waits for.
#include "fixture.h"

#include "db/db.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

using namespace pgtest;

namespace {

// The value per kg of box L by its plain definition: the cost of its
// product for the most recent reference month at or before its production
// date, 0 without one (Oracle dialect, as statements are written).
const char* const kDefinition =
    "NVL((SELECT C.VALOR_KG FROM NORVA_CST.CUSTO_PRODUTO_ACABADO C WHERE C.SEQUENCIAL_PRODUTO = "
    "L.SEQUENCIAL_PRODUTO AND C.MES_REFERENCIA = (SELECT MAX(C2.MES_REFERENCIA) FROM "
    "NORVA_CST.CUSTO_PRODUTO_ACABADO C2 WHERE C2.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND "
    "C2.MES_REFERENCIA <= L.DATA_PRODUCAO)), 0)";

const char* const kViewValue = "NORVA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA)";

// A session of the ERP user through the database layer, as the module reads.
class Reader {
public:
    Reader(const Database& d, const std::string& name) : db_(name), name_(name)
    {
        db::ParamList p;
        p.setValue("SERVER NAME", d.uri().substr(0, d.uri().find("&user=")));
        p.setValue("USER NAME", d.user());
        p.setValue("PASSWORD", d.password());
        db_.setParams(p);
    }
    double number(const std::string& sql)
    {
        db::Query q(name_);
        q.setSqlText(sql);
        q.open();
        return q.field(0).asFloat();
    }
    // Boxes whose value as a statement over the position view reads it
    // differs from the plain definition, in one statement (one moment).
    long mismatches()
    {
        return static_cast<long>(number(std::string("SELECT COUNT(*) FROM NORVA.V_POSICAO_ETIQUETA V, "
                                                    "NORVA_PCP.LOTE_ENTRADA L WHERE L.NUMERO_CAIXA = V.NUMERO_CAIXA "
                                                    "AND ") +
                                        kViewValue + " <> " + kDefinition));
    }
    double valueOf(int64_t box)
    {
        return number(std::string("SELECT ") + kViewValue +
                      " FROM NORVA.V_POSICAO_ETIQUETA V WHERE V.NUMERO_CAIXA = " + std::to_string(box));
    }

private:
    db::Database db_;
    std::string name_;
};

class ErpPgWorkingPlant : public ::testing::Test {
protected:
    void SetUp() override
    {
        PG_REQUIRED();
        erp::installServer();
        plant_ = std::make_unique<Database>(600, 31);
        plant_->options().rolePassword = rolePassword(); // one the tools' settings take
        plant_->create();
    }
    Database& plant() { return *plant_; }
    static const std::string& rolePassword()
    {
        static const std::string p = "Papel_" + randomText(20, "abcdefghijklmnopqrstuvwxyz0123456789");
        return p;
    }
    std::unique_ptr<Database> plant_;
};

const char* const kCost = "\"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\"";
const char* const kBox = "\"NORVA_PCP\".\"LOTE_ENTRADA\"";

// A product that has costs, and the first day of the month after its last one.
struct Product {
    std::string seq;
    std::string nextMonth;
};
Product costedProduct(Conn& admin, int which)
{
    const auto r = admin.rows(std::string("SELECT \"SEQUENCIAL_PRODUTO\", to_char(MAX(\"MES_REFERENCIA\") + interval "
                                          "'1 month', 'YYYY-MM-DD') FROM ") +
                              kCost + " GROUP BY 1 ORDER BY 1 OFFSET " + std::to_string(which) + " LIMIT 1");
    return {*r.at(0)[0], *r.at(0)[1]};
}

} // namespace

// A cost posted for a month while another session writes a box of that
// month: neither sees the other's uncommitted row, and after both commits
// (in either order) the box is worth the posted cost.
TEST_F(ErpPgWorkingPlant, CostPostedWhileABoxOfItsMonthIsWritten)
{
    auto costs = plant().admin(), boxes = plant().admin();
    Reader reader(plant(), "PlantaCusto");
    for (const bool costFirst : {true, false}) {
        SCOPED_TRACE(costFirst ? "the cost commits first" : "the box commits first");
        const Product p = costedProduct(*costs, costFirst ? 0 : 1);
        const std::string box = costFirst ? "9100001" : "9100002";
        ASSERT_EQ(costs->exec("BEGIN"), "");
        ASSERT_EQ(costs->exec(std::string("INSERT INTO ") + kCost + " VALUES (" + p.seq + ", TIMESTAMP '" +
                              p.nextMonth + "', 999.25)"),
                  "");
        ASSERT_EQ(boxes->exec("BEGIN"), "");
        ASSERT_EQ(boxes->exec(std::string("INSERT INTO ") + kBox +
                              " (\"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", \"PESO\", \"QUANTIDADE\", "
                              "\"CODIGO_ALMOXARIFADO\", \"DATA_PRODUCAO\") VALUES (" +
                              box + ", " + p.seq + ", 10, 1, 1, TIMESTAMP '" + p.nextMonth + "' + interval '5 days')"),
                  "");
        Conn& first = costFirst ? *costs : *boxes;
        Conn& second = costFirst ? *boxes : *costs;
        ASSERT_EQ(first.exec("COMMIT"), "");
        ASSERT_EQ(second.exec("COMMIT"), "");
        EXPECT_DOUBLE_EQ(reader.valueOf(std::stoll(box)), 999.25);
        EXPECT_EQ(reader.mismatches(), 0);
    }
}

// A cost changed while another session moves a box to that cost's product
// and month: after both commits, in either order, the box is worth the
// changed cost.
TEST_F(ErpPgWorkingPlant, CostChangedWhileABoxChangesProductAndDate)
{
    auto costs = plant().admin(), boxes = plant().admin();
    Reader reader(plant(), "PlantaMuda");
    for (const bool costFirst : {true, false}) {
        SCOPED_TRACE(costFirst ? "the cost commits first" : "the box commits first");
        const Product p = costedProduct(*costs, costFirst ? 2 : 3);
        const std::string box = costFirst ? "1000040" : "1000041";
        // the month before the product's next one: its last cost month
        const std::string month = "(TIMESTAMP '" + p.nextMonth + "' - interval '1 month')";
        const double before =
            costs->num(std::string("SELECT \"VALOR_KG\" FROM ") + kCost + " WHERE \"SEQUENCIAL_PRODUTO\" = " + p.seq +
                       " AND \"MES_REFERENCIA\" = " + month);
        ASSERT_EQ(costs->exec("BEGIN"), "");
        ASSERT_EQ(costs->exec(std::string("UPDATE ") + kCost + " SET \"VALOR_KG\" = \"VALOR_KG\" + 50 WHERE " +
                              "\"SEQUENCIAL_PRODUTO\" = " + p.seq + " AND \"MES_REFERENCIA\" = " + month),
                  "");
        ASSERT_EQ(boxes->exec("BEGIN"), "");
        ASSERT_EQ(boxes->exec(std::string("UPDATE ") + kBox + " SET \"SEQUENCIAL_PRODUTO\" = " + p.seq +
                              ", \"DATA_PRODUCAO\" = " + month +
                              " + interval '3 days' WHERE \"NUMERO_CAIXA\" = " + box),
                  "");
        Conn& first = costFirst ? *costs : *boxes;
        Conn& second = costFirst ? *boxes : *costs;
        ASSERT_EQ(first.exec("COMMIT"), "");
        ASSERT_EQ(second.exec("COMMIT"), "");
        EXPECT_DOUBLE_EQ(reader.valueOf(std::stoll(box)), before + 50);
        EXPECT_EQ(reader.mismatches(), 0);
    }
}

// Writes that skip row triggers: costs changed with the session's triggers
// off (as a replication apply or a restore writes), then the whole cost
// table emptied by TRUNCATE.  Every box still reads its cost as it stands.
TEST_F(ErpPgWorkingPlant, WritesThatSkipRowTriggersLeaveNoBoxWrong)
{
    auto admin = plant().admin();
    Reader reader(plant(), "PlantaGatilho");
    ASSERT_EQ(admin->exec("SET session_replication_role = replica"), "");
    ASSERT_EQ(admin->exec(std::string("UPDATE ") + kCost + " SET \"VALOR_KG\" = \"VALOR_KG\" * 3"), "");
    ASSERT_EQ(admin->exec("SET session_replication_role = origin"), "");
    EXPECT_EQ(reader.mismatches(), 0);
    EXPECT_GT(reader.number(std::string("SELECT SUM(") + kViewValue + ") FROM NORVA.V_POSICAO_ETIQUETA V"), 0);
    ASSERT_EQ(admin->exec(std::string("TRUNCATE ") + kCost), "");
    EXPECT_EQ(reader.mismatches(), 0);
    EXPECT_EQ(reader.number(std::string("SELECT SUM(") + kViewValue + ") FROM NORVA.V_POSICAO_ETIQUETA V"), 0);
}

// Writers of costs and boxes at once for a few seconds (each change its own
// transaction, the sessions racing on the same products), while a reader
// checks every box in one statement again and again: no statement ever
// reads a value the definition does not give at that moment, and none after
// the writers stop.
TEST_F(ErpPgWorkingPlant, ConcurrentWritersNeverLeaveAStaleValue)
{
    std::atomic<bool> stop{false};
    std::atomic<long> writes{0}, failures{0};
    auto writer = [&](unsigned seed) {
        auto c = plant().admin();
        std::mt19937 rnd(seed);
        const auto products = c->rows(std::string("SELECT DISTINCT \"SEQUENCIAL_PRODUTO\" FROM ") + kCost);
        auto product = [&] { return *products[rnd() % products.size()][0]; };
        auto month = [&] {
            return "date_trunc('month', TIMESTAMP '2025-06-30' - interval '" + std::to_string(rnd() % 30) + " months')";
        };
        long box = 9200000 + static_cast<long>(seed) * 100000;
        while (!stop) {
            std::string sql;
            switch (rnd() % 6) {
            case 0: // a cost posted (or re-posted) for a month
                sql = std::string("INSERT INTO ") + kCost + " VALUES (" + product() + ", " + month() + ", " +
                    std::to_string(1 + rnd() % 5000) + " / 100.0) ON CONFLICT (\"SEQUENCIAL_PRODUTO\", " +
                    "\"MES_REFERENCIA\") DO UPDATE SET \"VALOR_KG\" = EXCLUDED.\"VALOR_KG\"";
                break;
            case 1: // a cost removed
                sql = std::string("DELETE FROM ") + kCost + " WHERE \"SEQUENCIAL_PRODUTO\" = " + product() +
                    " AND \"MES_REFERENCIA\" = " + month();
                break;
            case 2: // a box labelled
                sql = std::string("INSERT INTO ") + kBox +
                    " (\"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", \"PESO\", \"QUANTIDADE\", \"CODIGO_ALMOXARIFADO\", "
                    "\"DATA_PRODUCAO\") VALUES (" +
                    std::to_string(++box) + ", " + product() + ", 12.5, 1, 1, " + month() + " + interval '" +
                    std::to_string(rnd() % 40) + " days')";
                break;
            case 3: // a box re-labelled with another product
                sql = std::string("UPDATE ") + kBox + " SET \"SEQUENCIAL_PRODUTO\" = " + product() +
                    " WHERE \"NUMERO_CAIXA\" = " + std::to_string(1000001 + rnd() % 600);
                break;
            case 4: // a box's production date corrected
                sql = std::string("UPDATE ") + kBox + " SET \"DATA_PRODUCAO\" = " + month() + " + interval '" +
                    std::to_string(rnd() % 28) +
                    " days' WHERE \"NUMERO_CAIXA\" = " + std::to_string(1000001 + rnd() % 600);
                break;
            default: // a cost and a box of its product in one transaction
            {
                const std::string p = product();
                const bool ok = c->exec("BEGIN").empty() &&
                    c->exec(std::string("UPDATE ") + kCost + " SET \"VALOR_KG\" = \"VALOR_KG\" + 1 WHERE " +
                            "\"SEQUENCIAL_PRODUTO\" = " + p)
                        .empty() &&
                    c->exec(std::string("UPDATE ") + kBox + " SET \"SEQUENCIAL_PRODUTO\" = " + p +
                            " WHERE \"NUMERO_CAIXA\" = " + std::to_string(1000001 + rnd() % 600))
                        .empty() &&
                    c->exec("COMMIT").empty();
                if (ok)
                    ++writes;
                else
                    c->exec("ROLLBACK");
                continue;
            }
            }
            // a deadlock or a lost race of two writers is the writers' own business
            if (c->exec(sql).empty()) ++writes;
        }
    };
    std::vector<std::thread> writers;
    for (unsigned i = 1; i <= 3; ++i) writers.emplace_back(writer, i);
    Reader reader(plant(), "PlantaCorrida");
    long checks = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end) {
        const long m = reader.mismatches();
        if (m != 0) ++failures;
        ++checks;
    }
    stop = true;
    for (auto& t : writers) t.join();
    EXPECT_EQ(failures, 0) << "of " << checks << " statements while " << writes << " writes were made";
    EXPECT_GT(writes, 100);
    EXPECT_GT(checks, 5);
    EXPECT_EQ(reader.mismatches(), 0);
}

// A report statement in the middle of its rows, and a base-date position
// being generated in an open transaction of the report's session, hold
// nothing a box or cost writer waits for: each write goes through at once.
TEST_F(ErpPgWorkingPlant, RunningReportsHoldNothingWritersWaitFor)
{
    auto report = plant().login();
    auto writer = plant().admin();
    ASSERT_EQ(writer->exec("SET lock_timeout = '200ms'"), "");
    ASSERT_EQ(report->exec("BEGIN"), "");
    ASSERT_EQ(report->exec("SELECT \"NORVA_PCP\".\"PKG_LOTE_ENTRADA_DTBASE__GERAR_ESTOQUE_DATA_BASE\"(0, "
                           "TIMESTAMP '2025-06-01 00:00:00')"),
              "");
    ASSERT_EQ(report->exec("DECLARE estoque CURSOR FOR SELECT V.\"NUMERO_CAIXA\", V.\"VALOR_KG\" FROM "
                           "\"NORVA\".\"V_POSICAO_ETIQUETA\" V JOIN pg_temp.\"NORVA__V_POSICAO_ETIQUETA_DBASE\" D "
                           "ON D.\"NUMERO_CAIXA\" = V.\"NUMERO_CAIXA\""),
              "");
    ASSERT_EQ(report->exec("FETCH 10 FROM estoque"), "");
    const char* writes[] = {
        "INSERT INTO \"NORVA_PCP\".\"LOTE_ENTRADA\" (\"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", \"PESO\", "
        "\"CODIGO_ALMOXARIFADO\", \"DATA_PRODUCAO\") SELECT 9300001, \"SEQUENCIAL_PRODUTO\", 5, 1, "
        "TIMESTAMP '2025-05-02 08:00:00' FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" WHERE \"NUMERO_CAIXA\" = 1000001",
        "UPDATE \"NORVA_PCP\".\"LOTE_ENTRADA\" SET \"ID_CAMARA\" = NULL, \"CODIGO_ALMOXARIFADO\" = 2 WHERE "
        "\"NUMERO_CAIXA\" BETWEEN 1000001 AND 1000100",
        "UPDATE \"NORVA_PCP\".\"LOTE_ENTRADA\" SET \"EXPEDIDO\" = 1, \"DATA_MOVIMENTACAO_SAIDA\" = "
        "TIMESTAMP '2025-06-30 10:00:00' WHERE \"NUMERO_CAIXA\" BETWEEN 1000101 AND 1000150",
        "UPDATE \"NORVA_CST\".\"CUSTO_PRODUTO_ACABADO\" SET \"VALOR_KG\" = \"VALOR_KG\" + 1",
        "DELETE FROM \"NORVA_PCP\".\"LOTE_ENTRADA\" WHERE \"NUMERO_CAIXA\" = 9300001",
    };
    for (const char* w : writes) EXPECT_EQ(writer->exec(w), "") << w;
    ASSERT_EQ(report->exec("FETCH ALL FROM estoque"), "");
    EXPECT_EQ(report->exec("COMMIT"), "");
}

// A report reads one moment while the plant writes: a writer keeps shipping
// a box and labelling its twin (same product, weight and production date)
// in one transaction and moving boxes between the company's warehouses,
// so that every moment of the database holds the same stock of company 1.
// Each report of the company's whole stock, run by est026-report meanwhile,
// prints exactly that stock: boxes, weight and value.
TEST_F(ErpPgWorkingPlant, AReportReadsOneMomentWhileTheWriterWrites)
{
    auto admin = plant().admin();
    const auto stock = admin->rows(
        "SELECT COUNT(*), SUM(COALESCE(L.\"PESO\", 0)), SUM(COALESCE(L.\"PESO\", 0) * "
        "\"NORVA_CST\".\"PKG_INDUSTRIALIZADO__VALOR_PRODUTO_ACABADO_KG_CX\"(L.\"NUMERO_CAIXA\")) FROM "
        "\"NORVA_PCP\".\"LOTE_ENTRADA\" L JOIN \"NORVA_MAT\".\"ALMOXARIFADO\" A ON A.\"CODIGO_ALMOXARIFADO\" = "
        "L.\"CODIGO_ALMOXARIFADO\" JOIN \"NORVA_VEN\".\"PRODUTO\" P ON P.\"SEQUENCIAL_PRODUTO\" = "
        "L.\"SEQUENCIAL_PRODUTO\" WHERE A.\"CODIGO_EMPRESA\" = 1 AND L.\"CANCELADO\" = 0 AND "
        "L.\"EXPEDIDO\" = 0 AND L.\"TIPO\" = 'E' AND L.\"BLOQUEADO\" = 0 AND P.\"TIPO_CLASSIFICACAO\" IN "
        "('CCO', 'CSO', 'MIU', 'SUB') AND date_trunc('day', L.\"DATA_PRODUCAO\") <= localtimestamp");
    const double boxes = text::readDecimal(*stock.at(0)[0]).value();
    const double weight = text::readDecimal(*stock.at(0)[1]).value();
    const double value = text::readDecimal(*stock.at(0)[2]).value();
    ASSERT_GT(boxes, 50);

    std::atomic<bool> stop{false};
    std::atomic<long> writes{0};
    struct Joined {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Joined()
        {
            stop = true;
            if (t.joinable()) t.join();
        }
    };
    std::thread writer;
    Joined joined{stop, writer};
    writer = std::thread([&] {
        auto c = plant().admin();
        std::mt19937 rnd(7);
        long twin = 9400000;
        while (!stop) {
            const std::string box = std::to_string(1000001 + rnd() % 600);
            const bool ok = c->exec("BEGIN").empty() &&
                c->exec(
                     std::string("INSERT INTO ") + kBox +
                     " (\"NUMERO_CAIXA\", \"SEQUENCIAL_PRODUTO\", \"PESO\", \"QUANTIDADE\", \"CODIGO_ALMOXARIFADO\", "
                     "\"ID_CAMARA\", \"DATA_PRODUCAO\", \"BLOQUEADO\", \"TIPO\") SELECT " +
                     std::to_string(++twin) +
                     ", \"SEQUENCIAL_PRODUTO\", \"PESO\", \"QUANTIDADE\", \"CODIGO_ALMOXARIFADO\", \"ID_CAMARA\", "
                     "\"DATA_PRODUCAO\", \"BLOQUEADO\", \"TIPO\" FROM " +
                     kBox + " WHERE \"NUMERO_CAIXA\" = " + box + " AND \"EXPEDIDO\" = 0 AND \"CANCELADO\" = 0")
                    .empty() &&
                c->exec(std::string("UPDATE ") + kBox +
                        " SET \"EXPEDIDO\" = 1, \"DATA_MOVIMENTACAO_SAIDA\" = localtimestamp(0) WHERE "
                        "\"NUMERO_CAIXA\" = " +
                        box + " AND \"EXPEDIDO\" = 0 AND \"CANCELADO\" = 0")
                    .empty() &&
                c->exec(std::string("UPDATE ") + kBox +
                        " SET \"CODIGO_ALMOXARIFADO\" = CASE \"CODIGO_ALMOXARIFADO\" WHEN 1 THEN 2 ELSE 1 END, "
                        "\"ID_CAMARA\" = NULL WHERE \"CODIGO_ALMOXARIFADO\" IN (1, 2) AND \"NUMERO_CAIXA\" = " +
                        std::to_string(1000001 + rnd() % 600))
                    .empty() &&
                c->exec("COMMIT").empty();
            if (ok)
                ++writes;
            else
                c->exec("ROLLBACK");
        }
    });

    const fs::path dir = tempDir() / ("momento-" + plant().name());
    fs::create_directories(dir);
    const std::string env = "EST026_SERVER_NAME='" + plant().uri().substr(0, plant().uri().find("&user=")) +
        "' EST026_USER_NAME='" + plant().user() + "' EST026_PASSWORD='" + plant().password() +
        "' EST026_ROLE_PASSWORD='" + rolePassword() + "' ";
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("report " + std::to_string(run + 1));
        const fs::path pdf = dir / ("estoque-" + std::to_string(run) + ".pdf");
        const fs::path out = dir / ("resumo-" + std::to_string(run) + ".json");
        const std::string command = env + EST026_REPORT_TOOL + " --company 1 --warehouse 0 --summary json --pdf '" +
            pdf.string() + "' > '" + out.string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command.substr(command.find(EST026_REPORT_TOOL));
        std::ifstream in(out);
        const std::string summary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto field = [&](const std::string& name) {
            const size_t at = summary.find("\"" + name + "\": ");
            if (at == std::string::npos) return -1.0;
            const size_t from = at + name.size() + 4;
            return text::readDecimal(summary.substr(from, summary.find_first_of(",}", from) - from)).value_or(-1);
        };
        EXPECT_EQ(field("boxes"), boxes) << summary;
        EXPECT_NEAR(field("weight"), weight, 0.0005) << summary;
        EXPECT_NEAR(field("value"), value, 0.0005) << summary;
    }
    stop = true;
    writer.join();
    EXPECT_GT(writes, 10);
}
