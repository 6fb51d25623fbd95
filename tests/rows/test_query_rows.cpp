// Typed rows of a query and the table model over them, on a real demo ERP
// database: kinds kept, display texts, reading in place, reopening.
#include "data/QueryPipeline.h"
#include "data/QueryRows.h"
#include "data/QueryTableModel.h"
#include "db/db.h"
#include "demo_database.h"

#include <QDateTime>

#include <gtest/gtest.h>

using data::CellValue;
using data::QueryRows;
using data::QueryTableModel;

namespace {

// The order by fixes the row numbers the tests rely on: ids run 1 to 4, so row r holds id r + 1.
// The lower-case aliases come back as upper-case column names.
const char* const kSelect = "select codigo_empresa id, chave valor, data dia, especie nome "
                            "from norva_fis.inconsistencia_contabilizacao order by codigo_empresa";

// The suite fills the table once, and before each test SetUp opens a fresh q over it. The tests
// hand &q to rows, pipelines or models that are locals of the test body, so these are gone before
// q is destroyed.
class QueryRowsTest : public ::testing::Test {
protected:
    // Rows of the session's inconsistency table, read under other names:
    // id (integer), valor (decimal), dia (date), nome (text).
    static void SetUpTestSuite()
    {
        testsupport::sharedDemo();
        // Clearing first makes the exact counts hold even if the shared demo already had rows
        // here.
        testsupport::exec("delete from norva_fis.inconsistencia_contabilizacao");
        // Row 0 has no nulls and a date without time, row 1 a negative number, a time of day and a
        // null text, row 2 a null number and date, row 3 a number long enough for thousands
        // separators.
        const char* rows[] = {
            "1, 0.125, to_date('15/03/2024', 'DD/MM/YYYY'), 'Açúcar'",
            "2, -2.675, to_date('01/02/2026 10:30:05', 'DD/MM/YYYY HH24:MI:SS'), null",
            "3, null, null, 'três'",
            "4, 1234567.891, to_date('31/12/1999', 'DD/MM/YYYY'), 'x'",
        };
        for (const char* r : rows)
            testsupport::exec(std::string("insert into norva_fis.inconsistencia_contabilizacao "
                                          "(codigo_empresa, chave, data, especie) values (") +
                              r + ")");
    }
    static void TearDownTestSuite() { testsupport::exec("delete from norva_fis.inconsistencia_contabilizacao"); }

    void SetUp() override
    {
        q.setSqlText(kSelect);
        q.open();
    }

    db::Query q{"Data_Base"};
};

TEST_F(QueryRowsTest, ValuesKeepTheirKind)
{
    QueryRows rows(&q);
    ASSERT_EQ(rows.rowCount(), 4);
    ASSERT_EQ(rows.columnCount(), 4);
    EXPECT_EQ(rows.value(0, 0), CellValue::integer(1));
    // 0.125 is exactly 1/8 in binary, so plain equality is reliable here; 1234567.891 has no exact
    // double and is compared with tolerance further down.
    EXPECT_EQ(rows.value(0, 1), CellValue::real(0.125));
    EXPECT_EQ(rows.value(0, 2), CellValue::date(db::makeDate(2024, 3, 15)));
    EXPECT_EQ(rows.value(1, 2), CellValue::date(db::makeDateTime(2026, 2, 1, 10, 30, 5)));
    EXPECT_EQ(rows.value(0, 3), CellValue::text("Açúcar"));
    EXPECT_TRUE(rows.value(1, 3).isNull());
    EXPECT_TRUE(rows.value(2, 1).isNull());
    EXPECT_TRUE(rows.value(2, 2).isNull());
    EXPECT_TRUE(rows.value(0, 2).isDate());
    EXPECT_FALSE(rows.value(0, 2).isNumber());
    EXPECT_DOUBLE_EQ(rows.value(3, 1).asNumber(), 1234567.891);
    // Out of range: null, never a failure.
    for (auto [r, c] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 4}})
        EXPECT_TRUE(rows.value(r, c).isNull()) << r << "," << c;
    EXPECT_TRUE(rows.isNumericColumn(0));
    EXPECT_TRUE(rows.isNumericColumn(1));
    EXPECT_TRUE(rows.isDateColumn(2));
    EXPECT_FALSE(rows.isNumericColumn(3));
    // Name lookup ignores case and gives -1 for an unknown name.
    EXPECT_EQ(rows.columnIndex("Valor"), 1);
    EXPECT_EQ(rows.columnIndex("NAO_HA"), -1);
    EXPECT_EQ(rows.columnName(2), "DIA");
}

