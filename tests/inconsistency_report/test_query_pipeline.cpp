// The report pipeline over a real query on the demo ERP database.
#include "fixture.h"

#include "data/QueryPipeline.h"
#include "db/db.h"

#include <gtest/gtest.h>

using report::Value;

namespace {

// The three rows are inserted with the keys 11, 10, 12, but the query sorts by date and kind and
// delivers 12, 11, 10. The order the tests expect therefore comes from the query and not from the
// inserts.
class QueryPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        irtest::demo();
        // Rows left by an earlier test in the same session would change the counts and positions,
        // so the table is emptied before the inserts as well as in TearDown.
        irtest::clearInconsistencies();
        irtest::insert({1, db::makeDate(2026, 1, 15), 11, "COMPRA", "NF 2", "sem centro"});
        irtest::insert({2, db::makeDateTime(2026, 2, 1, 10, 30, 5), 10, "VENDA", "", "sem conta"});
        irtest::insert({1, db::makeDate(2026, 1, 15), 12, "ABATE", "NF 3", "sem histórico"});
        q.setSqlText("select i.*, substr(i.descricao_erro, 1, 250) descricao "
                     "from norva_fis.inconsistencia_contabilizacao i order by i.data, i.especie");
        q.open();
    }
    void TearDown() override { irtest::clearInconsistencies(); }

    // Values of one field down the rows, walking with first/next/eof.
    std::vector<Value> column(QueryPipeline& p, const char* field)
    {
        // Leaves the pipeline at its end, so a test that wants to read a row afterwards must call
        // first() or seek() again.
        std::vector<Value> out;
        const int i = p.fieldIndex(field);
        for (p.first(); !p.eof(); p.next()) out.push_back(p.fieldValue(i));
        return out;
    }

    db::Query q{"Data_Base"};
};

TEST_F(QueryPipelineTest, FieldsAreFoundWithoutRegardToCase)
{
    QueryPipeline p(&q);
    const int upper = p.fieldIndex("CODIGO_EMPRESA");
    ASSERT_GE(upper, 0);
    for (const char* name : {"codigo_empresa", "Codigo_Empresa", "cOdIgO_eMpReSa"})
        EXPECT_EQ(p.fieldIndex(name), upper) << name;
    // The select list has both the full column and the shortened alias, so a lookup that matched
    // only the beginning of a name would mix them up.
    EXPECT_NE(p.fieldIndex("descricao"), p.fieldIndex("DESCRICAO_ERRO"));
    EXPECT_EQ(p.fieldIndex("NAO_EXISTE"), -1);
    EXPECT_EQ(p.fieldIndex(""), -1);
    p.first();
    // Unknown names and indexes outside the range read as null and do not throw, so a missing
    // field shows up as an empty value.
    EXPECT_TRUE(p.fieldValue("NAO_EXISTE").isNull());
    EXPECT_TRUE(p.fieldValue(999).isNull());
    EXPECT_TRUE(p.fieldValue(-1).isNull());
    EXPECT_EQ(p.fieldValue("especie"), Value("ABATE"));
}

TEST_F(QueryPipelineTest, ValuesKeepTheirKindAndNullsStayNull)
{
    QueryPipeline p(&q);
    // Rows ordered by date, then kind: ABATE, COMPRA (15/01), VENDA (01/02).
    EXPECT_EQ(column(p, "CHAVE"), (std::vector<Value>{12, 11, 10}));
    EXPECT_EQ(column(p, "CODIGO_EMPRESA"), (std::vector<Value>{1, 1, 2}));
    for (const Value& v : column(p, "CHAVE")) EXPECT_TRUE(v.isNumber());
    EXPECT_EQ(column(p, "ESPECIE"), (std::vector<Value>{"ABATE", "COMPRA", "VENDA"}));
    const std::vector<Value> docs = column(p, "DOCUMENTO");
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0], Value("NF 3"));
    // The VENDA row was inserted with an empty document, which insert() stores as null, and it
    // must not come back as empty text.
    EXPECT_TRUE(docs[2].isNull());
    EXPECT_EQ(column(p, "DESCRICAO_ERRO")[0], Value("sem histórico"));

    // Computed columns have no table column behind them, so this query checks that their kind is
    // still found from the value.
    db::Query n("Data_Base");
    n.setSqlText("select 1.5 decimal, -7 inteiro, null nada, 'texto' texto from dual");
    n.open();
    QueryPipeline pn(&n);
    pn.first();
    EXPECT_EQ(pn.fieldValue("DECIMAL"), Value(1.5));
    EXPECT_EQ(pn.fieldValue("INTEIRO"), Value(-7));
    EXPECT_TRUE(pn.fieldValue("NADA").isNull());
    EXPECT_EQ(pn.fieldValue("TEXTO"), Value("texto"));
}

