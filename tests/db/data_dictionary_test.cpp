/*
 * Tests turning a field map into an insert statement. The dictionary's field types decide which
 * fields become columns; columns follow the map's key order, each with one ? placeholder, and the
 * text values go out as parameters. A date longer than ten characters loses everything from its T
 * on. The fixture tests read captions and types from a fresh program folder's database, then run a
 * built insert inside a transaction and read the row back. A prepared insert fixes its columns
 * once from the types alone and is then filled row by row.
 */
#include "db/data_dictionary.h"

#include <gtest/gtest.h>

#include "db/sql_tools.h"
#include "tests/support/temp_program_folder.h"

TEST(ParameterizedInsert, BuildsFromTypesInKeyOrder) {
    // Only num, char and date are written types here: X with money, fields missing from this map,
    // and fields with empty values are all left out, as the second case shows.
    const NameMap types = {{"A", "num"}, {"B", "char"}, {"D", "date"}, {"X", "money"}};
    struct Case {
        FieldMap fields;
        const char* sql;
        TextList parameters;
    };
    // Columns come out as A, B, D whatever order the fields were listed in. Values are never put
    // into the SQL text, so o'k and 1,000.00 pass through unchanged as parameters for the engine
    // to convert.
    const Case cases[] = {
        {{{"D", "2014-03-07"}, {"B", "b"}, {"A", "12.5"}},
         "insert into T (A,B,D) values (?,?,?)",
         {"12.5", "b", "2014-03-07"}},
        {{{"A", ""}, {"X", "1"}, {"OTHER", "1"}}, "insert into T () values ()", {}},
        {{{"D", "2014-03-07T00:00:00.000"}}, "insert into T (D) values (?)", {"2014-03-07"}},
        {{{"D", "2014-3-7T00"}}, "insert into T (D) values (?)", {"2014-3-7"}},
        {{{"D", "14-3-7T00"}}, "insert into T (D) values (?)", {"14-3-7T00"}},  // not over 10
        {{{"B", "o'k"}}, "insert into T (B) values (?)", {"o'k"}},
        {{{"A", "1,000.00"}}, "insert into T (A) values (?)", {"1,000.00"}},
    };
    for (const Case& c : cases) {
        const ParameterizedInsert insert = parameterizedInsert(types, "T", c.fields);
        EXPECT_EQ(insert.sql, c.sql);
        EXPECT_EQ(insert.parameters, c.parameters);
    }
}

// Members are initialised in declaration order, so folder must stay above session, which opens the
// database inside it.
class Dictionary : public ::testing::Test {
  protected:
    TempProgramFolder folder;
    std::unique_ptr<SQLTools> session = folder.openSession();
};

// B_CYFKB and B_CYFKB2 are two caption sets over the same 25 fields that differ in some captions,
// such as LB9.
TEST_F(Dictionary, CaptionsAndTypesOfBothCaptionSets) {
    const NameMap payables = fieldCaptions(*session, "B_CYFKB");
    const NameMap receivables = fieldCaptions(*session, "B_CYFKB2");
    EXPECT_EQ(payables.size(), 25u);
    EXPECT_EQ(receivables.size(), 25u);
    EXPECT_EQ(payables.at("LB9"), "收款方");
    EXPECT_EQ(receivables.at("LB9"), "付款方");
    EXPECT_EQ(receivables.at("SFJE"), "实收金额");
    const NameMap types = fieldTypes(*session, "B_CYFKB");
    EXPECT_EQ(types.at("FKRQ"), "date");
    EXPECT_EQ(types.at("FKZL"), "num");
    EXPECT_EQ(types.at("LB5"), "char");
    // Both sets collapse by field name; the change record's seven columns have names of
    // their own, so no ledger column takes their captions.
    EXPECT_EQ(fieldTypes(*session, "").size(), 32u);
    // B_CZRZ keeps its own seven captions; these are the seven names that take the empty-name
    // count above from 25 to 32.
    EXPECT_EQ(fieldCaptions(*session, "B_CZRZ").size(), 7u);
}

// Quotes and double-byte text travel as parameters, IGNORED has no type and is dropped, and the
// money column reads back with two decimals as -12.50.
TEST_F(Dictionary, InsertedLineReadsBackIntact) {
    const FieldMap fields = {{"DM", "DM-1"},     {"BZ", "It's 甲's \"note\""},
                             {"HTJE", "-12.5"},  {"FKRQ", "2014-03-07T00:00:00.000"},
                             {"LB9", "乙'公司"}, {"IGNORED", "x"}};
    const ParameterizedInsert insert =
        parameterizedInsert(fieldTypes(*session, "B_CYFKB"), "B_CYFKB", fields);
    // execute answers the number of rows changed; anything other than one makes the lambda return
    // false, and the transaction is then not kept.
    ASSERT_TRUE(session->inTransaction(
        [&](WriteSteps& steps) { return steps.execute(insert.sql, insert.parameters) == 1; }));
    EXPECT_EQ(session->queryRowText("select bz, htje, fkrq, lb9 from B_CYFKB", ",FKRQ,"),
              "It's 甲's \"note\"|-12.50|2014-3-7|乙'公司");
}

TEST_F(Dictionary, NumberThatIsNotANumberIsRefusedNotRun) {
    // The whole text is bound as one HTJE parameter, so the engine fails to convert it to a
    // number; the transaction fails, B_LB5 keeps its 15 rows and B_CYFKB stays empty.
    const FieldMap fields = {{"DM", "DM-1"}, {"HTJE", "0); delete from B_LB5; --"}};
    const ParameterizedInsert insert =
        parameterizedInsert(fieldTypes(*session, "B_CYFKB"), "B_CYFKB", fields);
    EXPECT_FALSE(session->inTransaction(
        [&](WriteSteps& steps) { return steps.execute(insert.sql, insert.parameters) == 1; }));
    EXPECT_EQ(session->queryValue("select count(*) from B_LB5"), "15");
    EXPECT_EQ(session->queryValue("select count(*) from B_CYFKB"), "0");
}

// preparedInsert fixes the columns from the types alone. insertParameters then gives one value per
// column in that order, with empty text where a field is missing or untyped.
TEST(PreparedInsert, EveryColumnOfAWrittenTypeWithItsValueOrNull) {
    const NameMap types = {{"A", "num"}, {"B", "char"}, {"D", "date"}, {"X", "money"}};
    const PreparedInsert insert = preparedInsert(types, "T");
    EXPECT_EQ(insert.sql, "insert into T (A,B,D) values (?,?,?)");
    struct Case {
        FieldMap fields;
        TextList expected;
    };
    const Case cases[] = {
        {{{"D", "2014-03-07T00:00:00.000"}, {"B", "o'k"}, {"A", "12.5"}},
         {"12.5", "o'k", "2014-03-07"}},
        {{{"X", "1"}, {"OTHER", "1"}}, {"", "", ""}},
        {{{"D", "14-3-7T00"}}, {"", "", "14-3-7T00"}},
    };
    for (const Case& c : cases) EXPECT_EQ(insertParameters(insert, c.fields), c.expected);
}