TEST_F(QueryRowsTest, DisplayTextsAreTheLayersUnlessAColumnHasAFormat)
{
    QueryRows rows(&q);
    // Without formats: what a grid showed (the field's display text).
    for (int r = 0; r < rows.rowCount(); ++r) {
        // field() reads the query's current row, so the cursor must follow r, while displayText()
        // is given its row.
        q.moveTo(r);
        for (int c = 0; c < rows.columnCount(); ++c)
            EXPECT_EQ(rows.displayText(r, c), q.field(c).displayText()) << r << "," << c;
    }
    EXPECT_EQ(rows.displayText(0, 2), "15/03/2024");
    EXPECT_EQ(rows.displayText(1, 2), "01/02/2026 10:30:05");
    EXPECT_EQ(rows.displayText(1, 1), "-2.675");
    EXPECT_EQ(rows.displayText(2, 1), "");

    rows.setNumberFormat("valor", "#,0.00"); // case ignored
    rows.setDateFormat("DIA", "dd/mm/yy");
    // The decimal separator comes first, then the thousands one. The comma and point inside
    // "#,0.00" only mark positions, so 1234567.891 gives 1.234.567,89.
    rows.setSeparators({",", "."});
    EXPECT_EQ(rows.displayText(0, 1), "0,13"); // half away from zero
    // The double nearest to 2.675 lies slightly below it, so rounding the raw binary value would
    // give -2,67. The expected -2,68 needs rounding by the decimal digits.
    EXPECT_EQ(rows.displayText(1, 1), "-2,68");
    EXPECT_EQ(rows.displayText(3, 1), "1.234.567,89");
    EXPECT_EQ(rows.displayText(2, 1), ""); // null stays empty
    EXPECT_EQ(rows.displayText(0, 2), "15/03/24");
    EXPECT_EQ(rows.displayText(0, 0), "1"); // other columns keep theirs

    // An empty format removes the column's own one, which lets the default date format set next
    // take effect.
    rows.setDateFormat("dia", "");
    rows.setDefaultDateFormat("yyyy-mm-dd hh:nn");
    EXPECT_EQ(rows.displayText(1, 2), "2026-02-01 10:30");
    // This overload formats a value passed in by the rules of column 2; the date is in none of the
    // table's rows.
    EXPECT_EQ(rows.displayText(CellValue::date(db::makeDate(2000, 1, 2)), 2), "2000-01-02 00:00");
}

TEST_F(QueryRowsTest, ReadsInPlaceWithoutMovingTheCursorAndFollowsReopening)
{
    // The cursor is parked on row 2, and the reads below go to rows 0 and 3. recNo() must still be
    // 2 afterwards.
    q.moveTo(2);
    QueryRows rows(&q);
    EXPECT_EQ(rows.displayText(0, 3), "Açúcar");
    EXPECT_EQ(rows.value(3, 0), CellValue::integer(4));
    EXPECT_EQ(q.recNo(), 2);

    // rows works on the live query and keeps no copy, so closing q empties it at once.
    q.close();
    EXPECT_FALSE(rows.active());
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(rows.columnCount(), 0);
    EXPECT_TRUE(rows.value(0, 0).isNull());
    EXPECT_EQ(rows.columnIndex("ID"), -1);

    // The new statement swaps the columns and drops two of them, so a column layout remembered
    // from the first opening would give wrong kinds. Ids 3 and 4 remain as rows 0 and 1.
    q.setSqlText("select especie nome, codigo_empresa id from norva_fis.inconsistencia_contabilizacao "
                 "where codigo_empresa >= 3 order by codigo_empresa");
    q.open();
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, 0), CellValue::text("três"));
    EXPECT_EQ(rows.value(1, 1), CellValue::integer(4));

    QueryRows none;
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_EQ(none.displayText(0, 0), "");
}