TEST_F(QueryPipelineTest, DatesArriveAsDates)
{
    QueryPipeline p(&q);
    // Without a set format the time is shown only where there is one: the two dates at midnight
    // print as plain dates.
    EXPECT_EQ(column(p, "DATA"), (std::vector<Value>{"15/01/2026", "15/01/2026", "01/02/2026 10:30:05"}));
    p.setDateFormat("yyyy-mm-dd");
    EXPECT_EQ(column(p, "DATA"), (std::vector<Value>{"2026-01-15", "2026-01-15", "2026-02-01"}));
    p.setDateFormat("dd/mm/yy hh:nn");
    EXPECT_EQ(column(p, "DATA")[2], Value("01/02/26 10:30"));
    p.setDateFormat({});
    // column() has left the pipeline at the end, where every field is null, so it must be moved
    // back to a row. The empty format set before brings the default form back.
    p.seek(0);
    EXPECT_EQ(p.fieldValue("data"), Value("15/01/2026"));
}

TEST_F(QueryPipelineTest, CursorSeekAndPosition)
{
    QueryPipeline p(&q);
    ASSERT_EQ(p.rowCount(), 3u);
    struct Case {
        std::size_t seekTo;
        std::size_t position;
        bool eof;
        Value chave;
    };
    // A target past the last row is cut to the row count: 99 ends at position 3, the same as 3,
    // with the end reached and null fields.
    const Case cases[] = {
        {2, 2, false, 10}, {0, 0, false, 12}, {1, 1, false, 11}, {3, 3, true, Value()}, {99, 3, true, Value()},
    };
    for (const Case& c : cases) {
        p.seek(c.seekTo);
        EXPECT_EQ(p.position(), c.position) << "seek " << c.seekTo;
        EXPECT_EQ(p.eof(), c.eof) << "seek " << c.seekTo;
        EXPECT_EQ(p.fieldValue("CHAVE"), c.chave) << "seek " << c.seekTo;
    }
    // next() at the end stays there; first() comes back.
    p.seek(2);
    p.next();
    EXPECT_TRUE(p.eof());
    EXPECT_EQ(p.position(), 3u);
    p.next();
    EXPECT_EQ(p.position(), 3u);
    p.first();
    EXPECT_EQ(p.position(), 0u);
    EXPECT_FALSE(p.eof());
    EXPECT_EQ(p.fieldValue("CHAVE"), Value(12));
}

TEST_F(QueryPipelineTest, ReadingLeavesTheQueryCursorAlone)
{
    // The query stands on its second row, key 11. The pipeline walks all rows and seeks to the
    // third, so the query would show key 10 or its end if the two shared a cursor.
    q.moveTo(1);
    QueryPipeline p(&q);
    EXPECT_EQ(column(p, "CHAVE").size(), 3u);
    p.seek(2);
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(q.fieldByName("CHAVE").asInteger(), 11);
}

TEST_F(QueryPipelineTest, ClosedOrMissingQueryReadsAsEmptyAndReopeningIsSeen)
{
    QueryPipeline none;
    none.first();
    EXPECT_TRUE(none.eof());
    EXPECT_EQ(none.position(), 0u);
    EXPECT_EQ(none.fieldIndex("CHAVE"), -1);
    EXPECT_TRUE(none.fieldValue(0).isNull());

    QueryPipeline p(&q);
    // The pipeline stands on row 2 before the query closes, so the 0 expected afterwards shows
    // that an old position is not reported for a closed query.
    p.seek(2);
    q.close();
    EXPECT_TRUE(p.eof());
    EXPECT_EQ(p.position(), 0u);
    EXPECT_EQ(p.fieldIndex("CHAVE"), -1);
    EXPECT_TRUE(p.fieldValue(0).isNull());

    // Added while the query is closed. The same pipeline object must then see four rows, the new
    // one last because of its March date.
    irtest::insert({3, db::makeDate(2026, 3, 1), 13, "DEVOLUCAO", "NF 4", "sem conta contábil"});
    q.open();
    EXPECT_EQ(p.rowCount(), 4u);
    EXPECT_EQ(column(p, "CHAVE"), (std::vector<Value>{12, 11, 10, 13}));
}

} // namespace