TEST_F(QueryRowsTest, ReportPipelineReadsTheSameRows)
{
    QueryPipeline p(&q);
    p.first();
    EXPECT_EQ(p.fieldValue("ID"), report::Value(1));
    EXPECT_EQ(p.fieldValue("VALOR"), report::Value(0.125));
    // Numbers reach the report as numbers, but dates arrive as formatted text.
    EXPECT_EQ(p.fieldValue("DIA"), report::Value("15/03/2024"));
    // seek() counts from 0, so 2 is the row with id 3, whose number and date are null.
    p.seek(2);
    EXPECT_TRUE(p.fieldValue("VALOR").isNull());
    EXPECT_TRUE(p.fieldValue("DIA").isNull());
    p.setDateFormat("d/m/yyyy hh:nn");
    p.seek(1);
    // Single d and m drop the leading zeros and nn stands for minutes, so 01/02/2026 10:30:05
    // becomes 1/2/2026 10:30.
    EXPECT_EQ(p.fieldValue("DIA"), report::Value("1/2/2026 10:30"));
}

TEST_F(QueryRowsTest, TableModelShowsTextsAndGivesTypedValues)
{
    QueryTableModel m;
    m.setQuery(&q);
    ASSERT_EQ(m.rowCount(), 4);
    ASSERT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("VALOR"));
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), QStringLiteral("01/02/2026 10:30:05"));
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), QStringLiteral("Açúcar"));
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m.data(m.index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));

    // EditRole carries the typed value, where the default display role carries the text.
    const QVariant id = m.data(m.index(0, 0), Qt::EditRole);
    EXPECT_EQ(id.typeId(), QMetaType::LongLong);
    EXPECT_EQ(id.toLongLong(), 1);
    const QVariant valor = m.data(m.index(1, 1), Qt::EditRole);
    EXPECT_EQ(valor.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(valor.toDouble(), -2.675);
    const QVariant dia = m.data(m.index(1, 2), Qt::EditRole);
    EXPECT_EQ(dia.typeId(), QMetaType::QDateTime);
    EXPECT_EQ(dia.toDateTime(), QDateTime(QDate(2026, 2, 1), QTime(10, 30, 5)));
    // A null becomes an invalid QVariant, which keeps it distinct from zero.
    EXPECT_FALSE(m.data(m.index(2, 1), Qt::EditRole).isValid());

    // Chosen columns: an unknown field is an empty column with its name.
    m.setColumns({{"nome", "Nome", 0, true}, {"NAO_HA", "", 0, true}, {"valor", "", 0, false}});
    // The format is attached to the field name, not the model column: VALOR is field 1 of the
    // query but column 2 of the model here.
    m.rows().setNumberFormat("VALOR", "0.0");
    ASSERT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    // An empty title falls back to the field name.
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAO_HA"));
    EXPECT_EQ(m.fieldIndex(1), -1);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QString());
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), QStringLiteral("0,1"));
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), QStringLiteral("-2,7"));
}

TEST_F(QueryRowsTest, TableModelKeepsItsRowCountUntilReloaded)
{
    QueryTableModel m;
    m.setQuery(&q);
    q.setSqlText("select codigo_empresa id, chave valor, data dia, especie nome "
                 "from norva_fis.inconsistencia_contabilizacao where codigo_empresa = 4");
    q.open();
    // Views still see four rows; the vanished ones read as empty.
    EXPECT_EQ(m.rowCount(), 4);
    // Row 0 already shows id 4: the model holds on to its row count but reads cell contents from
    // the reopened query.
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("4"));
    EXPECT_EQ(m.data(m.index(3, 0)).toString(), QString());
    EXPECT_FALSE(m.data(m.index(3, 0), Qt::EditRole).isValid());
    m.reload();
    EXPECT_EQ(m.rowCount(), 1);
    q.close();
    // Reloading over a closed query drops the columns as well as the rows.
    m.reload();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 0);
}

} // namespace
